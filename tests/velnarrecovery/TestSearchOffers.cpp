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

#include <algorithm>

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

// A FAT32 whose file fills it past its middle, deleted, then an NTFS made over its second half
// and deleted too: the FAT32's start is whole, but its file's later clusters hold the NTFS. The
// NTFS, whose start lies inside the FAT32's file, is the newer, and the one offered.
TEST(SearchOffers, OfTwoVolumesWrittenOverEachOtherTheNewer)
{
    ImageBuilder img(uint64_t(160) * kMiB);
    img.sfdisk("");
    img.makeFileSystem("fat32", 8 * kMiB, 64 * kMiB, "OLDER");
    const std::string file = img.path() + ".file";
    must("head -c 40M /dev/zero | tr '\\0' 'o' > " + q(file) + " && mcopy -i " + q(img.path()) + "@@"
         + std::to_string(8 * kMiB * 512) + " " + q(file) + " ::/FILL.BIN && rm " + q(file));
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

struct MadeOverCase {
    const char *name;
    // A shell command that makes the older volume, OLDER, at byte $OLD of the image $IMG and
    // then the newer, a FAT16 named NEWER, over it; $NEW says where the newer starts (bytes).
    const char *make;
    uint64_t newerAtKiB; // from the older's start
    std::vector<std::string> offered;
};

void PrintTo(const MadeOverCase &c, std::ostream *os)
{
    *os << c.name;
}

class MadeOver : public ::testing::TestWithParam<MadeOverCase> {};

// A volume made over another of a different identity hides it only where it lies over the
// other's data: made in its free space, it leaves both whole, and both are offered.
TEST_P(MadeOver, TheOlderIsOfferedUnlessTheNewerLiesOverItsData)
{
    const MadeOverCase &c = GetParam();
    ImageBuilder img(uint64_t(96) * kMiB);
    img.sfdisk("");
    const uint64_t older = 8 * kMiB * 512;
    must("IMG=" + q(img.path()) + " && OLD=" + std::to_string(older) + " && NEW=" + std::to_string(older + c.newerAtKiB * 1024)
         + " && DIR=" + q(img.path() + ".files") + " && mkdir -p \"$DIR\" && " + c.make);
    Engine engine({img.path()});
    for (auto &search : searchAll(engine, 8 * kMiB)) {
        SCOPED_TRACE(search.first);
        std::vector<std::string> labels;
        for (const PartitionInfo &f : search.second.finds)
            labels.push_back(labelOf(f));
        std::sort(labels.begin(), labels.end());
        EXPECT_EQ(labels, c.offered) << findsText(search.second);
    }
}

// The older is 32 MiB: an NTFS of 4 KiB clusters, whose file data begins past its first MiB and
// its $LogFile in its middle; an ext4 of 1 KiB blocks with groups of 8 MiB. Its file, where it
// has one, fills 24 MiB of it.
#define FILL "head -c 24M /dev/zero | tr '\\0' 'o' > \"$DIR/FILL.BIN\" && "
#define OLDER_NTFS "truncate -s 32M \"$DIR/v\" && mkntfs -q -F -Q -L OLDER -p $((OLD / 512)) -H 255 -S 63 \"$DIR/v\" "
#define OLDER_EXT4(at) "mke2fs -q -F -t ext4 -b 1024 -L OLDER -E offset=" at " "
#define PUT_NTFS "dd if=\"$DIR/v\" of=\"$IMG\" bs=1M oflag=seek_bytes seek=$OLD conv=notrunc,sparse status=none && "
#define NEWER(kib) "mkfs.fat -F 16 -s 1 -n NEWER -h $((NEW / 512)) --offset $((NEW / 512)) \"$IMG\" " #kib " >/dev/null"
INSTANTIATE_TEST_SUITE_P(
    Cases, MadeOver,
    ::testing::Values(
        MadeOverCase{"ntfs_with_a_fat16_made_in_its_file",
                     FILL OLDER_NTFS "2>/dev/null && ntfscp -q \"$DIR/v\" \"$DIR/FILL.BIN\" /FILL.BIN && " PUT_NTFS NEWER(4096),
                     12 * 1024, {"NEWER"}},
        MadeOverCase{"ntfs_with_a_fat16_made_in_its_free_space", OLDER_NTFS "2>/dev/null && " PUT_NTFS NEWER(4096), 12 * 1024,
                     {"NEWER", "OLDER"}},
        MadeOverCase{"ext4_with_a_fat16_made_in_its_file", FILL OLDER_EXT4("$OLD") "-d \"$DIR\" \"$IMG\" 32768 && " NEWER(4096),
                     12 * 1024, {"NEWER"}},
        MadeOverCase{"ext4_with_a_fat16_made_in_its_free_space", OLDER_EXT4("$OLD") "\"$IMG\" 32768 && " NEWER(4096), 12 * 1024,
                     {"NEWER", "OLDER"}},
        // The FAT16 made first, the ext4 then where the FAT16's data begins, and the FAT16's first
        // file last, over the ext4's superblock and group descriptors: the ext4 is still found,
        // through its backup superblock, but its start holds the file.
        MadeOverCase{"ext4_whose_start_a_fat16_file_overwrote",
                     NEWER(8192) " && D=$(( $(od -An -tu2 -j$((NEW + 14)) -N2 \"$IMG\") + 2 * $(od -An -tu2 -j$((NEW + 22)) -N2 "
                     "\"$IMG\") + 32 )) && " OLDER_EXT4("$((NEW + D * 512))") "\"$IMG\" 32768 && head -c 4096 /dev/zero "
                     "| tr '\\0' 'n' > \"$DIR/F.BIN\" && mcopy -i \"$IMG@@$NEW\" \"$DIR/F.BIN\" ::/F.BIN",
                     0, {"NEWER"}}),
    [](const ::testing::TestParamInfo<MadeOverCase> &info) { return std::string(info.param.name); });
#undef FILL
#undef OLDER_NTFS
#undef OLDER_EXT4
#undef PUT_NTFS
#undef NEWER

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
