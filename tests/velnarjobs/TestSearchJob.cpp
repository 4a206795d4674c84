// Finding lost volumes: where they start, what they are and how large, compared with where the
// system's formatters put them.
#include "CountingImage.h"
#include "EngineInterface.h"
#include "Jobs.h"
#include "ProcessReads.h"
#include "ScratchImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace velnar;
using namespace velnar::jobs;

namespace {

constexpr uint64_t MiB = 1 << 20;

struct Volume {
    uint64_t start; // sector
    uint32_t systemId;
    uint64_t sectors;
    bool quick;     // a quick search finds it too
};

// Volumes at the kinds of places a search must look:
//   a track start (63), a MiB boundary, right after another volume's end, a cylinder boundary,
//   and two that are none of these: only the complete search, which reads every sector, finds
//   those.
class SearchRegion : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string img = "'" + disk.path() + "'";
        fat(63, 32 * 1024, "16");
        fat(204800, 40 * 1024 + 3, "32");
        const uint64_t follower = 204800 + bigSize(204800);
        fat(follower, 16 * 1024, "16");
        // mkntfs works on whole files: make it apart and put it in place.
        ASSERT_EQ(ScratchImage::sh("cd \"$TMPDIR\" && truncate -s 24M n.img && mkntfs -F -f -q -p 337365 n.img"
                                   " && dd if=n.img of=" + img + " bs=1M oflag=seek_bytes seek="
                                   + std::to_string(uint64_t(337365) * 512) + " conv=notrunc,sparse status=none && rm n.img"),
                  0);
        ASSERT_EQ(ScratchImage::sh("mke2fs -q -F -t ext4 -E offset=" + std::to_string(450565 * 512) + " " + img + " 16384"), 0);
        fat(500001, 16 * 1024, "16");
        disk.reopen();
        expected = {{63, PSI_FAT16, bigSize(63), true},
                    {204800, PSI_FAT32, bigSize(204800), true},
                    {follower, PSI_FAT16, bigSize(follower), true},
                    {337365, PSI_NTFS, 24 * MiB / 512, true},
                    {450565, PSI_Linux, 16 * MiB / 512, false},
                    {500001, PSI_FAT16, bigSize(500001), false}};
        ASSERT_NE(follower % 63, 0u);
        ASSERT_NE(follower % 2048, 0u);
    }

    void fat(uint64_t sector, uint64_t kib, const char *bits)
    {
        std::string out;
        ASSERT_EQ(ScratchImage::sh("mkfs.fat -F " + std::string(bits) + " -s 1 --offset=" + std::to_string(sector) + " '"
                                       + disk.path() + "' " + std::to_string(kib),
                                   &out),
                  0)
            << out;
    }
    uint64_t bigSize(uint64_t sector)
    {
        std::string minfo;
        EXPECT_EQ(ScratchImage::sh("minfo -i " + disk.mtoolsTarget(sector * 512), &minfo), 0);
        const uint64_t small = std::stoull(minfo.substr(minfo.find("small size: ") + 12));
        return small ? small : std::stoull(minfo.substr(minfo.find("big size: ") + 10));
    }

    std::map<uint64_t, FoundFileSystem> search(uint64_t start, uint64_t length, SearchMode mode, int *rc = nullptr)
    {
        std::map<uint64_t, FoundFileSystem> finds;
        uint64_t lastDone = 0, lastTotal = 0;
        const int result = searchRegion(disk.image(), start, length, mode, 63, 255,
                                        [&](const FoundFileSystem &f) { finds.emplace(f.startSector, f); },
                                        [&](uint64_t d, uint64_t t) { lastDone = d; lastTotal = t; return true; });
        if (rc)
            *rc = result;
        else
            EXPECT_EQ(result, 0);
        EXPECT_EQ(lastDone, lastTotal);
        EXPECT_EQ(lastTotal, length * 512);
        return finds;
    }

    ScratchImage disk{300 * MiB};
    std::vector<Volume> expected;
};

TEST_F(SearchRegion, CompleteFindsEveryVolumeWhereItStartsAndNothingElse)
{
    const auto finds = search(0, disk.image().size() / 512, SearchMode::Complete);
    ASSERT_EQ(finds.size(), expected.size());
    for (const Volume &v : expected) {
        SCOPED_TRACE(v.start);
        ASSERT_EQ(finds.count(v.start), 1u);
        const FileSystemInfo &info = finds.at(v.start).info;
        EXPECT_EQ(info.systemId, v.systemId);
        // NTFS counts the backup boot sector after the volume as its own.
        EXPECT_EQ(info.sizeSectors, v.sectors);
    }
}

TEST_F(SearchRegion, QuickFindsVolumesWherePartitionsStart)
{
    const auto finds = search(0, disk.image().size() / 512, SearchMode::Quick);
    size_t quick = 0;
    for (const Volume &v : expected) {
        SCOPED_TRACE(v.start);
        EXPECT_EQ(finds.count(v.start), v.quick ? 1u : 0u);
        quick += v.quick;
    }
    EXPECT_EQ(finds.size(), quick);
}

TEST_F(SearchRegion, CopiesOfBootSectorsAndSuperblocksAreNoVolumes)
{
    // Inside the FAT32 (backup boot sector at +6), the NTFS (backup in its last sector) and the
    // ext4 (backup superblocks), past each primary.
    for (const Volume &v : {expected[1], expected[3], expected[4]}) {
        SCOPED_TRACE(v.start);
        EXPECT_TRUE(search(v.start + 1, v.sectors - 1, SearchMode::Complete).empty());
    }
}

TEST_F(SearchRegion, StopsWhenCancelledAndRefusesARegionBeyondTheDisk)
{
    int calls = 0;
    EXPECT_EQ(searchRegion(disk.image(), 0, disk.image().size() / 512, SearchMode::Complete, 63, 255, nullptr,
                           [&](uint64_t, uint64_t) { return ++calls < 2; }),
              VE_CANCELLED);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(searchRegion(disk.image(), 10, disk.image().size() / 512, SearchMode::Quick, 63, 255, nullptr, Progress()),
              VE_EINVAL);
}

TEST(SearchJob, SparseDiskIsSearchedByItsData)
{
    ScratchImage disk(64 * 1024 * MiB);
    const uint64_t at = 60 * 1024 * MiB / 512 + 17;
    ASSERT_EQ(makeFileSystem(disk.image(), at * 512, 64 * MiB, FST_FAT32, 1, u"FAR", at), 0);

    CountingImage image;
    ASSERT_EQ(image.open(disk.path(), false), 0);
    std::vector<FoundFileSystem> finds;
    ASSERT_EQ(searchRegion(image, 0, image.size() / 512, SearchMode::Complete, 63, 255,
                           [&](const FoundFileSystem &f) { finds.push_back(f); }, Progress()),
              0);
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_EQ(finds[0].startSector, at);
    EXPECT_EQ(finds[0].info.label, u"FAR");
    EXPECT_LT(image.bytesRead, 64 * MiB);
}

void placeVolume(ScratchImage &disk, const std::string &kind, uint64_t start, uint64_t sectors);

// A quick search reads a few sectors where partitions start, not the disk. It reads the same
// sectors whatever the space between volumes holds, so the gaps of this image stay holes.
TEST(SearchJob, QuickReadsAHundredthOfTheDiskAndFindsWhatStartsWherePartitionsDo)
{
    ScratchImage disk(4096 * MiB);
    constexpr uint64_t kCylinder = 63 * 255;
    // At the first MiB, at a cylinder boundary, and a head after cylinder boundaries (logicals
    // after their EBRs), the last near the disk's end.
    const std::vector<std::pair<uint64_t, const char *>> volumes = {{2048, "fat32"},
                                                                    {kCylinder * 100, "ntfs"},
                                                                    {kCylinder * 200 + 63, "ext4-1k"},
                                                                    {kCylinder * 500 + 63, "fat32"}};
    for (const auto &v : volumes)
        placeVolume(disk, v.second, v.first, 160 * MiB / 512);

    std::vector<uint64_t> starts;
    const uint64_t before = bytesReadByProcess();
    ASSERT_EQ(searchRegion(disk.image(), 0, disk.image().size() / 512, SearchMode::Quick, 63, 255,
                           [&](const FoundFileSystem &f) { starts.push_back(f.startSector); }, Progress()),
              0);
    const uint64_t read = bytesReadByProcess() - before;
    EXPECT_LE(read, disk.image().size() / 100);
    std::vector<uint64_t> expected;
    for (const auto &v : volumes)
        expected.push_back(v.first);
    EXPECT_EQ(starts, expected);
}

// ---- volumes that are not whole where they stand -------------------------------------------------

// Makes a file system of kind ("ntfs", "fat32", "ext4", "ext4-1k") with a few files in a file of
// its own and puts it at sector start of the disk. "ext4" has one block group and so no backup
// superblock; "ext4-1k" has several.
void placeVolume(ScratchImage &disk, const std::string &kind, uint64_t start, uint64_t sectors)
{
    const std::string part = disk.path() + ".vol", files = disk.path() + ".files";
    std::string make = "rm -rf '" + files + "' && mkdir -p '" + files + "' && for i in 1 2 3 4; do head -c $((i * 700000)) "
                       "/dev/urandom > '" + files + "'/F$i.BIN; done && rm -f '" + part + "' && truncate -s "
                       + std::to_string(sectors * 512) + " '" + part + "' && ";
    if (kind == "ntfs")
        make += "mkntfs -F -Q -q -p " + std::to_string(start) + " '" + part + "' && for f in '" + files
                + "'/*; do ntfscp -q '" + part + "' \"$f\" \"/$(basename \"$f\")\" || exit 1; done";
    else if (kind == "fat32")
        make += "mkfs.fat -F 32 -s 1 -h " + std::to_string(start) + " '" + part + "' >/dev/null && mcopy -i '" + part
                + "' '" + files + "'/* ::/";
    else
        make += "mke2fs -q -F -t ext4 " + std::string(kind == "ext4-1k" ? "-b 1024 " : "-b 4096 ") + "-d '" + files + "' '" + part + "'";
    make += " && dd if='" + part + "' of='" + disk.path() + "' bs=1M oflag=seek_bytes seek=" + std::to_string(start * 512)
            + " conv=notrunc,sparse status=none && rm -rf '" + part + "' '" + files + "'";
    std::string out;
    ASSERT_EQ(ScratchImage::sh(make, &out), 0) << out;
    disk.reopen();
}

std::vector<FoundFileSystem> searchAll(ScratchImage &disk, SearchMode mode)
{
    std::vector<FoundFileSystem> finds;
    EXPECT_EQ(searchRegion(disk.image(), 0, disk.image().size() / 512, mode, 63, 255,
                           [&](const FoundFileSystem &f) { finds.push_back(f); }, Progress()),
              0);
    return finds;
}

struct MoveCase {
    const char *name;
    const char *kind;
    int64_t shiftMiB; // how far the volume moved: right when positive
};

class MovedVolume : public ::testing::TestWithParam<MoveCase> {};

// A move over the volume's own range leaves the start of the old copy behind (moving right) or
// its end (moving left). Only the volume where it now stands is a find: the old copy's start
// must neither be offered nor make the search pass over the volume it was moved to.
TEST_P(MovedVolume, OnlyTheVolumeWhereItNowStandsIsFound)
{
    const MoveCase &c = GetParam();
    constexpr uint64_t kLength = 64 * MiB / 512, kFrom = 96 * MiB / 512;
    const uint64_t to = uint64_t(int64_t(kFrom) + c.shiftMiB * int64_t(MiB / 512));
    ScratchImage disk(256 * MiB);
    placeVolume(disk, c.kind, kFrom, kLength);
    ASSERT_EQ(copyBlocks(disk.image(), kFrom * 512, disk.image(), to * 512, kLength * 512, Progress()), 0);

    for (SearchMode mode : {SearchMode::Quick, SearchMode::Complete}) {
        SCOPED_TRACE(mode == SearchMode::Quick ? "quick" : "complete");
        const std::vector<FoundFileSystem> finds = searchAll(disk, mode);
        ASSERT_EQ(finds.size(), 1u) << "first find at " << (finds.empty() ? 0 : finds[0].startSector);
        EXPECT_EQ(finds[0].startSector, to);
        EXPECT_EQ(finds[0].info.sizeSectors, kLength);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovedVolume,
    ::testing::Values(MoveCase{"ntfs_right_over_its_mirror", "ntfs", 16}, MoveCase{"ntfs_right_past_its_mirror", "ntfs", 48},
                      MoveCase{"ntfs_left", "ntfs", -16}, MoveCase{"fat32_right", "fat32", 16},
                      MoveCase{"fat32_left", "fat32", -40}, MoveCase{"ext4_right", "ext4", 24},
                      MoveCase{"ext4_with_backups_right", "ext4-1k", 40}, MoveCase{"ext4_left", "ext4", -24}),
    [](const ::testing::TestParamInfo<MoveCase> &info) { return std::string(info.param.name); });

struct DamageCase {
    const char *name;
    const char *kind;
    // Spoils the volume at sector start, through the disk's own bytes.
    std::function<void(ScratchImage &, uint64_t start)> damage;
};

class DamagedVolume : public ::testing::TestWithParam<DamageCase> {};

uint64_t readLe(ScratchImage &disk, uint64_t offset, int bytes)
{
    uint8_t b[8] = {};
    EXPECT_EQ(disk.image().read(offset, b, uint64_t(bytes)), 0);
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b[i];
    return v;
}

void poke(ScratchImage &disk, uint64_t offset, const std::vector<uint8_t> &bytes)
{
    ASSERT_EQ(disk.image().write(offset, bytes.data(), bytes.size()), 0);
}

// Where the first FAT and the root folder of the FAT32 at start lie, in bytes.
uint64_t fat32Table(ScratchImage &disk, uint64_t start, int copy)
{
    const uint64_t at = start * 512;
    return at + (readLe(disk, at + 0x0E, 2) + uint64_t(copy) * readLe(disk, at + 0x24, 4)) * 512;
}

uint64_t fat32Root(ScratchImage &disk, uint64_t start)
{
    const uint64_t at = start * 512;
    const uint64_t data = readLe(disk, at + 0x0E, 2) + readLe(disk, at + 0x10, 1) * readLe(disk, at + 0x24, 4);
    return at + (data + (readLe(disk, at + 0x2C, 4) - 2) * readLe(disk, at + 0x0D, 1)) * 512;
}

// A damaged volume is no find, and the range it claims is searched all the same: a whole volume
// lying inside it (where its damage is not) is found.
TEST_P(DamagedVolume, IsNotFoundAndHidesNothingInsideIt)
{
    const DamageCase &c = GetParam();
    constexpr uint64_t kStart = 2048, kLength = 64 * MiB / 512, kInside = kStart + 44 * MiB / 512;
    ScratchImage disk(128 * MiB);
    placeVolume(disk, c.kind, kStart, kLength);
    {
        SCOPED_TRACE("whole, before the damage");
        const std::vector<FoundFileSystem> finds = searchAll(disk, SearchMode::Quick);
        ASSERT_EQ(finds.size(), 1u);
        EXPECT_EQ(finds[0].startSector, kStart);
    }
    ASSERT_EQ(makeFileSystem(disk.image(), kInside * 512, 8 * MiB, FST_FAT16, 1, u"INSIDE", kInside), 0);
    c.damage(disk, kStart);
    for (SearchMode mode : {SearchMode::Quick, SearchMode::Complete}) {
        SCOPED_TRACE(mode == SearchMode::Quick ? "quick" : "complete");
        const std::vector<FoundFileSystem> finds = searchAll(disk, mode);
        ASSERT_EQ(finds.size(), 1u) << "first find at " << (finds.empty() ? 0 : finds[0].startSector);
        EXPECT_EQ(finds[0].startSector, kInside);
        EXPECT_EQ(finds[0].info.label, u"INSIDE");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedVolume,
    ::testing::Values(
        DamageCase{"ntfs_mirror_differs", "ntfs",
                   [](ScratchImage &d, uint64_t s) {
                       const uint64_t mirror = s * 512 + readLe(d, s * 512 + 0x38, 8) * 8 * 512;
                       poke(d, mirror + 0x100, {0x5A, 0xA5});
                   }},
        DamageCase{"ntfs_mft_overwritten", "ntfs",
                   [](ScratchImage &d, uint64_t s) { d.fill(s * 512 + readLe(d, s * 512 + 0x30, 8) * 8 * 512 + 1024, 1024, 0x77); }},
        DamageCase{"fat32_tables_differ", "fat32",
                   [](ScratchImage &d, uint64_t s) { poke(d, fat32Table(d, s, 1) + 4 * 9, {0x07, 0, 0, 0}); }},
        DamageCase{"fat32_root_folder_overwritten", "fat32",
                   [](ScratchImage &d, uint64_t s) { d.fill(fat32Root(d, s), 512, 0x3A); }},
        DamageCase{"fat32_file_starts_in_a_free_cluster", "fat32",
                   [](ScratchImage &d, uint64_t s) {
                       // The first file's first cluster is freed in both tables.
                       const uint64_t entry = fat32Root(d, s) + 32;
                       const uint64_t first = readLe(d, entry + 0x1A, 2) | readLe(d, entry + 0x14, 2) << 16;
                       for (int copy : {0, 1})
                           poke(d, fat32Table(d, s, copy) + 4 * first, {0, 0, 0, 0});
                   }},
        DamageCase{"ext4_group_descriptor_checksum", "ext4",
                   [](ScratchImage &d, uint64_t s) {
                       // The first descriptor's count of free blocks, after the superblock's block.
                       const uint64_t block = 1024ull << readLe(d, s * 512 + 1024 + 0x18, 4);
                       const uint64_t table = (readLe(d, s * 512 + 1024 + 0x14, 4) + 1) * block;
                       poke(d, s * 512 + table + 0x0C, {0x11});
                   }},
        DamageCase{"ext4_backup_superblock_overwritten", "ext4-1k",
                   [](ScratchImage &d, uint64_t s) { d.fill(s * 512 + (8192 + 1) * 1024, 1024, 0); }}),
    [](const ::testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

} // namespace
