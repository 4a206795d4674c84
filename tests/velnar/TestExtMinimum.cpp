// How far an ext volume may be shrunk is read from its superblock and group descriptors, with no
// tool run: it must be what resize2fs -P answers (never less, or the engine would offer a shrink
// the resizer refuses; never more, or it would offer less than it could), resize2fs must then
// shrink the volume to it, and a volume the resizer will not shrink unforced (one it sends to
// the checker first, a bigalloc one) is not offered any shrink.
#include "DiskImage.h"
#include "EngineInterface.h"
#include "ImageBuilder.h"
#include "jobs/Jobs.h"

#include <gtest/gtest.h>

#include <string>

using namespace velnar;

namespace {

constexpr uint64_t MiB = 1 << 20;

struct ExtCase {
    const char *name;
    uint64_t bytes;
    const char *files; // shell lines that fill "$d"
    const char *mkfs;  // makes "$p" holding "$d"
    const char *after; // run on "$p" afterwards, or empty
    bool shrinkable;   // false: resize2fs refuses to shrink it unless forced
};

void PrintTo(const ExtCase &c, std::ostream *os)
{
    *os << c.name;
}

class ExtMinimum : public ::testing::TestWithParam<ExtCase> {};

TEST_P(ExtMinimum, IsWhatResize2fsAnswersAndShrinksToIt)
{
    const ExtCase &c = GetParam();
    ImageBuilder disk(c.bytes / 512);
    const std::string setup = "set -e; p='" + disk.path() + "'; d=\"$(dirname \"$p\")/data\"; mkdir -p \"$d\"; "
                              + c.files + "; " + c.mkfs + " >/dev/null 2>&1; " + c.after;
    int status = 0;
    std::string out = runShell(setup, &status);
    ASSERT_EQ(status, 0) << out;
    const std::string asked = runShell("resize2fs -P '" + disk.path() + "' 2>&1", &status);
    const std::string blockSize =
        runShell("dumpe2fs -h '" + disk.path() + "' 2>/dev/null | sed -n 's/^Block size: *//p'");
    const std::string clusterSize =
        runShell("dumpe2fs -h '" + disk.path() + "' 2>/dev/null | sed -n 's/^Cluster size: *//p'");

    uint64_t minimum = 0;
    {
        DiskImage image;
        ASSERT_EQ(image.open(disk.path(), false), VE_OK);
        minimum = jobs::minimumFileSystemLength(image, 0, c.bytes);
    }
    if (!c.shrinkable) {
        EXPECT_EQ(minimum, c.bytes) << "no shrink offered";
        out = runShell("resize2fs '" + disk.path() + "' " + std::to_string(c.bytes / 512 - 8192) + "s 2>&1", &status);
        EXPECT_NE(status, 0) << "the resizer shrinks it unforced: " << out;
        return;
    }
    const size_t at = asked.find("filesystem: ");
    ASSERT_TRUE(status == 0 && at != std::string::npos) << asked;
    // Whole clusters with bigalloc: the resizer cuts any size down to them.
    const uint64_t cluster = std::stoull(clusterSize.empty() ? blockSize : clusterSize);
    const uint64_t theirs = std::stoull(asked.substr(at + 12)) * std::stoull(blockSize);
    EXPECT_EQ(minimum, (theirs + cluster - 1) / cluster * cluster) << asked;
    ASSERT_LT(minimum, c.bytes) << "every case has room to shrink";

    // The resizer shrinks it that far, as the engine runs it, and the result is whole.
    out = runShell("p='" + disk.path() + "'; sum() { debugfs -R 'cat /keep.bin' \"$p\" 2>/dev/null | sha256sum; }; "
                   "before=$(sum); resize2fs -f \"$p\" " + std::to_string(minimum / 512) + "s && e2fsck -fn \"$p\" && "
                   "[ \"$(sum)\" = \"$before\" ]",
                   &status);
    EXPECT_EQ(status, 0) << out;
}

// keep.bin is in every volume, so the shrink is seen to keep a file's bytes.
#define KEEP "head -c 3000000 /dev/urandom > \"$d/keep.bin\""

INSTANTIATE_TEST_SUITE_P(
    Volumes, ExtMinimum,
    ::testing::Values(
        ExtCase{"ext4_nearly_empty", 64 * MiB, KEEP, "mkfs.ext4 -q -F -d \"$d\" \"$p\"", "", true},
        ExtCase{"ext4_1k_blocks_half_full", 96 * MiB, KEEP "; head -c 40000000 /dev/urandom > \"$d/big.bin\"",
                "mkfs.ext4 -q -F -b 1024 -d \"$d\" \"$p\"", "", true},
        // Many files: the inodes in use, not the blocks, decide how many groups remain.
        ExtCase{"ext4_many_small_files", 1024 * MiB, KEEP "; mkdir \"$d/many\"; (cd \"$d/many\" && seq 1 2500 | xargs touch)",
                "mkfs.ext4 -q -F -N 4096 -d \"$d\" \"$p\"", "", true},
        ExtCase{"ext4_several_flex_groups", 1024 * MiB, KEEP "; head -c 300000000 /dev/zero > \"$d/zeros.bin\"",
                "mkfs.ext4 -q -F -G 4 -d \"$d\" \"$p\"", "", true},
        ExtCase{"ext3_without_flex_groups_or_extents", 200 * MiB, KEEP "; head -c 50000000 /dev/urandom > \"$d/big.bin\"",
                "mkfs.ext3 -q -F -d \"$d\" \"$p\"", "", true},
        ExtCase{"ext2", 64 * MiB, KEEP, "mkfs.ext2 -q -F -d \"$d\" \"$p\"", "", true},
        ExtCase{"ext4_meta_bg", 300 * MiB, KEEP, "mkfs.ext4 -q -F -O meta_bg,^resize_inode -d \"$d\" \"$p\"", "", true},
        // The resizer calls its bigalloc support untested, and forced it leaves errors behind.
        ExtCase{"ext4_bigalloc", 256 * MiB, KEEP, "mkfs.ext4 -q -F -O bigalloc -C 65536 -d \"$d\" \"$p\"", "", false},
        // After files were deleted in the middle: the free counts of each group are read.
        ExtCase{"ext4_after_deletes", 128 * MiB, KEEP "; for i in 1 2 3 4 5; do head -c 9000000 /dev/urandom > \"$d/f$i\"; done",
                "mkfs.ext4 -q -F -d \"$d\" \"$p\"", "debugfs -w -R 'rm /f2' \"$p\"; debugfs -w -R 'rm /f4' \"$p\"", true},
        ExtCase{"ext4_with_errors", 64 * MiB, KEEP, "mkfs.ext4 -q -F -d \"$d\" \"$p\"",
                "debugfs -w -R 'ssv state 2' \"$p\"", false},
        ExtCase{"ext4_journal_to_replay", 64 * MiB, KEEP, "mkfs.ext4 -q -F -d \"$d\" \"$p\"",
                "debugfs -w -R 'feature needs_recovery' \"$p\"", false},
        ExtCase{"ext4_orphans_to_finish", 64 * MiB, KEEP, "mkfs.ext4 -q -F -d \"$d\" \"$p\"",
                "debugfs -w -R 'ssv last_orphan 12' \"$p\"", false}),
    [](const ::testing::TestParamInfo<ExtCase> &info) { return std::string(info.param.name); });

} // namespace
