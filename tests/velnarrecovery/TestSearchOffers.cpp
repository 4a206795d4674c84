// What the searches offer on the engine stand-in: a stop keeps what was announced, volumes that
// need a check are listed and say so, and what cannot be recovered where it lies is not offered
// (a volume running into a live partition, the older of two volumes written over each other,
// the copy a move left behind once the volume itself is back).
#include "CommitCheck.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"
#include "RecoverySearch.h"
#include "SafetyDisk.h"

#include <gtest/gtest.h>

using velnar::Engine;

namespace {

// Stops the search at its first progress report after a find was announced.
class StoppingSink : public RecordingSink {
public:
    int OnStateChanged(int state, long a, long b, void *c) override
    {
        const int answer = RecordingSink::OnStateChanged(state, a, b, c);
        if (state == Nt_OpProgress && !finds.empty()) {
            stoppedWith = finds.size();
            return -1;
        }
        return answer;
    }
    size_t stoppedWith = 0;
};

TEST(SearchStop, KeepsTheFindAnnouncedBeforeIt)
{
    ImageBuilder img(uint64_t(512) * kMiB);
    img.sfdisk("");
    img.makeFileSystem("fat32", kMiB, 64 * kMiB, "FIRST");
    img.makeFileSystem("fat16", 400 * kMiB, 32 * kMiB, "LATER");
    Engine engine({img.path()});
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "complete" : "quick");
        StoppingSink sink;
        const int region = int(freeRegionHolding(engine, kMiB));
        EXPECT_EQ(complete ? engine.OpCompleteSearch(0, region, &sink) : engine.OpQuickSearch(0, region, &sink), VE_CANCELLED);
        ASSERT_EQ(sink.stoppedWith, 1u);
        ASSERT_EQ(sink.finds.size(), 1u) << findsText(sink);
        EXPECT_EQ(sink.finds[0].StartingOffset, kMiB);
        EXPECT_EQ(labelOf(sink.finds[0]), "FIRST");
    }
}

struct FaultCase {
    const char *name;
    Fs fs;
    // A shell command: $IMG is the image, $AT the volume's first byte, and for a FAT $FAT1 and
    // $FAT2 the first bytes of its two tables.
    const char *spoil;
    const char *said;  // what the log says of it; empty when only its checker can tell
};

void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class VolumeNeedingACheck : public ::testing::TestWithParam<FaultCase> {};

// Faults its checker reports, none of which stops the volume mounting with every file.
TEST_P(VolumeNeedingACheck, IsListedAndTheLogSaysWhy)
{
    const FaultCase &c = GetParam();
    SafetyDisk disk(c.fs, 8, 64);
    const std::string at = std::to_string(8 * kMiB * 512);
    must("sfdisk -q --delete " + q(disk.path()) + " 1 && IMG=" + q(disk.path()) + " && AT=" + at
         + " && R=$(od -An -tu2 -j$((AT + 14)) -N2 \"$IMG\" | tr -d ' ') && F=$(od -An -tu4 -j$((AT + 36)) -N4 \"$IMG\" | tr -d ' ')"
         + " && FAT1=$((AT + R * 512)) && FAT2=$((FAT1 + F * 512)) && " + c.spoil);
    Engine engine({disk.path()});
    for (auto &search : searchAll(engine, 8 * kMiB)) {
        SCOPED_TRACE(search.first);
        ASSERT_EQ(search.second.finds.size(), 1u) << findsText(search.second);
        EXPECT_EQ(search.second.finds[0].StartingOffset, 8 * kMiB);
        EXPECT_EQ(search.second.finds[0].PartitionLength, 64 * kMiB);
        if (*c.said)
            EXPECT_NE(logText(search.second).find(c.said), std::string::npos) << logText(search.second);
    }
}

// The FAT32 here has about 129000 clusters of one sector, of which its files use a fifth.
#define POKE(offset, bytes) "printf '" bytes "' | dd of=\"$IMG\" bs=1 seek=$((" offset ")) conv=notrunc status=none"
INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeNeedingACheck,
    ::testing::Values(
        FaultCase{"fat32_dirty_bit", Fs::Fat32, POKE("AT + 0x41", "\\001"), "not cleanly unmounted"},
        FaultCase{"fat32_boot_sector_copy_with_another_oem_name", Fs::Fat32, POKE("AT + 6 * 512 + 3", "MSWIN4.1"),
                  "the boot sector's copy differs"},
        FaultCase{"fat32_second_table_differs_in_an_unused_entry", Fs::Fat32,
                  POKE("FAT2 + 4 * 120000", "\\377\\377\\377\\017"), "differ in unused entries"},
        FaultCase{"fat32_lost_cluster", Fs::Fat32,
                  POKE("FAT1 + 4 * 120000", "\\377\\377\\377\\017") " && " POKE("FAT2 + 4 * 120000", "\\377\\377\\377\\017"),
                  ""},
        FaultCase{"ntfs_boot_sector_copy_zeroed", Fs::Ntfs,
                  "dd if=/dev/zero of=\"$IMG\" bs=512 seek=$((AT / 512 + 64 * 2048 - 1)) count=1 conv=notrunc status=none",
                  "the boot sector's copy is damaged"},
        FaultCase{"ext4_wrong_link_count", Fs::Ext4,
                  "debugfs -w -R 'sif /data/F1.BIN links_count 3' \"$IMG?offset=$AT\" >/dev/null 2>&1", ""}),
    [](const ::testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });
#undef POKE

TEST(SearchOffers, NotAVolumeThatRunsIntoALivePartition)
{
    SafetyDisk disk(Fs::Fat32, 8, 64);
    // Deleted, and a new partition made over its tail.
    must("sfdisk -q --delete " + q(disk.path()) + " 1 && echo 'start=" + std::to_string(40 * kMiB)
         + ", size=" + std::to_string(64 * kMiB) + ", type=83' | sfdisk -q --append " + q(disk.path()));
    Engine engine({disk.path()});
    for (auto &search : searchAll(engine, 8 * kMiB))
        EXPECT_TRUE(search.second.finds.empty()) << search.first << ": " << findsText(search.second);
}

// A FAT32 deleted, then an NTFS made over its second half and deleted too: the FAT32's start is
// whole, but its later clusters hold the NTFS. The NTFS, whose start lies inside the FAT32, is
// the newer, and the one offered.
TEST(SearchOffers, OfTwoVolumesWrittenOverEachOtherTheNewer)
{
    ImageBuilder img(uint64_t(160) * kMiB);
    img.sfdisk("");
    img.makeFileSystem("fat32", 8 * kMiB, 64 * kMiB, "OLDER");
    img.makeFileSystem("ntfs", 40 * kMiB, 64 * kMiB, "NEWER");
    Engine engine({img.path()});
    PartitionInfo newer{};
    for (auto &search : searchAll(engine, 8 * kMiB)) {
        SCOPED_TRACE(search.first);
        ASSERT_EQ(search.second.finds.size(), 1u) << findsText(search.second);
        newer = search.second.finds[0];
        EXPECT_EQ(uint64_t(newer.StartingOffset), 40 * kMiB);
        EXPECT_EQ(labelOf(newer), "NEWER");
    }
    ASSERT_EQ(recoverChecked(engine, &newer, 1), VE_OK);
    int status = 0;
    const std::string out = sh("dd if=" + q(img.path()) + " of=" + q(img.path() + ".p") + " bs=1M skip=40 count=64 status=none"
                                   + " && ntfsfix -n " + q(img.path() + ".p") + " 2>&1",
                               &status);
    EXPECT_EQ(status, 0) << out;
}

struct MoveCase {
    const char *name;
    uint64_t fromMiB, toMiB;
    uint64_t leftBehindMiB; // a MiB of the copy left behind that the volume does not cover
};

class MovedThenRecovered : public ::testing::TestWithParam<MoveCase> {};

// Once the volume is back where the move put it, what the move left behind overlaps it.
TEST_P(MovedThenRecovered, ANewSearchOffersNotTheCopyLeftBehind)
{
    const MoveCase &c = GetParam();
    SafetyDisk disk(Fs::Ntfs, c.fromMiB, 64);
    Engine engine({disk.path()});
    ASSERT_EQ(engine.OpAddMove(0, int(partitionAt(engine, c.fromMiB * kMiB)), c.toMiB * kMiB, (c.toMiB + 64) * kMiB), VE_OK);
    ASSERT_EQ(commitChecked(engine), VE_OK);
    const RemovePartitionParam plain{0, 0};
    ASSERT_EQ(engine.OpAddRemove(0, int(partitionAt(engine, c.toMiB * kMiB)), &plain), VE_OK);
    ASSERT_EQ(commitChecked(engine), VE_OK);
    RecordingSink first;
    ASSERT_EQ(engine.OpAutoSearch(0, &first), VE_OK);
    ASSERT_EQ(first.finds.size(), 1u) << findsText(first);
    ASSERT_EQ(first.finds[0].StartingOffset, c.toMiB * kMiB);
    ASSERT_EQ(recoverChecked(engine, first.finds.data(), 1), VE_OK);
    EXPECT_EQ(disk.problems(), "");
    for (auto &search : searchAll(engine, c.leftBehindMiB * kMiB))
        EXPECT_TRUE(search.second.finds.empty()) << search.first << ": " << findsText(search.second);
}

INSTANTIATE_TEST_SUITE_P(Cases, MovedThenRecovered,
                         ::testing::Values(MoveCase{"right", 8, 24, 8}, MoveCase{"left", 72, 56, 130}),
                         [](const ::testing::TestParamInfo<MoveCase> &info) { return std::string(info.param.name); });

} // namespace
