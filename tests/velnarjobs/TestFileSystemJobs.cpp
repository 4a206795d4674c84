// Making, checking, labelling and resizing file systems, judged by the system's own tools
// (blkid, fsck.fat, ntfsfix, e2fsck, mtools) rather than by our reader.
#include "EngineInterface.h"
#include "Jobs.h"
#include "ScratchImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>

#include <unistd.h>

using namespace velnar;
using namespace velnar::jobs;

namespace {

// Sizes below are written as multiples of this, and it is also the width of the guard areas the
// tests hash on either side of a volume.
constexpr uint64_t MiB = 1 << 20;
// Since 1 MiB / 512 is 2048, the tests that expect a correct hidden-sector count pass 2048 to the
// formatter. The shell commands reach the same spot with a 1M block size and seek=1 or skip=1, so
// moving it means changing those too.
constexpr uint64_t kStart = MiB; // the partition's first byte: sector 2048

// Turns UTF-16 labels into the bytes blkid prints, so the two can be compared. It writes one or
// two bytes for each unit, which covers code points up to U+07FF; labels in the cases must stay
// within that. For U+00E4, 0xE4 >> 6 is 3, giving 0xC3, and 0xE4 & 0x3F is 0x24, giving 0xA4.
std::string utf8(const std::u16string &s)
{
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Reads the boot sector's 32-bit hidden-sector count at 0x1C. The argument is a byte offset into
// the image, so a backup boot sector can be inspected just as well by passing its position. The
// memcpy avoids an unaligned access and takes the bytes in host order, which matches the on-disk
// little-endian order on a little-endian machine.
uint32_t hiddenField(ScratchImage &disk, uint64_t sectorOffset)
{
    uint8_t s[512];
    EXPECT_EQ(disk.image().read(sectorOffset, s, 512), 0);
    uint32_t v;
    std::memcpy(&v, s + 0x1C, 4);
    return v;
}

struct MakeCase {
    const char *name;
    uint32_t fsType;
    // Zero leaves the cluster size to the formatter, and the test then skips comparing it.
    uint32_t sectorsPerCluster;
    std::u16string label;
    uint64_t length;
    const char *type;       // as blkid names it
    std::string shownLabel; // as blkid prints it
    uint32_t systemId;
};

class MakeFileSystem : public ::testing::TestWithParam<MakeCase> {};

TEST_P(MakeFileSystem, ToolsSeeTypeLabelAndACleanVolumeAndNothingOutsideChanges)
{
    const MakeCase &c = GetParam();
    // One spare MiB lies before the volume and one after it, to catch a formatter that writes
    // outside its range.
    ScratchImage disk(kStart + c.length + MiB);
    disk.fill(0, kStart, 0xA5);
    disk.fill(kStart + c.length, MiB, 0x5A);
    // Non-zero bytes here mean the formatter can't pass by relying on a partition that was blank
    // beforehand.
    disk.fill(kStart, MiB, 0x33); // old contents of the partition
    // Both guard hashes have to be taken before formatting, since they are the reference for the
    // comparison afterwards.
    const std::string before = disk.sha256(0, kStart), after = disk.sha256(kStart + c.length, MiB);

    ASSERT_EQ(makeFileSystem(disk.image(), kStart, c.length, c.fsType, c.sectorsPerCluster, c.label, 2048), 0);

    EXPECT_EQ(disk.blkid(kStart), c.type);
    EXPECT_EQ(disk.blkid(kStart, "LABEL"), c.shownLabel);
    std::string report;
    EXPECT_EQ(disk.fsck(kStart, c.length, &report), 0) << report;
    EXPECT_EQ(disk.sha256(0, kStart), before);
    EXPECT_EQ(disk.sha256(kStart + c.length, MiB), after);

    FileSystemInfo info;
    // The engine's own reader comes after the external tools, so the volume it describes has
    // already been judged independently.
    ASSERT_EQ(probeFileSystem(disk.image(), kStart, c.length, info), 0);
    EXPECT_EQ(info.systemId, c.systemId);
    EXPECT_EQ(utf8(info.label), c.shownLabel);
    EXPECT_LE(info.sizeSectors, c.length / 512);
    // The volume may fall short of the partition by less than 4096 sectors, that is 2 MiB, to
    // allow for rounding by the formatter, but may not exceed it.
    EXPECT_GT(info.sizeSectors, c.length / 512 - 4096);
    EXPECT_GT(info.freeSectors, 0u);
    EXPECT_LT(info.freeSectors, info.sizeSectors);
    if (c.sectorsPerCluster)
        EXPECT_EQ(info.sectorsPerCluster, c.sectorsPerCluster);
    // ext has no boot sector field for hidden sectors, so the offset means something only on FAT
    // and NTFS.
    if (c.systemId != PSI_Linux)
        EXPECT_EQ(hiddenField(disk, kStart), 2048u);
}

// The FAT32 case needs one-sector clusters: 64 MiB is 131072 sectors, enough for the 65525
// clusters FAT32 requires, whereas eight-sector clusters would give at most 16384. 128 sectors per
// cluster is the 64 KiB case. The last argument makes each case's name the test's suffix, so names
// must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Jobs, MakeFileSystem,
    ::testing::Values(
        MakeCase{"fat16_4k_clusters", FST_FAT16, 8, u"DATA", 64 * MiB, "vfat", "DATA", PSI_FAT16},
        MakeCase{"fat32_small_clusters_label_upcased", FST_FAT32, 1, u"big vol", 64 * MiB, "vfat", "BIG VOL", PSI_FAT32},
        MakeCase{"hidden_fat16_bit_makes_fat16", FST_HiddenFAT16, 0, u"", 32 * MiB, "vfat", "", PSI_FAT16},
        MakeCase{"ntfs_non_ascii_label", FST_NTFS, 8, u"D\u00e4t\u00e4", 64 * MiB, "ntfs", "D\xc3\xa4t\xc3\xa4", PSI_NTFS},
        MakeCase{"ntfs_64k_clusters", FST_NTFS, 128, u"Big", 64 * MiB, "ntfs", "Big", PSI_NTFS},
        MakeCase{"linux_ext4", FST_Linux, 0, u"home", 32 * MiB, "ext4", "home", PSI_Linux}),
    [](const ::testing::TestParamInfo<MakeCase> &i) { return std::string(i.param.name); });

struct RefusedMake {
    const char *name;
    uint32_t fsType;
    uint32_t sectorsPerCluster;
    std::u16string label;
    uint64_t length;
    int expected;
};

class MakeFileSystemRefused : public ::testing::TestWithParam<RefusedMake> {};

// Each refusal is judged twice, by its return code and by a hash of the whole image, so a
// formatter that writes first and validates later fails even if it returns the right code.
TEST_P(MakeFileSystemRefused, ReturnsItsCodeAndWritesNothing)
{
    const RefusedMake &c = GetParam();
    ScratchImage disk(kStart + 64 * MiB);
    // The fill makes a stray write of zeros show up in the hash; on a blank image it would go
    // unnoticed.
    disk.fill(kStart, MiB, 0x33);
    const std::string before = disk.sha256(0, disk.image().size());
    EXPECT_EQ(makeFileSystem(disk.image(), kStart, c.length, c.fsType, c.sectorsPerCluster, c.label, 2048), c.expected);
    EXPECT_EQ(disk.sha256(0, disk.image().size()), before);
}

// The sizes sit on the wrong side of known limits. 1 MiB is 2048 sectors, too few for the 4085
// clusters FAT16 needs; 32 MiB at 128 sectors per cluster is 512 clusters, far below FAT32's
// 65525; "TWELVE CHARS" is 12 characters against 11 allowed. The image ends 64 MiB after kStart,
// so a length of 64 MiB + 512 is over by one sector.
INSTANTIATE_TEST_SUITE_P(
    Jobs, MakeFileSystemRefused,
    ::testing::Values(
        RefusedMake{"cluster_size_not_a_power_of_two", FST_FAT32, 3, u"", 32 * MiB, VE_INVALID_CLUSTER_SIZE},
        RefusedMake{"fat16_too_small_for_fat16", FST_FAT16, 0, u"", 1 * MiB, VE_INVALID_PARTITION_LENGTH},
        RefusedMake{"fat32_with_too_few_clusters", FST_FAT32, 128, u"", 32 * MiB, VE_INVALID_CLUSTER_SIZE},
        RefusedMake{"fat_label_over_11_chars", FST_FAT16, 0, u"TWELVE CHARS", 32 * MiB, VE_EINVAL},
        RefusedMake{"fat_label_with_forbidden_char", FST_FAT16, 0, u"A*B", 32 * MiB, VE_EINVAL},
        RefusedMake{"type_without_a_formatter", FST_AF, 0, u"", 32 * MiB, VE_INVALID_FILESYSTEM},
        RefusedMake{"range_past_the_image_end", FST_FAT16, 0, u"", 64 * MiB + 512, VE_EINVAL}),
    [](const ::testing::TestParamInfo<RefusedMake> &i) { return std::string(i.param.name); });

TEST(FileSystemJobs, NoFileSystemLeavesNoSignatureForBlkidOrASearch)
{
    ScratchImage disk(kStart + 64 * MiB);
    // NTFS is made first because it leaves a boot sector at both ends of the volume, which gives
    // the wipe something to miss.
    ASSERT_EQ(makeFileSystem(disk.image(), kStart, 64 * MiB, FST_NTFS, 8, u"gone", 2048), 0);
    // Type 0 means no file system: the call succeeds and clears the signatures instead of
    // formatting.
    ASSERT_EQ(makeFileSystem(disk.image(), kStart, 64 * MiB, 0, 0, u"", 0), 0);

    EXPECT_EQ(disk.blkid(kStart), "");
    // The last sector is probed separately, since a probe at kStart would not reveal a surviving
    // backup copy there.
    EXPECT_EQ(disk.blkid(kStart + 64 * MiB - 512), "");
    FileSystemInfo info;
    // An empty partition is a successful probe with systemId 0, not an error.
    ASSERT_EQ(probeFileSystem(disk.image(), kStart, 64 * MiB, info), 0);
    EXPECT_EQ(info.systemId, 0u);
    int finds = 0;
    // The search takes its range in sectors, hence the division, and covers the whole image, guard
    // area included.
    EXPECT_EQ(searchRegion(disk.image(), 0, disk.image().size() / 512, SearchMode::Complete, 63, 255,
                           [&](const FoundFileSystem &) { ++finds; }, Progress()),
              0);
    EXPECT_EQ(finds, 0) << "the NTFS backup boot sector in the last sector survived";
}

// What the system's own tools say about a volume: its free space and its label.
struct ToolView {
    // Counted in 512-byte sectors, the unit the engine reports, so each ask function converts from
    // clusters or blocks.
    uint64_t freeSectors = 0;
    std::string label;
};

// The value after "key" up to the end of its line, "" when the key is missing.
std::string field(const std::string &text, const std::string &key)
{
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return std::string();
    // An empty value yields "", because the skip passes over blanks but stops at the newline. On a
    // last line without a newline, the length runs past the end and substr takes the rest of the
    // text.
    const size_t from = text.find_first_not_of(" \t", at + key.size());
    return text.substr(from, text.find('\n', from) - from);
}

// The sizes are chosen to leave partly filled clusters. With 2048-byte clusters, 3 MiB + 5 bytes
// takes 1537 clusters and the one-byte file takes a whole one, so a count based on file sizes
// would come out wrong.
void buildFat(ScratchImage &disk)
{
    ASSERT_EQ(makeFileSystem(disk.image(), kStart, 32 * MiB, FST_FAT16, 4, u"FAT LABEL", 2048), 0);
    disk.putFile(kStart, "a.bin", 3 * MiB + 5, 1);
    disk.putFile(kStart, "b.bin", 1, 2);
}

ToolView askFat(ScratchImage &disk)
{
    std::string report;
    EXPECT_EQ(disk.fsck(kStart, 32 * MiB, &report), 0) << report;
    // fsck.fat -n ends with "<files> files, <used>/<total> clusters"
    const size_t slash = report.rfind('/');
    // Searching backwards from the slash finds the comma just before the used count, whatever
    // other lines the report holds. From "2 files, 1538/16000 clusters", stoull reads 1538 and
    // 16000, stopping at the first non-digit each time.
    const size_t comma = report.rfind(", ", slash);
    const uint64_t used = std::stoull(report.substr(comma + 2)), total = std::stoull(report.substr(slash + 1));
    uint8_t boot[512];
    EXPECT_EQ(disk.image().read(kStart, boot, 512), 0);
    // Byte 0x0D of the boot sector is the number of sectors per cluster. With 14462 free clusters
    // of 4 sectors, the result is 57848 sectors.
    return {(total - used) * boot[0x0D], disk.blkid(kStart, "LABEL")};
}

void buildExt(ScratchImage &disk)
{
    ASSERT_EQ(makeFileSystem(disk.image(), kStart, 32 * MiB, FST_Linux, 0, u"ext label", 0), 0);
    // The "?offset=" suffix lets the e2fsprogs tools open the volume where it lies inside the
    // image. The file's 3000000 bytes exceed the 2 MiB of use that the comparison insists on.
    ASSERT_EQ(ScratchImage::sh("cd \"$TMPDIR\" && head -c 3000000 /dev/urandom > f.bin && debugfs -w -R 'write f.bin "
                               "f.bin' '" + disk.path() + "?offset=" + std::to_string(kStart) + "' && rm f.bin"),
              0);
}

ToolView askExt(ScratchImage &disk)
{
    std::string dump;
    EXPECT_EQ(ScratchImage::sh("dumpe2fs -h '" + disk.path() + "?offset=" + std::to_string(kStart) + "'", &dump), 0);
    const uint64_t freeBlocks = std::stoull(field(dump, "Free blocks:"));
    const uint64_t blockSize = std::stoull(field(dump, "Block size:"));
    const std::string name = field(dump, "Filesystem volume name:");
    return {freeBlocks * blockSize / 512, name == "<none>" ? std::string() : name};
}

// mkfs.ntfs and ntfscp work on a file of their own; the result is copied into the partition.
void buildNtfs(ScratchImage &disk)
{
    // The two files take 512 and 18 clusters of 4096 bytes, 4240 sectors in all, just over the
    // 4096 the comparison requires. In the dd call, seek=1 places the volume at kStart, notrunc
    // keeps the rest of the image, and sparse skips blocks of zeros, which works because the image
    // is still blank there. The && chain turns a failure of any step into a non-zero status.
    ASSERT_EQ(ScratchImage::sh("cd \"$TMPDIR\" && truncate -s 32M p.img && mkfs.ntfs -F -Q -c 4096 -L 'Ünïcode lbl' "
                               "p.img && head -c 2097152 /dev/urandom > f.bin && ntfscp -f p.img f.bin f.bin && "
                               "head -c 70000 /dev/urandom > g.bin && ntfscp -f p.img g.bin g.bin && dd if=p.img of='"
                               + disk.path() + "' bs=1M seek=1 conv=notrunc,sparse status=none && rm f.bin g.bin p.img"),
              0);
    // dd wrote to the image by its path and not through disk.image(), so it is reopened before the
    // engine reads it.
    disk.reopen();
}

ToolView askNtfs(ScratchImage &disk)
{
    std::string info;
    // ntfsinfo gets a copy of the partition alone. Its status is saved in s before the copy is
    // removed; otherwise the shell would return the status of rm and hide a failure.
    EXPECT_EQ(ScratchImage::sh("cd \"$TMPDIR\" && dd if='" + disk.path() + "' of=q.img bs=1M skip=1 count=32 "
                               "status=none && ntfsinfo -m q.img; s=$?; rm q.img; exit $s", &info),
              0) << info;
    const uint64_t freeClusters = std::stoull(field(info, "Free Clusters:"));
    const uint64_t clusterSize = std::stoull(field(info, "Cluster Size:"));
    return {freeClusters * clusterSize / 512, field(info, "Volume Name:")};
}

struct ToolCountCase {
    const char *name;
    void (*build)(ScratchImage &); // a 32 MiB volume at kStart holding some files
    ToolView (*ask)(ScratchImage &);
};

class ProbeAgreesWithTools : public ::testing::TestWithParam<ToolCountCase> {};

TEST_P(ProbeAgreesWithTools, OnFreeSpaceAndLabel)
{
    const ToolCountCase &c = GetParam();
    ScratchImage disk(kStart + 64 * MiB);
    c.build(disk);
    // An ASSERT inside a build function returns from that function alone, so the test has to look
    // for the failure itself before asking tools about a half-built volume.
    if (::testing::Test::HasFatalFailure())
        return;
    const ToolView tools = c.ask(disk);
    FileSystemInfo info;
    ASSERT_EQ(probeFileSystem(disk.image(), kStart, 32 * MiB, info), 0);
    ASSERT_NE(info.systemId, 0u);
    // At least 2 MiB, or 4096 sectors, must be in use. Without this, the free counts could agree
    // on a volume whose files were never written.
    EXPECT_LT(tools.freeSectors, info.sizeSectors - 2 * MiB / 512) << "the fixture's files take no room";
    EXPECT_EQ(info.freeSectors, tools.freeSectors);
    EXPECT_EQ(utf8(info.label), tools.label);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ProbeAgreesWithTools,
                         ::testing::Values(ToolCountCase{"fat16_and_fsck_fat", buildFat, askFat},
                                           ToolCountCase{"ext_and_dumpe2fs", buildExt, askExt},
                                           ToolCountCase{"ntfs_from_mkfs_ntfs_and_ntfsinfo", buildNtfs, askNtfs}),
                         [](const ::testing::TestParamInfo<ToolCountCase> &i) { return std::string(i.param.name); });

struct CheckCase {
    const char *name;
    uint32_t fsType;
    // Damages the volume at kStart; null leaves it clean.
    void (*damage)(ScratchImage &);
    // 0 for a volume the checker finds clean, 1 for one in which it finds errors.
    int expected;
};

void damageFatCopies(ScratchImage &disk)
{
    // Make the second FAT disagree with the first.
    uint8_t boot[512];
    ASSERT_EQ(disk.image().read(kStart, boot, 512), 0);
    // Both fields are 16-bit little-endian: reserved sectors at 0x0E and sectors per FAT at 0x16.
    // The second table starts right after the first, so with 4 reserved sectors and 64 per table
    // it begins at sector 68.
    const uint16_t reserved = uint16_t(boot[0x0E] | boot[0x0F] << 8), fatSize = uint16_t(boot[0x16] | boot[0x17] << 8);
    const uint8_t junk[8] = {0x07, 0, 0x09, 0, 0x42, 0, 0x42, 0};
    // The 8 bytes skipped are entries 0 to 3, two bytes each on FAT16, so the junk replaces
    // entries 4 to 7 of the second copy and leaves the first untouched.
    ASSERT_EQ(disk.image().write(kStart + (reserved + fatSize) * 512ull + 8, junk, sizeof junk), 0);
}

void damageExtRoot(ScratchImage &disk)
{
    // Inode 2 is the root directory on ext, and clri zeroes it, so the checker is left with a
    // volume that has no usable root.
    ASSERT_EQ(ScratchImage::sh("debugfs -w -R 'clri <2>' '" + disk.path() + "?offset="
                               + std::to_string(kStart) + "'"),
              0);
}

void damageNtfsMirror(ScratchImage &disk)
{
    uint8_t boot[512];
    ASSERT_EQ(disk.image().read(kStart, boot, 512), 0);
    uint64_t mirror;
    std::memcpy(&mirror, boot + 0x38, 8);
    const uint8_t junk[4] = {'J', 'U', 'N', 'K'};
    // The field at 0x38 is the cluster where the mirror of the first MFT records starts, and 0x0D
    // holds sectors per cluster. For cluster 2 and 8 sectors, the junk lands 2 * 8 * 512 + 0x100 =
    // 8448 bytes into the volume, inside the first mirrored record, while the main MFT stays
    // intact.
    ASSERT_EQ(disk.image().write(kStart + mirror * boot[0x0D] * 512 + 0x100, junk, 4), 0);
}

class CheckFileSystem : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckFileSystem, ReportsTheCheckersVerdictAndLines)
{
    const CheckCase &c = GetParam();
    ScratchImage disk(kStart + 64 * MiB);
    ASSERT_EQ(makeFileSystem(disk.image(), kStart, 32 * MiB, c.fsType, 0, u"", 2048), 0);
    if (c.damage)
        c.damage(disk);
    // A damage function may have changed the image through an outside tool, so it is reopened
    // before it is hashed and checked.
    disk.reopen();
    // Hashed after the damage, so that the comparison at the end covers the check alone. A checker
    // that repaired the volume would change the hash.
    const std::string before = disk.sha256(0, disk.image().size());
    std::vector<std::string> lines;
    uint64_t lastDone = 0, lastTotal = 0;
    EXPECT_EQ(checkFileSystem(disk.image(), kStart, 32 * MiB, [&](const std::string &l) { lines.push_back(l); },
                              [&](uint64_t d, uint64_t t) { lastDone = d; lastTotal = t; return true; }),
              c.expected);
    EXPECT_FALSE(lines.empty());
    // The final progress report has to be a complete one, with done equal to total, on damaged
    // volumes as well as clean ones.
    EXPECT_EQ(lastDone, lastTotal);
    EXPECT_EQ(disk.sha256(0, disk.image().size()), before) << "a read-only check wrote";
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, CheckFileSystem,
    ::testing::Values(CheckCase{"fat_clean", FST_FAT16, nullptr, 0},
                      CheckCase{"fat_copies_differ", FST_FAT16, damageFatCopies, 1},
                      CheckCase{"ntfs_clean", FST_NTFS, nullptr, 0},
                      CheckCase{"ntfs_mirror_differs", FST_NTFS, damageNtfsMirror, 1},
                      CheckCase{"ext_clean", FST_Linux, nullptr, 0},
                      CheckCase{"ext_root_inode_cleared", FST_Linux, damageExtRoot, 1}),
    [](const ::testing::TestParamInfo<CheckCase> &i) { return std::string(i.param.name); });

// Where this machine lets the engine make a loop device, the checker reads the partition
// through one: no copy is taken (a TMPDIR that does not exist would make a copy fail), and the
// device is gone afterwards.
TEST(FileSystemJobs, CheckReadsThePartitionInPlaceThroughALoopDevice)
{
    if (::access("/dev/loop-control", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no loop devices here: checks take a copy";
    ScratchImage disk(kStart + 64 * MiB);
    ASSERT_EQ(makeFileSystem(disk.image(), kStart, 40 * MiB, FST_Linux, 0, u"", 0), 0);
    // The value is copied into a string because the pointer getenv returns may no longer hold it
    // once setenv has run.
    const std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", "/nonexistent/velnar", 1);
    std::vector<std::string> lines;
    // The result is kept and TMPDIR put back before anything is expected of it, so the shell
    // command further down runs with the usual directory.
    const int rc = checkFileSystem(disk.image(), kStart, 40 * MiB, [&](const std::string &l) { lines.push_back(l); },
                                   Progress());
    ::setenv("TMPDIR", tmp.c_str(), 1);
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(lines.empty());
    std::string attached;
    // losetup -j lists the loop devices backed by this image; no output means that the engine
    // detached its own.
    ScratchImage::sh("losetup -j '" + disk.path() + "'", &attached);
    EXPECT_EQ(attached, "");
}

TEST(FileSystemJobs, CheckSeesAVolumeLargerThanItsPartitionAndRefusesNothingThere)
{
    ScratchImage disk(kStart + 64 * MiB);
    ASSERT_EQ(makeFileSystem(disk.image(), kStart, 48 * MiB, FST_FAT16, 0, u"", 2048), 0);
    // The boot sector describes 48 MiB but the partition is given as 24 MiB, and that counts as an
    // error found, hence 1 and not a refusal.
    EXPECT_EQ(checkFileSystem(disk.image(), kStart, 24 * MiB, LineSink(), Progress()), 1);
    // Nothing was ever written from 48 MiB onwards, so there is no file system to check and the
    // call returns an error code instead of a verdict.
    EXPECT_EQ(checkFileSystem(disk.image(), kStart + 48 * MiB, 8 * MiB, LineSink(), Progress()), VE_INVALID_FILESYSTEM);
}

TEST(FileSystemJobs, LabelChangesWhatBlkidShowsAndRefusesWhatTheVolumeCannotHold)
{
    struct Row {
        uint32_t fsType;
        std::u16string label;
        std::string shown;
    } rows[] = {{FST_FAT32, u"new name", "NEW NAME"}, {FST_NTFS, u"Neuer Name", "Neuer Name"}, {FST_Linux, u"root", "root"},
                // A label that looks like an option is still a label.
                {FST_FAT32, u"-r", "-R"}, {FST_Linux, u"-x", "-x"}, {FST_NTFS, u"-x", "-x"},
                // Removing one.
                {FST_FAT32, u"", ""}, {FST_NTFS, u"", ""}};
    // Each row gets a fresh image with the label OLD, so a label that fails to change, or to go
    // away, is noticed.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shown);
        ScratchImage disk(kStart + 64 * MiB);
        // One sector per cluster is what lets FAT32 fit: 40 MiB is 81920 sectors, which leaves
        // room for more than 65525 clusters at that size but not at two sectors each.
        ASSERT_EQ(makeFileSystem(disk.image(), kStart, 40 * MiB, row.fsType, 1, u"OLD", 2048), 0);
        ASSERT_EQ(setFileSystemLabel(disk.image(), kStart, 40 * MiB, row.label), 0);
        EXPECT_EQ(disk.blkid(kStart, "LABEL"), row.shown);
        EXPECT_EQ(disk.fsck(kStart, 40 * MiB), 0);
    }
    ScratchImage disk(kStart + 64 * MiB);
    ASSERT_EQ(makeFileSystem(disk.image(), kStart, 40 * MiB, FST_FAT32, 1, u"OLD", 2048), 0);
    const std::string before = disk.sha256(0, disk.image().size());
    // The label has 13 characters where FAT holds 11. It must be refused before anything is
    // written, which the unchanged hash shows.
    EXPECT_EQ(setFileSystemLabel(disk.image(), kStart, 40 * MiB, u"much too long"), VE_EINVAL);
    EXPECT_EQ(disk.sha256(0, disk.image().size()), before);
}

TEST(FileSystemJobs, HiddenSectorsPatchBootSectorAndItsCopies)
{
    // FAT32 keeps its copy in sector 6 and NTFS in the last sector of the volume. FAT16 has none,
    // which 0 stands for.
    struct Row {
        uint32_t fsType;
        uint64_t copyOffset; // where the copy of the boot sector lies, from the volume's start
    } rows[] = {{FST_FAT32, 6 * 512}, {FST_NTFS, 40 * MiB - 512}, {FST_FAT16, 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.fsType);
        ScratchImage disk(kStart + 64 * MiB);
        // The volume is made with 63, so finding 2048 afterwards proves the patch and not the
        // formatter.
        ASSERT_EQ(makeFileSystem(disk.image(), kStart, 40 * MiB, row.fsType, 0, u"", 63), 0);
        ASSERT_EQ(setHiddenSectors(disk.image(), kStart, 2048), 0);
        EXPECT_EQ(hiddenField(disk, kStart), 2048u);
        if (row.copyOffset)
            EXPECT_EQ(hiddenField(disk, kStart + row.copyOffset), 2048u);
        EXPECT_EQ(disk.fsck(kStart, 40 * MiB), 0);
        // The field is 32 bits wide, so 1 << 32 is the first value that does not fit. It must be
        // refused with the old count left in place; cut to 32 bits it would become 0.
        EXPECT_EQ(setHiddenSectors(disk.image(), kStart, 1ull << 32), VE_ERANGE);
        EXPECT_EQ(hiddenField(disk, kStart), 2048u);
    }
}

struct ResizeCase {
    const char *name;
    uint32_t fsType;
    uint64_t made;    // length the volume was made with
    uint64_t resized; // length asked for
};

class ResizeFileSystem : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeFileSystem, ResultFitsThePartitionAndPassesItsChecker)
{
    const ResizeCase &c = GetParam();
    ScratchImage disk(kStart + 96 * MiB);
    ASSERT_EQ(makeFileSystem(disk.image(), kStart, c.made, c.fsType, 0, u"keep", 2048), 0);
    // The guard lies beyond the larger of the two lengths, because a growing volume may rightly
    // write up to its new end. It is filled after formatting and before the resize.
    disk.fill(kStart + std::max(c.made, c.resized), MiB, 0x5A);
    const std::string after = disk.sha256(kStart + std::max(c.made, c.resized), MiB);

    ASSERT_EQ(resizeFileSystem(disk.image(), kStart, c.made, c.resized, Progress()), 0);

    FileSystemInfo info;
    ASSERT_EQ(probeFileSystem(disk.image(), kStart, c.resized, info), 0);
    EXPECT_LE(info.sizeSectors * 512, c.resized);
    // The resizer may round down, but by less than 4 MiB, so a grow that did nothing cannot pass.
    EXPECT_GT(info.sizeSectors * 512, c.resized - 4 * MiB);
    EXPECT_EQ(utf8(info.label), "keep");
    std::string report;
    EXPECT_EQ(disk.fsck(kStart, c.resized, &report), 0) << report;
    EXPECT_EQ(disk.sha256(kStart + std::max(c.made, c.resized), MiB), after);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ResizeFileSystem,
                         ::testing::Values(ResizeCase{"ext_shrink", FST_Linux, 64 * MiB, 40 * MiB},
                                           ResizeCase{"ext_grow", FST_Linux, 40 * MiB, 64 * MiB},
                                           ResizeCase{"ntfs_shrink", FST_NTFS, 64 * MiB, 40 * MiB},
                                           ResizeCase{"ntfs_grow", FST_NTFS, 40 * MiB, 64 * MiB}),
                         [](const ::testing::TestParamInfo<ResizeCase> &i) { return std::string(i.param.name); });

// The shrink limit is what the resizers accept: NTFS's is read in place from its cluster
// bitmap, ext's asked of resize2fs on the partition where it lies.
TEST(FileSystemJobs, MinimumIsWhatTheResizersAccept)
{
    // resize2fs -P prints its minimum in blocks, so the script multiplies it by the block size
    // from dumpe2fs: 6000 blocks of 4096 bytes give 24576000.
    const char *askExt = "b=$(dumpe2fs -h \"$p\" 2>/dev/null | sed -n 's/^Block size: *//p'); "
                         "echo $(( $(resize2fs -P \"$p\" 2>/dev/null | sed -n 's/.*filesystem: //p') * b ))";
    struct Row {
        const char *name;
        uint64_t bytes;   // of the volume, holding 20 MiB
        const char *make; // makes $p holding $TMPDIR/data/fill.bin
        const char *ask;  // prints the resizer's minimum in bytes for $p
    } rows[] = {
        {"ext4", 64 * MiB, "mkfs.ext4 -q -F -d \"$TMPDIR/data\" \"$p\"", askExt},
        {"ext4_several_groups", 320 * MiB, "mkfs.ext4 -q -F -d \"$TMPDIR/data\" \"$p\"", askExt},
        {"ext2", 64 * MiB, "mkfs.ext2 -q -F -d \"$TMPDIR/data\" \"$p\"", askExt},
        {"ntfs", 64 * MiB, "mkntfs -F -Q -q \"$p\" && ntfscp -f \"$p\" \"$TMPDIR/data/fill.bin\" /fill.bin",
         "ntfsresize --info -f -P \"$p\" | sed -n 's/You might resize at \\([0-9]*\\) bytes.*/\\1/p'"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ScratchImage disk(kStart + row.bytes);
        std::string out;
        // The volume is built and measured as a separate file, then copied to kStart. The tool's
        // answer goes to a file of its own so that other output can't mix with the number, and set
        // -e ends the script at the first failing command.
        const std::string setup = "set -e; mkdir -p \"$TMPDIR/data\"; head -c 20971520 /dev/urandom > \"$TMPDIR/data/fill.bin\"; "
                                  "p=\"$TMPDIR/part.fs\"; rm -f \"$p\"; truncate -s " + std::to_string(row.bytes) + " \"$p\"; ("
                                  + std::string(row.make) + ") >/dev/null 2>&1; (" + row.ask + ") > \"$TMPDIR/asked\"; "
                                  "dd if=\"$p\" of='" + disk.path() + "' bs=1M seek=1 conv=notrunc,sparse status=none; "
                                  "rm -rf \"$p\" \"$TMPDIR/data\"";
        ASSERT_EQ(ScratchImage::sh(setup, &out), 0) << out;
        ASSERT_EQ(ScratchImage::sh("cat \"$TMPDIR/asked\"", &out), 0);
        // Requires a leading digit, since stoull would throw on an empty or textual answer and the
        // tool's message would be lost.
        ASSERT_FALSE(out.empty() || out[0] < '0' || out[0] > '9') << out;
        disk.reopen();
        const uint64_t theirs = std::stoull(out);
        // The engine's minimum is expected as whole sectors, rounded up so it never falls below
        // the tool's: 1000001 bytes become 1954 sectors, or 1000448 bytes.
        EXPECT_EQ(minimumFileSystemLength(disk.image(), kStart, row.bytes), (theirs + 511) / 512 * 512);
    }
}

TEST(FileSystemJobs, ShrinkStopsAtTheMinimumItOffers)
{
    for (uint32_t fsType : {FST_Linux, FST_NTFS}) {
        SCOPED_TRACE(fsType);
        ScratchImage disk(kStart + 64 * MiB);
        ASSERT_EQ(makeFileSystem(disk.image(), kStart, 64 * MiB, fsType, 0, u"", 2048), 0);
        const uint64_t minimum = minimumFileSystemLength(disk.image(), kStart, 64 * MiB);
        ASSERT_GT(minimum, 0u);
        ASSERT_LT(minimum, 64 * MiB);
        // Aligned down to a sector and then 64 KiB lower, so the length is refused for being too
        // small and not for being uneven. A minimum of 10485760 gives 10419712.
        const uint64_t justBelow = (minimum - 1) / 512 * 512 - 64 * 1024;
        const std::string before = disk.sha256(0, disk.image().size());
        EXPECT_EQ(resizeFileSystem(disk.image(), kStart, 64 * MiB, justBelow, Progress()), VE_INVALID_PARTITION_LENGTH);
        EXPECT_EQ(disk.sha256(0, disk.image().size()), before);
        // Rounded up to a whole MiB, as a partition would be; since the minimum is below 64 MiB,
        // the result can't exceed the volume's present length.
        const uint64_t atMinimum = (minimum + MiB - 1) / MiB * MiB;
        ASSERT_EQ(resizeFileSystem(disk.image(), kStart, 64 * MiB, atMinimum, Progress()), 0);
        EXPECT_EQ(disk.fsck(kStart, atMinimum), 0);
    }
    ScratchImage disk(kStart + 64 * MiB);
    EXPECT_EQ(minimumFileSystemLength(disk.image(), kStart, 64 * MiB), 0u) << "nothing to keep in an empty partition";
    // Without a file system there is no upper limit, and UINT64_MAX says so.
    EXPECT_EQ(maximumFileSystemLength(disk.image(), kStart, 64 * MiB), UINT64_MAX);
}

// FAT is grown only as far as its allocation tables already reach, and never shrunk.
TEST(FileSystemJobs, FatGrowsWithinItsTablesKeepingFilesAndIsNeverShrunk)
{
    ScratchImage disk(kStart + 96 * MiB);
    ASSERT_EQ(makeFileSystem(disk.image(), kStart, 60 * MiB, FST_FAT16, 4, u"", 2048), 0);
    const std::string sum = disk.putFile(kStart, "keep.bin", 5 * MiB + 3, 7);

    // What mtools reads from the boot sector: how far the tables reach.
    std::string minfo;
    ASSERT_EQ(ScratchImage::sh("minfo -i " + disk.mtoolsTarget(kStart), &minfo), 0);
    // Within this test the name stands for a lambda that returns the number after the key in
    // minfo's output, in place of the text-returning function above.
    auto field = [&](const std::string &key) { return std::stoull(minfo.substr(minfo.find(key) + key.size())); };
    const uint64_t fatSectors = field("sectors per fat: "), reserved = field("reserved (boot) sectors: ");
    // A root directory slot is 32 bytes, so 512 slots take 32 sectors.
    const uint64_t rootSectors = field("max available root directory slots: ") * 32 / 512;
    const uint64_t dataStart = reserved + 2 * fatSectors + rootSectors;
    // A FAT16 entry is two bytes and the first two entries stand for no cluster. A table of 128
    // sectors therefore describes 128 * 512 / 2 - 2 = 32766 clusters.
    const uint64_t tableClusters = fatSectors * 512 / 2 - 2;
    const uint64_t reach = (dataStart + tableClusters * 4) * 512;
    // If the tables ended at the present size there would be nothing to grow into, and the rest of
    // the test would prove nothing.
    ASSERT_GT(reach, 60 * MiB) << "the formatter left no room in its tables";
    EXPECT_EQ(maximumFileSystemLength(disk.image(), kStart, 60 * MiB), reach);

    const std::string before = disk.sha256(0, disk.image().size());
    EXPECT_EQ(resizeFileSystem(disk.image(), kStart, 60 * MiB, 40 * MiB, Progress()), VE_INVALID_PARTITION_LENGTH);
    // Four sectors are one cluster here, so this asks for exactly one cluster more than the tables
    // can describe.
    EXPECT_EQ(resizeFileSystem(disk.image(), kStart, 60 * MiB, reach + 4 * 512, Progress()), VE_INVALID_PARTITION_LENGTH);
    EXPECT_EQ(disk.sha256(0, disk.image().size()), before);
    // As FAT is never shrunk, its minimum is the size it has now, taken from the 32-bit sector
    // count because 60 MiB is 122880 sectors, too many for the 16-bit one.
    EXPECT_EQ(minimumFileSystemLength(disk.image(), kStart, 60 * MiB), field("big size: ") * 512);

    ASSERT_EQ(resizeFileSystem(disk.image(), kStart, 60 * MiB, reach, Progress()), 0);
    std::string report;
    EXPECT_EQ(disk.fsck(kStart, reach, &report), 0) << report;
    // putFile's return value is compared with what getFile gives after the grow, so moved or lost
    // clusters would show.
    EXPECT_EQ(disk.getFile(kStart, "keep.bin"), sum);
    FileSystemInfo info;
    ASSERT_EQ(probeFileSystem(disk.image(), kStart, reach, info), 0);
    EXPECT_EQ(info.sizeSectors * 512, reach);
}

TEST(FileSystemJobs, ConvertTurnsAnEmptyFatIntoNtfsAndRefusesAnythingElse)
{
    ScratchImage empty(kStart + 64 * MiB);
    ASSERT_EQ(makeFileSystem(empty.image(), kStart, 48 * MiB, FST_FAT32, 1, u"MOVING", 2048), 0);
    // No label is passed: the new NTFS volume has to take it over from the FAT one, which the
    // blkid check confirms.
    ASSERT_EQ(convertToNtfs(empty.image(), kStart, 48 * MiB, Progress()), 0);
    EXPECT_EQ(empty.blkid(kStart), "ntfs");
    EXPECT_EQ(empty.blkid(kStart, "LABEL"), "MOVING");
    EXPECT_EQ(empty.fsck(kStart, 48 * MiB), 0);

    // The volume is NTFS by now, so a second conversion is refused because its source is no longer
    // FAT.
    EXPECT_EQ(convertToNtfs(empty.image(), kStart, 48 * MiB, Progress()), VE_INVALID_FILESYSTEM);
}

} // namespace
