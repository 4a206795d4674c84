// Finding lost volumes: where they start, what they are and how large, compared with where the
// system's formatters put them.
#include "EngineInterface.h"
#include "Jobs.h"
#include "ScratchImage.h"

#include <gtest/gtest.h>

#include <map>

using namespace velnar;
using namespace velnar::jobs;

namespace {

constexpr uint64_t MiB = 1 << 20;

struct Volume {
    uint64_t start; // sector
    uint32_t systemId;
    uint64_t sectors;
};

// Volumes at the kinds of places a search must look:
//   a track start (63), a MiB boundary, right after another volume's end, a cylinder boundary,
//   and a sector that is none of these.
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
                                   " && dd if=n.img of=" + img + " bs=512 seek=337365 conv=notrunc,sparse status=none && rm n.img"),
                  0);
        ASSERT_EQ(ScratchImage::sh("mke2fs -q -F -t ext4 -E offset=" + std::to_string(450565 * 512) + " " + img + " 16384"), 0);
        disk.reopen();
        expected = {{63, PSI_FAT16, bigSize(63)},
                    {204800, PSI_FAT32, bigSize(204800)},
                    {follower, PSI_FAT16, bigSize(follower)},
                    {337365, PSI_NTFS, 24 * MiB / 512},
                    {450565, PSI_Linux, 16 * MiB / 512}};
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

TEST_F(SearchRegion, QuickFindsVolumesAtLikelyPlacesOnly)
{
    const auto finds = search(0, disk.image().size() / 512, SearchMode::Quick);
    for (const Volume &v : expected) {
        SCOPED_TRACE(v.start);
        EXPECT_EQ(finds.count(v.start), v.start == 450565 ? 0u : 1u);
    }
    EXPECT_EQ(finds.size(), expected.size() - 1);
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

    class CountingImage : public DiskImage {
    public:
        int read(uint64_t offset, void *buffer, uint64_t length) override
        {
            bytesRead += length;
            return DiskImage::read(offset, buffer, length);
        }
        uint64_t bytesRead = 0;
    } image;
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

} // namespace
