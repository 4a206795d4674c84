// A volume full of files moved over its own range (after a shrink, too), then deleted: every
// search finds it where it now stands and never the copy the move left behind, and recovered it
// comes back whole, as sfdisk, its checker and every file's checksum see it.
#include "CommitCheck.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "RecoverySearch.h"
#include "SafetyDisk.h"

#include <gtest/gtest.h>

using velnar::Engine;

namespace {

struct MoveCase {
    const char *name;
    Fs fs;
    uint64_t fromMiB, lengthMiB;
    uint64_t shrinkToMiB; // shrunk in place first when not 0
    uint64_t toMiB;
};

void PrintTo(const MoveCase &c, std::ostream *os)
{
    *os << c.name;
}

class MovedAndDeleted : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MovedAndDeleted, EverySearchFindsItWhereItStandsAndItComesBackWhole)
{
    const MoveCase &c = GetParam();
    SafetyDisk disk(c.fs, c.fromMiB, c.lengthMiB);
    std::string type;
    {
        const std::string dump = sh("sfdisk -d '" + disk.path() + "'");
        type = dump.substr(dump.find("type=") + 5, 2);
    }
    const uint64_t from = c.fromMiB * kMiB, to = c.toMiB * kMiB;
    const uint64_t length = (c.shrinkToMiB ? c.shrinkToMiB : c.lengthMiB) * kMiB;

    Engine engine({disk.path()});
    if (c.shrinkToMiB)
        ASSERT_EQ(engine.OpAddResize(0, int(partitionAt(engine, from)), from, from + length), VE_OK);
    ASSERT_EQ(engine.OpAddMove(0, int(partitionAt(engine, from)), to, to + length), VE_OK);
    ASSERT_EQ(commitChecked(engine), VE_OK);
    ASSERT_EQ(disk.problems(), "");
    const RemovePartitionParam plain{0, 0};
    ASSERT_EQ(engine.OpAddRemove(0, int(partitionAt(engine, to)), &plain), VE_OK);
    ASSERT_EQ(commitChecked(engine), VE_OK);

    std::vector<PartitionInfo> found;
    for (const char *search : {"quick", "complete", "automatic"}) {
        SCOPED_TRACE(search);
        RecordingSink sink;
        const int region = int(freeRegionHolding(engine, to));
        const int rc = search[0] == 'q'   ? engine.OpQuickSearch(0, region, &sink)
                       : search[0] == 'c' ? engine.OpCompleteSearch(0, region, &sink)
                                          : engine.OpAutoSearch(0, &sink);
        ASSERT_EQ(rc, VE_OK);
        ASSERT_EQ(sink.finds.size(), 1u) << findsText(sink);
        EXPECT_EQ(sink.finds[0].StartingOffset, to);
        EXPECT_EQ(sink.finds[0].PartitionLength, length);
        EXPECT_EQ(labelOf(sink.finds[0]), "CRASH");
        found = sink.finds;
    }
    ASSERT_EQ(recoverChecked(engine, found.data(), 1), VE_OK);
    uint64_t start = 0, size = 0;
    disk.entry(start, size);
    EXPECT_EQ(start, to);
    EXPECT_EQ(size, length);
    EXPECT_EQ(disk.problems(), "");
    // It gets back the type it had.
    const std::string dump = sh("sfdisk -d '" + disk.path() + "'");
    EXPECT_EQ(dump.substr(dump.find("type=") + 5, 2), type) << dump;
}

// 64 MiB volumes whose tables and metadata a move over their own range leaves in every state:
// NTFS keeps its $MFTMirr in the middle and its boot sector's copy at the end, ext4 (4 KiB
// blocks, one group) has no backup superblock, FAT32 keeps both tables at its start.
INSTANTIATE_TEST_SUITE_P(
    Cases, MovedAndDeleted,
    ::testing::Values(MoveCase{"ntfs_right", Fs::Ntfs, 8, 64, 0, 48}, MoveCase{"ntfs_left", Fs::Ntfs, 72, 64, 0, 48},
                      MoveCase{"ext4_right", Fs::Ext4, 8, 64, 0, 24}, MoveCase{"ext4_left", Fs::Ext4, 72, 64, 0, 40},
                      MoveCase{"fat32_right", Fs::Fat32, 8, 64, 0, 40}, MoveCase{"fat32_left", Fs::Fat32, 72, 64, 0, 56},
                      MoveCase{"ntfs_shrunk_then_moved_right", Fs::Ntfs, 8, 96, 48, 40},
                      MoveCase{"ext4_shrunk_then_moved_right", Fs::Ext4, 8, 96, 48, 32}),
    [](const ::testing::TestParamInfo<MoveCase> &info) { return std::string(info.param.name); });

} // namespace
