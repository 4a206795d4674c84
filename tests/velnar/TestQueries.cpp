// The engine's answers to the program's questions, on the standard disks.
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"
#include "StandardDisks.h"

#include <gtest/gtest.h>

using velnar::Engine;

namespace {

// Every test gets its own Engine over the same image files, so queued operations and cached
// answers do not pass from one test to the next, while the images are built once per suite. A
// write to an image would be seen by later tests, so tests here ask questions and commit nothing.
class Queries : public ::testing::Test {
protected:
    static void SetUpTestSuite() { disks = new StandardDisks; }
    static void TearDownTestSuite() { delete disks; }
    // gtest runs SetUpTestSuite before it constructs the first fixture object, so the shared disks
    // exist by the time their paths are read here.
    Queries() : engine(disks->paths()) {}

    static StandardDisks *disks;
    Engine engine;
};

StandardDisks *Queries::disks = nullptr;

// Expected in full for each partition in the mask table below, whether FAT, NTFS or ext2.
constexpr uint32_t kFsBits = AF_CopyPartition | AF_SetLabel | AF_Check;
// Compared only for the ext2 logical. The other partitions pass these bits as ignored.
constexpr uint32_t kResizeBits = AF_Resize | AF_Move;

} // namespace

TEST_F(Queries, RecordsOfTheStandardDisk)
{
    const auto recs = recordsOf(engine, 0);
    ASSERT_EQ(recs.size(), 7u) << describe(engine, 0);
    // The arrays run in parallel by record index. Partitions come first by number, then the free
    // areas, numbered from 1000.
    const uint32_t numbers[] = {1, 2, 3, 5, 6, 1000, 1001};
    const uint32_t types[] = {PSI_FAT32, PSI_NTFS, PSI_HiddenFAT16, PSI_FAT16, PSI_Linux, PSI_Unallocated, PSI_Unallocated};
    const char *labels[] = {"SYS", "DATA", "HID", "GAMES", "linux", "", ""};
    // The hidden FAT16 and the Linux partition get no letter, so E: goes to logical 5 directly
    // after D:.
    const char *letters[] = {"C:", "D:", "", "E:", "", "", ""};
    for (size_t i = 0; i < recs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(uint32_t(recs[i].part_num), numbers[i]);
        EXPECT_EQ(uint32_t(recs[i].PartitionType), types[i]);
        EXPECT_EQ(labelOf(recs[i]), labels[i]);
        EXPECT_STREQ(recs[i].DriveLetter, letters[i]);
    }
    // Equality rather than a bit test: another attribute set beside the expected one fails as
    // well.
    EXPECT_EQ(recs[0].Attributes, PA_Active);
    EXPECT_EQ(recs[2].Attributes, PA_Hidden);
    EXPECT_EQ(uint64_t(recs[5].StartingOffset), StandardDisks::kFreeInContainer);
    EXPECT_EQ(uint32_t(recs[5].PartitionClass), uint32_t(PC_Logical));
    EXPECT_EQ(uint64_t(recs[6].StartingOffset), StandardDisks::kFreeAfter);
}

struct MaskCase {
    const char *name;
    int disk;
    uint32_t part;
    uint32_t expected;
    uint32_t ignored; // bits that depend on how far the file system's tools can shrink it
};

// Takes WithParamInterface rather than TestWithParam, because Queries already derives from
// ::testing::Test and a second such base would be ambiguous.
class ActionMasks : public Queries, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(ActionMasks, OfferEveryValidOperationAndNothingElse)
{
    const MaskCase &c = GetParam();
    // Preset to junk so that a call returning VE_OK without storing a mask cannot pass the case
    // that expects 0.
    uint32_t mask = 0xDEAD;
    ASSERT_EQ(engine.QuerySupportActions(c.disk, int(c.part), &mask), VE_OK);
    EXPECT_EQ(mask & ~c.ignored, c.expected & ~c.ignored) << std::hex << mask;
}

// The rows differ by state: the active partition lacks AF_SetActive, as do the logicals, and the
// hidden one has AF_Unhide in place of AF_Hide, with no exploring or letter change. Free space
// outside the container offers nothing because three primaries and the container fill the four MBR
// slots, while a logical inside it needs no slot.
INSTANTIATE_TEST_SUITE_P(
    Standard, ActionMasks,
    ::testing::Values(
        MaskCase{"active_fat32_primary", 0, 1,
                 AF_Delete | AF_Format | kFsBits | AF_Hide | AF_Explore | AF_ChangeDriveLetter | AF_Convert, kResizeBits},
        MaskCase{"ntfs_primary", 0, 2,
                 AF_Delete | AF_Format | kFsBits | AF_SetActive | AF_Hide | AF_Explore | AF_ChangeDriveLetter, kResizeBits},
        MaskCase{"hidden_fat16_primary", 0, 3, AF_Delete | AF_Format | kFsBits | AF_SetActive | AF_Unhide, kResizeBits},
        MaskCase{"fat16_logical", 0, 5, AF_Delete | AF_Format | kFsBits | AF_Hide | AF_Explore | AF_ChangeDriveLetter | AF_Convert,
                 kResizeBits},
        // Free space follows it inside the container: it can grow and move whatever it holds.
        MaskCase{"ext2_logical_before_free_space", 0, 6, AF_Delete | AF_Format | kFsBits | AF_ChangeDriveLetter | kResizeBits, 0},
        MaskCase{"free_inside_container", 0, 1000, AF_Create, 0},
        MaskCase{"free_with_no_slot_left", 0, 1001, 0, 0},
        MaskCase{"blank_disk", 1, 1000, AF_Create, 0}),
    [](const ::testing::TestParamInfo<MaskCase> &info) { return std::string(info.param.name); });

TEST_F(Queries, DiskMasksClassesAndLimits)
{
    struct DiskRow {
        int disk;
        uint32_t mask;
    };
    // Copy Disk needs another disk at least as large; A fits on B, C on both.
    for (const DiskRow &row : {DiskRow{0, DAF_DeleteAllPartitions | DAF_CopyDisk | DAF_Recover}, DiskRow{1, DAF_Recover},
                               DiskRow{2, DAF_CopyDisk | DAF_Recover}}) {
        uint32_t mask = 0;
        EXPECT_EQ(engine.QueryDiskSupportActions(row.disk, &mask), VE_OK);
        EXPECT_EQ(mask, row.mask) << "disk " << row.disk;
    }

    struct ClassRow {
        int disk;
        uint32_t part;
        int rc;
        uint32_t classes;
    };
    // No possible class is an answer, VE_OK with 0, as for area 1001. Asking about an existing
    // partition or a disk that is not there is an error, and the preset 0xFF shows that the output
    // is cleared then too.
    for (const ClassRow &row : {ClassRow{0, 1000, VE_OK, PC_Logical}, ClassRow{0, 1001, VE_OK, 0},
                                ClassRow{1, 1000, VE_OK, PC_Primary | PC_Logical}, ClassRow{0, 1, VE_EINVAL, 0},
                                ClassRow{7, 1000, VE_EINVAL, 0}}) {
        uint32_t classes = 0xFF;
        EXPECT_EQ(engine.OpGetSupportPartitionClass(row.disk, int(row.part), &classes), row.rc);
        EXPECT_EQ(classes, row.classes) << row.disk << "/" << row.part;
    }

    // Limits are lengths in sectors. The logical starts at 327743, which is 327680 plus a
    // 63-sector track, so up to the container's end at 786432 it can have 458689.
    uint64_t lo = 0, hi = 0;
    ASSERT_EQ(engine.OpGetPartitionLimits(0, 6, &lo, &hi), VE_OK);
    // The logical may reach the container's end; its EBR track stays in front of it.
    EXPECT_EQ(hi, 786432u - 327743u);
    // Only an upper bound, since the exact minimum depends on the ext2 contents. 32705 sectors
    // from 327743 end at 360448, and the 425984 free sectors checked next fill the rest up to
    // 786432.
    EXPECT_LE(lo, 32705u);
    ASSERT_EQ(engine.OpGetPartitionLimits(0, 1000, &lo, &hi), VE_OK);
    EXPECT_EQ(hi, 425984u);
    // One cylinder of 255 x 63 sectors is the least length for a new partition.
    EXPECT_EQ(lo, 16065u);

    uint32_t letters = 0;
    ASSERT_EQ(engine.OpGetAvailableDriveLetters(&letters), VE_OK);
    // Bit 0 stands for A:. The constant covers C: to Z:, and taking out bits 2, 3 and 4 for the
    // letters in use leaves 0x03FFFFE0.
    EXPECT_EQ(letters, 0x03FFFFFCu & ~((1u << ('C' - 'A')) | (1u << ('D' - 'A')) | (1u << ('E' - 'A'))));

    IFileSystemInfo *info = nullptr;
    ASSERT_EQ(engine.QueryFileSystemInfo(0, &info, 5), VE_OK);
    EXPECT_GT(info->GetSectorsPerCluster(), 0);
    EXPECT_EQ(engine.QueryFileSystemInfo(0, &info, 1000), VE_INVALID_FILESYSTEM);
}

TEST(FileSystemChoices, FormatMaskFollowsTheLength)
{
    // An engine without disks is enough, as the answer depends on the length alone.
    Engine engine({});
    struct Row {
        uint64_t length;
        uint32_t mask;
    };
    // Lengths are in sectors: 8192 is 4 MiB, too small for FAT32, and 16777216 is 8 GiB, too large
    // for FAT16.
    for (const Row &row : {Row{0, 0}, Row{4000, 0}, Row{8192, FST_FAT16 | FST_NTFS},
                           Row{131072, FST_FAT16 | FST_FAT32 | FST_NTFS}, Row{16777216, FST_FAT32 | FST_NTFS}}) {
        uint32_t mask = 0xFF;
        EXPECT_EQ(engine.OpGetFormatFilesystemType(row.length, &mask), VE_OK);
        EXPECT_EQ(mask, row.mask) << row.length;
    }
}

// The cluster choices are checked against the FAT tools themselves: each offered size must make
// a file system of the asked FAT width on a partition of that length.
struct ClusterCase {
    const char *name;
    uint32_t fsType;
    uint64_t length;
};

class ClusterChoices : public ::testing::TestWithParam<ClusterCase> {};

TEST_P(ClusterChoices, EveryOfferedSizeMakesThatFat)
{
    const ClusterCase &c = GetParam();
    Engine engine({});
    uint32_t lo = 0, def = 0, hi = 0;
    const int rc = c.fsType == FST_FAT16 ? engine.OpGetAvailableClusterSectorsFAT16(c.length, &lo, &def, &hi)
                                         : engine.OpGetAvailableClusterSectorsFAT32(c.length, &lo, &def, &hi);
    ASSERT_EQ(rc, VE_OK);
    ASSERT_LE(lo, def);
    ASSERT_LE(def, hi);
    // The image is exactly as long as the partition would be and holds no table, so mkfs.fat
    // formats the whole file.
    ImageBuilder scratch(c.length, "fat.img");
    const std::string width = c.fsType == FST_FAT16 ? "16" : "32";
    // The smallest, default and largest sizes are formatted in turn, each run overwriting the
    // last. The && makes a failure of either tool show in status.
    for (uint32_t spc : {lo, def, hi}) {
        int status = 0;
        const std::string out = runShell("mkfs.fat -F " + width + " -s " + std::to_string(spc) + " '" + scratch.path()
                                             + "' >/dev/null && blkid -p -o value -s VERSION '" + scratch.path() + "'",
                                         &status);
        EXPECT_EQ(status, 0) << spc << ": " << out;
        EXPECT_EQ(out, "FAT" + width + "\n") << spc;
    }
}

// The 40 MiB case is tight: 81920 sectors in two-sector clusters give at most 40960 clusters,
// below the 65525 that FAT32 needs, which leaves only one sector per cluster.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ClusterChoices,
    ::testing::Values(ClusterCase{"fat16_4MiB", FST_FAT16, 8192}, ClusterCase{"fat16_64MiB", FST_FAT16, 131072},
                      ClusterCase{"fat16_1GiB", FST_FAT16, 2097152}, ClusterCase{"fat32_40MiB", FST_FAT32, 81920},
                      ClusterCase{"fat32_512MiB", FST_FAT32, 1048576}, ClusterCase{"fat32_8GiB", FST_FAT32, 16777216}),
    [](const ::testing::TestParamInfo<ClusterCase> &info) { return std::string(info.param.name); });

TEST(FileSystemChoices, NtfsAndRefusedLengths)
{
    Engine engine({});
    uint32_t lo = 0, def = 0, hi = 0;
    ASSERT_EQ(engine.OpGetAvailableClusterSectorsNTFS(2097152, &lo, &def, &hi), VE_OK);
    EXPECT_EQ(lo, 1u);
    EXPECT_EQ(def, 8u);
    EXPECT_EQ(hi, 128u);
    // FAT16 cannot hold 8 GiB, FAT32 not 4 MiB: no choice is offered.
    EXPECT_NE(engine.OpGetAvailableClusterSectorsFAT16(16777216, &lo, &def, &hi), VE_OK);
    // The NTFS call above left 128 here, so 0 proves that a refusal clears the outputs.
    EXPECT_EQ(hi, 0u);
    EXPECT_NE(engine.OpGetAvailableClusterSectorsFAT32(8192, &lo, &def, &hi), VE_OK);
    EXPECT_EQ(lo, 0u);
}

// How far ext can shrink only resize2fs can say, and asking it takes a process: the engine asks
// when the limit is wanted (the resize dialog, a queued shrink), not while it lists the disks.
TEST(ShrinkLimits, ExtIsTheResizersOwnOnceAsked)
{
    ImageBuilder img(262144);
    img.slot(0, 0, 0, 0x83, 2048, 196608);
    img.makeFileSystem("ext2", 2048, 196608, "shrink");
    int status = 0;
    const std::string fill = img.path() + ".fill";
    // The 20 MiB file occupies 40960 sectors, which lifts the minimum well above one cylinder. The
    // offset 1048576 is the partition's start, 2048 x 512.
    runShell("head -c 20971520 /dev/urandom > '" + fill + "' && debugfs -w -R 'write " + fill + " fill.bin' '" + img.path()
                 + "?offset=1048576' && rm '" + fill + "'",
             &status);
    ASSERT_EQ(status, 0);
    const std::string out = runShell("b=$(dumpe2fs -h '" + img.path() + "?offset=1048576' 2>/dev/null | sed -n "
                                     "'s/^Block size: *//p'); echo $(( $(resize2fs -P '" + img.path()
                                     + "?offset=1048576' 2>/dev/null | sed -n 's/.*filesystem: //p') * b ))", &status);
    ASSERT_EQ(status, 0) << out;
    // resize2fs counts in file system blocks, which the shell has turned into bytes. For instance,
    // 24000 blocks of 1024 bytes are 24576000 bytes, or 48000 sectors.
    const uint64_t resizer = (std::stoull(out) + 511) / 512;
    ASSERT_GT(resizer, 16065u) << "the fixture must need more than the one-cylinder floor";

    Engine engine({img.path()});
    uint64_t lo = 0, hi = 0;
    ASSERT_EQ(engine.OpGetPartitionLimits(0, 1, &lo, &hi), VE_OK);
    EXPECT_EQ(lo, resizer);
    // The last argument is the end sector, exclusive, so this asks for eight sectors less than the
    // minimum and the next line for exactly the minimum. Both are only queued, never committed.
    EXPECT_NE(engine.OpAddResize(0, 1, 2048, 2048 + resizer - 8), VE_OK);
    EXPECT_EQ(engine.OpAddResize(0, 1, 2048, 2048 + resizer), VE_OK);
}
