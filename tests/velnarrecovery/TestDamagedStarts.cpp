// Deleted volumes whose first sector or superblock was damaged afterwards: every search finds
// them through the copy each file system keeps, at their own start, and the recovery writes the
// copy back, so that sfdisk, the volume's checker and every file's checksum find them whole. A
// write that fails during that recovery leaves the disk as it was, or the volume whole.
#include "CommitCheck.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "RecoverySearch.h"
#include "SafetyDisk.h"
#include "ScenarioDisk.h"

#include <gtest/gtest.h>

using velnar::Engine;

namespace {

constexpr uint64_t kStart = 8 * kMiB, kLength = 64 * kMiB;

struct DamageCase {
    const char *name;
    Fs fs;
    uint64_t zeroedBytes; // from the volume's start
};

void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}

std::string sum(const SafetyDisk &disk)
{
    return sh("sha256sum " + q(disk.path()) + " | cut -c1-64");
}

// The partition goes as sfdisk deletes it; then the volume's start is overwritten with zeros.
void deleteAndDamage(const SafetyDisk &disk, uint64_t zeroedBytes)
{
    must("sfdisk -q --delete " + q(disk.path()) + " 1 && dd if=/dev/zero of=" + q(disk.path()) + " bs=512 seek="
         + std::to_string(kStart) + " count=" + std::to_string(zeroedBytes / 512) + " conv=notrunc status=none");
}

int search(Engine &engine, const char *kind, RecordingSink &sink)
{
    if (kind[0] == 'a')
        return engine.OpAutoSearch(0, &sink);
    uint32_t region = 0;
    for (const PartitionInfo &r : recordsOf(engine, 0))
        if (r.PartitionType == PSI_Unallocated && r.StartingOffset <= kStart && kStart < r.StartingOffset + r.PartitionLength)
            region = r.part_num;
    return kind[0] == 'q' ? engine.OpQuickSearch(0, int(region), &sink) : engine.OpCompleteSearch(0, int(region), &sink);
}

class DamagedStart : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStart, EverySearchFindsItThroughItsCopyAndTheRecoveryWritesTheCopyBack)
{
    const DamageCase &c = GetParam();
    SafetyDisk disk(c.fs, kStart / kMiB, kLength / kMiB);
    deleteAndDamage(disk, c.zeroedBytes);
    const std::string damaged = sum(disk);

    Engine engine({disk.path()});
    PartitionInfo find{};
    for (const char *kind : {"quick", "complete", "automatic"}) {
        SCOPED_TRACE(kind);
        RecordingSink sink;
        ASSERT_EQ(search(engine, kind, sink), VE_OK);
        ASSERT_EQ(sink.finds.size(), 1u);
        find = sink.finds[0];
        // Copies: the record is packed.
        EXPECT_EQ(uint64_t(find.StartingOffset), kStart);
        EXPECT_EQ(uint64_t(find.PartitionLength), kLength);
        // The log says how it was found, so the user knows a check is due.
        std::string log;
        for (const std::string &t : sink.texts)
            log += t + "\n";
        EXPECT_NE(log.find("found through the copy"), std::string::npos) << log;
    }
    // Searching reads only.
    EXPECT_EQ(sum(disk), damaged);

    ASSERT_EQ(recoverChecked(engine, &find, 1), VE_OK);
    EXPECT_EQ(disk.problems(), "");
}

// NTFS keeps the copy in its partition's last sector; FAT32 at sector 6 (and its FSInfo's at 7,
// whose free count is out of date there); this ext4 (1 KiB
// blocks, as mkfs makes a small one) keeps backup superblocks in groups 1, 3, 5 and 7, and loses
// its group descriptors and the first reserved descriptor block with its first 4 KiB.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedStart,
                         ::testing::Values(DamageCase{"ntfs_boot_sector_zeroed", Fs::Ntfs, 512},
                                           DamageCase{"fat32_boot_sector_zeroed", Fs::Fat32, 512},
                                           // Its FSInfo and the sector after, which it keeps
                                           // copies of beside the boot sector's.
                                           DamageCase{"fat32_boot_area_zeroed", Fs::Fat32, 1536},
                                           DamageCase{"ext4_first_4k_zeroed", Fs::Ext4, 4096}),
                         [](const ::testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

// An ext4 that keeps its descriptor blocks by meta group (meta_bg): block i lies in the first
// group of meta group i, its copies in the second and last; nothing of them follows group 0's
// superblock but the first. Deleted, its superblock damaged, it is restored from group 1's copy
// without touching what lies after group 0's own descriptor block (its bitmaps), and passes its
// checker with every file, with no Check run.
struct MetaGroupCase {
    const char *name;
    const char *options; // mke2fs's
    uint64_t volumeMiB;
    const char *spoil; // a shell command: $IMG is the image, $AT the volume's first byte
};

void PrintTo(const MetaGroupCase &c, std::ostream *os)
{
    *os << c.name;
}

#define ZERO_SUPERBLOCK "dd if=/dev/zero of=\"$IMG\" bs=1024 seek=$((AT / 1024 + 1)) count=1 conv=notrunc status=none"
#define SPOIL_SUPERBLOCK_SUM                                                                                         \
    "printf '\\125\\252\\125\\252' | dd of=\"$IMG\" bs=1 seek=$((AT + 1024 + 0x3FC)) conv=notrunc status=none"
// 1 KiB blocks: 25 groups of 16 to a descriptor block, two meta groups. 4 KiB blocks: 128 groups
// of 64 to a block, a sparse 16 GiB of which little is written.
#define META_BG_1K "-b 1024 -O meta_bg,^resize_inode,64bit"
#define META_BG_4K "-b 4096 -O meta_bg,^resize_inode,64bit -J size=4"

class DamagedStartMetaGroups : public ::testing::TestWithParam<MetaGroupCase> {};

TEST_P(DamagedStartMetaGroups, TheRestoreWritesOnlyWhatTheVolumePlacesAndPassesItsChecker)
{
    const MetaGroupCase &c = GetParam();
    ScenarioDisk::Volume volume{ScenarioDisk::Kind::Ext4};
    volume.mkfsOptions = c.options;
    ScenarioDisk disk({volume}, c.volumeMiB, c.volumeMiB + 2);
    const uint64_t start = disk.startOf(0), length = c.volumeMiB * kMiB;
    must("sfdisk -q --delete " + q(disk.path()) + " 1 && IMG=" + q(disk.path()) + " && AT=" + std::to_string(start * 512)
         + " && " + c.spoil);

    Engine engine({disk.path()});
    const PartitionInfo find = foundThroughCopy(engine, start, length);
    ASSERT_EQ(uint64_t(find.StartingOffset), start);
    testing::internal::CaptureStderr();
    const int rc = recoverChecked(engine, &find, 1);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(rc, VE_OK) << said;
    EXPECT_EQ(disk.problems(), "");
    // It was found through a copy: Check is still the user's next step, as for other such finds.
    EXPECT_NE(said.find("at sector " + std::to_string(start) + " needs a check"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStartMetaGroups,
                         ::testing::Values(MetaGroupCase{"meta_bg_1k_superblock_zeroed", META_BG_1K, 200, ZERO_SUPERBLOCK},
                                           MetaGroupCase{"meta_bg_1k_superblock_sum_wrong", META_BG_1K, 200, SPOIL_SUPERBLOCK_SUM},
                                           MetaGroupCase{"meta_bg_4k_16g_superblock_zeroed", META_BG_4K, 16384, ZERO_SUPERBLOCK},
                                           MetaGroupCase{"meta_bg_4k_16g_superblock_sum_wrong", META_BG_4K, 16384,
                                                         SPOIL_SUPERBLOCK_SUM}),
                         [](const ::testing::TestParamInfo<MetaGroupCase> &info) { return std::string(info.param.name); });

// A restore the volume's checker rejects once it lies where the volume is (a file here counts a
// link too many, which nothing but the checker reads) is put back with the partition's entry:
// the image is as the search found it, byte for byte, the answer says the volume needs a check,
// and every search still offers it.
TEST(DamagedStartRecovery, ARestoreItsCheckerRejectsIsPutBack)
{
    ScenarioDisk disk({{ScenarioDisk::Kind::Ext4}}, 48, 64);
    disk.spoil(0, ScenarioDisk::Fault::WrongLinkCount);
    const uint64_t start = disk.startOf(0), length = 48 * kMiB;
    must("sfdisk -q --delete " + q(disk.path()) + " 1 && IMG=" + q(disk.path()) + " && AT=" + std::to_string(start * 512)
         + " && " ZERO_SUPERBLOCK);
    const std::string damaged = sh("sha256sum " + q(disk.path()) + " | cut -c1-64");

    Engine engine({disk.path()});
    const PartitionInfo find = foundThroughCopy(engine, start, length);
    ASSERT_EQ(uint64_t(find.StartingOffset), start);
    testing::internal::CaptureStderr();
    EXPECT_EQ(engine.OpRecoverPartitions(&find, 1), VE_VOLUME_NEEDS_CHECK);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("at sector " + std::to_string(start) + " is not recovered"), std::string::npos) << said;
    EXPECT_EQ(sh("sha256sum " + q(disk.path()) + " | cut -c1-64"), damaged);
    EXPECT_EQ(partitionAt(engine, start), 0u);
    EXPECT_EQ(uint64_t(foundThroughCopy(engine, start, length).StartingOffset), start);
}

// The copy is written back before anything else. A write failing at that point leaves the disk
// byte for byte as the search found it; failing later, in the table's write, it leaves the volume
// whole where it lies, whether or not the table holds it yet.
TEST(DamagedStartRecovery, AFailedWriteLeavesTheDiskAsItWas)
{
    SafetyDisk disk(Fs::Fat32, kStart / kMiB, kLength / kMiB);
    uint64_t writes = 0;
    {
        deleteAndDamage(disk, 512);
        Engine engine({disk.path()}, [&] { return std::make_unique<FullHostImage>(0, false, VE_OK, &writes); });
        RecordingSink sink;
        ASSERT_EQ(search(engine, "quick", sink), VE_OK);
        ASSERT_EQ(sink.finds.size(), 1u);
        ASSERT_EQ(recoverChecked(engine, sink.finds.data(), 1), VE_OK);
        ASSERT_EQ(disk.problems(), "");
    }
    ASSERT_GE(writes, 2u);
    for (uint64_t failAt = 1; failAt <= writes; ++failAt) {
        SCOPED_TRACE(failAt);
        disk.restore();
        deleteAndDamage(disk, 512);
        const std::string before = sum(disk);
        Engine engine({disk.path()}, [&] { return std::make_unique<FullHostImage>(failAt, false, VE_WRITE_DISK); });
        RecordingSink sink;
        ASSERT_EQ(search(engine, "quick", sink), VE_OK);
        ASSERT_EQ(sink.finds.size(), 1u);
        // A write the recovery can do without (the journal's own) may fail and leave it whole.
        if (recoverChecked(engine, sink.finds.data(), 1) != VE_OK && sum(disk) == before)
            continue;
        uint64_t start = 0, length = 0;
        disk.entry(start, length);
        if (start == 0)
            must("echo 'start=" + std::to_string(kStart) + ", size=" + std::to_string(kLength) + ", type=c' | sfdisk -q --append "
                 + q(disk.path()));
        EXPECT_EQ(disk.problems(), "");
    }
}

} // namespace
