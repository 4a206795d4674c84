// Deleted volumes whose start is still there but damaged: an ext4 superblock whose checksum is
// wrong or whose first descriptor block was zeroed, an ext superblock whose geometry is wrong
// (so that it places its own backups wrongly), a FAT32 or NTFS boot sector that points at the
// wrong places. Every search finds them through their backups, and the recovery writes the
// backup back with the partition, so that sfdisk, the volume's checker and every file's
// checksum find them whole. A kill at any write of that recovery leaves the volume to be found
// and recovered again, or recovered.
#include "CommitCheck.h"
#include "Engine.h"
#include "Journal.h"
#include "RecoverySearch.h"
#include "SafetyDisk.h"
#include "ScenarioDisk.h"

#include <gtest/gtest.h>

using velnar::Engine;

namespace {

constexpr uint64_t kStart = 8 * kMiB, kLength = 64 * kMiB;

struct PrimaryCase {
    const char *name;
    Fs fs;
    // A shell command: $IMG is the image, $AT the volume's first byte.
    const char *spoil;
};

void PrintTo(const PrimaryCase &c, std::ostream *os)
{
    *os << c.name;
}

#define POKE(offset, bytes) "printf '" bytes "' | dd of=\"$IMG\" bs=1 seek=$((" offset ")) conv=notrunc status=none"
// The ext superblock says where its first descriptor block is, and how long a block is.
#define FIRST_DESCRIPTORS                                                                                            \
    "B=$((1024 << $(od -An -tu4 -j$((AT + 1024 + 24)) -N4 \"$IMG\" | tr -d ' '))) && "                              \
    "F=$(od -An -tu4 -j$((AT + 1024 + 20)) -N4 \"$IMG\" | tr -d ' ') && D=$((AT + (F + 1) * B)) && "
#define ZERO_FIRST_DESCRIPTORS                                                                                       \
    FIRST_DESCRIPTORS "dd if=/dev/zero of=\"$IMG\" bs=$B seek=$((D / B)) count=1 conv=notrunc status=none"

const PrimaryCase kZeroedDescriptors{"ext4_first_descriptor_block_zeroed", Fs::Ext4, ZERO_FIRST_DESCRIPTORS};

// The partition goes as sfdisk deletes it; then the volume's start is spoilt.
void deleteAndSpoil(const SafetyDisk &disk, const char *spoil)
{
    must("sfdisk -q --delete " + q(disk.path()) + " 1 && IMG=" + q(disk.path()) + " && AT=" + std::to_string(kStart * 512)
         + " && " + spoil);
}

class DamagedPrimary : public ::testing::TestWithParam<PrimaryCase> {};

TEST_P(DamagedPrimary, EverySearchFindsItThroughItsBackupAndTheRecoveryRestoresIt)
{
    const PrimaryCase &c = GetParam();
    SafetyDisk disk(c.fs, kStart / kMiB, kLength / kMiB);
    deleteAndSpoil(disk, c.spoil);
    Engine engine({disk.path()});
    const PartitionInfo find = foundThroughCopy(engine, kStart, kLength);
    ASSERT_EQ(uint64_t(find.StartingOffset), kStart);
    ASSERT_EQ(recoverChecked(engine, &find, 1), VE_OK);
    EXPECT_EQ(disk.problems(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPrimary,
    ::testing::Values(PrimaryCase{"ext4_superblock_checksum_wrong", Fs::Ext4, POKE("AT + 1024 + 0x3FC", "\\125\\252\\125\\252")},
                      kZeroedDescriptors,
                      // Group 0's block bitmap said to lie elsewhere: its descriptor's checksum fails.
                      PrimaryCase{"ext4_first_descriptor_scribbled", Fs::Ext4, FIRST_DESCRIPTORS POKE("D", "\\377\\377")},
                      // Its reserved sectors: its tables would start at the FSInfo sector.
                      PrimaryCase{"fat32_boot_sector_reserved_count_wrong", Fs::Fat32, POKE("AT + 0x0E", "\\001\\000")},
                      // Its $MFT's first cluster.
                      PrimaryCase{"ntfs_boot_sector_mft_place_wrong", Fs::Ntfs, POKE("AT + 0x30", "\\002\\000\\000")}),
    [](const ::testing::TestParamInfo<PrimaryCase> &info) { return std::string(info.param.name); });

// An ext superblock whose geometry is damaged (its magic kept) places its backups wrongly, or not
// at all: they are looked for where each block size's usual groups put them, and where the scan
// meets them, as e2fsck does when told to try its backups.
struct GeometryCase {
    const char *name;
    ScenarioDisk::Kind kind;
    const char *options; // mke2fs's
    uint64_t volumeMiB;
    bool logical;
    const char *spoil; // a shell command: $IMG is the image, $AT the volume's first byte
};

void PrintTo(const GeometryCase &c, std::ostream *os)
{
    *os << c.name;
}

#define SUPERBLOCK_FIELD(offset, bytes) POKE("AT + 1024 + " offset, bytes)
#define ZEROED(offset) SUPERBLOCK_FIELD(offset, "\\000\\000\\000\\000")

class DamagedPrimaryGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(DamagedPrimaryGeometry, EverySearchFindsItThroughABackupAndItComesBackWhole)
{
    const GeometryCase &c = GetParam();
    ScenarioDisk::Volume volume{c.kind, c.logical};
    volume.mkfsOptions = c.options;
    ScenarioDisk disk({volume}, c.volumeMiB, c.volumeMiB + 4);
    const uint64_t start = disk.startOf(0), length = c.volumeMiB * kMiB;
    must("sfdisk -q --delete " + q(disk.path()) + (c.logical ? " 5" : " 1") + " && IMG=" + q(disk.path())
         + " && AT=" + std::to_string(start * 512) + " && " + c.spoil);

    Engine engine({disk.path()});
    const PartitionInfo find = foundThroughCopy(engine, start, length);
    ASSERT_EQ(uint64_t(find.StartingOffset), start);
    ASSERT_EQ(recoverChecked(engine, &find, 1), VE_OK);
    EXPECT_EQ(disk.problems(), "");
}

using Kind = ScenarioDisk::Kind;

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPrimaryGeometry,
    ::testing::Values(
        GeometryCase{"ext2_1k_logical_blocks_per_group_zeroed", Kind::Ext2, "-b 1024", 64, true, ZEROED("0x20")},
        // Two backups, in groups 1 and 7, named in the superblock.
        GeometryCase{"ext4_sparse_super2_blocks_per_group_zeroed", Kind::Ext4, "-b 1024 -O sparse_super2", 64, false,
                     ZEROED("0x20")},
        GeometryCase{"ext3_inodes_per_group_zeroed", Kind::Ext3, "-b 1024", 64, false, ZEROED("0x28")},
        // Its groups start a block early: every backup it places is a block off.
        GeometryCase{"ext3_logical_first_data_block_zeroed", Kind::Ext3, "-b 1024", 64, true, ZEROED("0x14")},
        // Its blocks said to be 1 KiB: its backups, 128 MiB on, would be 32 MiB on.
        GeometryCase{"ext4_4k_logical_block_size_wrong", Kind::Ext4, "-b 4096", 160, true, ZEROED("0x18")},
        // Groups of half the usual size: no usual place holds a backup; the scan meets them, and
        // the recovery restores the volume from the one it met.
        GeometryCase{"ext2_1k_small_groups_blocks_per_group_zeroed", Kind::Ext2, "-b 1024 -g 4096", 64, false,
                     ZEROED("0x20")}),
    [](const ::testing::TestParamInfo<GeometryCase> &info) { return std::string(info.param.name); });

// Two volumes of one disk, each restored from its backup by one record, recovered in one call.
TEST(DamagedPrimaryRecovery, TwoOnOneDiskComeBackTogether)
{
    ScenarioDisk disk({{ScenarioDisk::Kind::Ext4}, {ScenarioDisk::Kind::Ext4}}, 48, 128);
    must("sfdisk -q --delete " + q(disk.path()) + " 1 2");
    for (size_t i = 0; i < 2; ++i)
        must("IMG=" + q(disk.path()) + " && AT=" + std::to_string(disk.startOf(i) * 512) + " && " + kZeroedDescriptors.spoil);
    Engine engine({disk.path()});
    RecordingSink sink;
    ASSERT_EQ(engine.OpQuickSearch(0, int(freeRegionHolding(engine, disk.startOf(0))), &sink), VE_OK);
    ASSERT_EQ(sink.finds.size(), 2u) << findsText(sink);
    const std::string log = logText(sink);
    EXPECT_NE(log.find("found through the copy"), log.rfind("found through the copy")) << log;
    ASSERT_EQ(recoverChecked(engine, sink.finds.data(), 2), VE_OK);
    EXPECT_EQ(disk.problems(), "");
}

// Kills at each write of the recovery (the copy's bytes and the table, from one journal
// record): the next start finishes the record, and the volume is back in its partition, or
// nothing was written, and a search finds it again through its backup for a recovery that
// brings it back.
TEST(DamagedPrimaryRecovery, AKillAtAnyWriteLeavesItFoundAgainOrRecovered)
{
    SafetyDisk disk(Fs::Ext4, kStart / kMiB, kLength / kMiB);
    auto recoverOn = [&](const Engine::ImageFactory &make) {
        Engine engine({disk.path()}, make);
        RecordingSink sink;
        const int rc = engine.OpQuickSearch(0, int(freeRegionHolding(engine, kStart)), &sink);
        return rc != VE_OK || sink.finds.size() != 1 ? VE_EINVAL : engine.OpRecoverPartitions(sink.finds.data(), 1);
    };
    uint64_t writes = 0;
    deleteAndSpoil(disk, kZeroedDescriptors.spoil);
    ASSERT_EQ(recoverOn([&] { return std::make_unique<KillingImage>(0, &writes); }), VE_OK);
    ASSERT_EQ(disk.problems(), "");
    ASSERT_GE(writes, 2u);

    for (uint64_t killAt = 1; killAt <= writes; ++killAt) {
        SCOPED_TRACE("killed at write " + std::to_string(killAt) + " of " + std::to_string(writes));
        disk.restore();
        deleteAndSpoil(disk, kZeroedDescriptors.spoil);
        ASSERT_TRUE(killedIn([&] {
            uint64_t count = 0;
            recoverOn([&] { return std::make_unique<KillingImage>(killAt, &count); });
        })) << "the recovery ran to its end";

        {
            Engine again({disk.path()}); // finishes the journal's record before it reads the disk
            uint64_t start = 0, length = 0;
            disk.entry(start, length);
            if (start == 0) {
                const PartitionInfo find = foundThroughCopy(again, kStart, kLength);
                ASSERT_EQ(recoverChecked(again, &find, 1), VE_OK);
            }
        }
        EXPECT_EQ(disk.problems(), "");
        EXPECT_EQ(sh("(ls " + q(velnar::Journal::pathFor(disk.path())) + " " + q(disk.dir()) + "/velnar-part-* 2>/dev/null)"), "");
    }
}

} // namespace
