// Moving and shredding data: files put into a FAT volume with mtools must come back unchanged
// from wherever the volume was moved, and fsck.fat must accept it there.
#include "EngineInterface.h"
#include "Jobs.h"
#include "Journal.h"
#include "ScratchImage.h"

#include <gtest/gtest.h>

#include <map>

using namespace velnar;
using namespace velnar::jobs;

namespace {

constexpr uint64_t MiB = 1 << 20;
constexpr uint64_t kVolume = 32 * MiB;

// Counts what passes through, and can be told to fail a write once a byte budget is spent.
class CountingImage : public DiskImage {
public:
    int read(uint64_t offset, void *buffer, uint64_t length) override
    {
        bytesRead += length;
        return DiskImage::read(offset, buffer, length);
    }
    int write(uint64_t offset, const void *buffer, uint64_t length) override
    {
        if (length > writeBudget)
            return VE_WRITE_DISK;
        writeBudget -= length;
        bytesWritten += length;
        return DiskImage::write(offset, buffer, length);
    }
    int flush() override
    {
        ++flushes;
        return DiskImage::flush();
    }
    uint64_t bytesRead = 0, bytesWritten = 0, writeBudget = ~uint64_t(0);
    int flushes = 0;
};

// A FAT16 volume made by mkfs.fat at `at`, holding files put there by mcopy (one larger than a
// copy chunk, so that it spans several).
struct FatVolume {
    FatVolume(ScratchImage &disk, uint64_t at) : disk(disk), at(at)
    {
        std::string out;
        EXPECT_EQ(ScratchImage::sh("mkfs.fat -F 16 -h " + std::to_string(at / 512) + " --offset=" + std::to_string(at / 512)
                                       + " '" + disk.path() + "' " + std::to_string(kVolume / 1024),
                                   &out),
                  0)
            << out;
        sums["small.txt"] = disk.putFile(at, "small.txt", 1000, 1);
        sums["big.bin"] = disk.putFile(at, "big.bin", 9 * MiB + 17, 2);
        sums["mid.bin"] = disk.putFile(at, "mid.bin", 700000, 3);
    }
    // The files and the checker, for the volume now at `where` of `image`.
    void expectWhole(ScratchImage &image, uint64_t where) const
    {
        std::string report;
        EXPECT_EQ(image.fsck(where, kVolume, &report), 0) << report;
        for (const auto &file : sums)
            EXPECT_EQ(image.getFile(where, file.first), file.second) << file.first;
    }
    ScratchImage &disk;
    uint64_t at;
    std::map<std::string, std::string> sums;
};

uint64_t dataBytes(const DiskImage &image, uint64_t offset, uint64_t length)
{
    uint64_t n = 0;
    for (const Extent &e : image.dataExtents(offset, length))
        n += e.length;
    return n;
}

struct MoveCase {
    const char *name;
    uint64_t from;
    uint64_t to;
    bool otherImage;
};

class CopyBlocks : public ::testing::TestWithParam<MoveCase> {};

TEST_P(CopyBlocks, VolumeComesBackWholeAtItsNewPlace)
{
    const MoveCase &c = GetParam();
    ScratchImage disk(160 * MiB);
    ScratchImage other(160 * MiB, "other.img");
    FatVolume volume(disk, c.from);
    ScratchImage &target = c.otherImage ? other : disk;
    const uint64_t sourceData = dataBytes(disk.image(), c.from, kVolume);

    uint64_t lastDone = 0;
    ASSERT_EQ(copyBlocks(disk.image(), c.from, target.image(), c.to, kVolume,
                         [&](uint64_t done, uint64_t total) {
                             EXPECT_GE(done, lastDone);
                             EXPECT_EQ(total, kVolume);
                             lastDone = done;
                             return true;
                         }),
              0);
    EXPECT_EQ(lastDone, kVolume);
    ASSERT_EQ(setHiddenSectors(target.image(), c.to, c.to / 512), 0);

    volume.expectWhole(target, c.to);
    // Holes of the source stay holes: the copy holds no more data than the source did (give
    // or take the file system's blocks cut by an offset that is not block-aligned).
    EXPECT_LE(dataBytes(target.image(), c.to, kVolume), sourceData + 64 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Jobs, CopyBlocks,
                         ::testing::Values(MoveCase{"left_without_overlap", 100 * MiB, 10 * MiB, false},
                                           MoveCase{"left_with_overlap", 40 * MiB, 30 * MiB, false},
                                           MoveCase{"right_with_overlap_smaller_than_a_chunk", 10 * MiB, 13 * MiB, false},
                                           MoveCase{"right_by_one_sector", 10 * MiB, 10 * MiB + 512, false},
                                           // Moved in blocks of the shift, each swept forwards.
                                           MoveCase{"right_with_overlap_of_several_chunks", 10 * MiB, 21 * MiB + 63 * 512, false},
                                           MoveCase{"right_without_overlap", 10 * MiB, 100 * MiB, false},
                                           MoveCase{"to_another_image", 10 * MiB, 70 * MiB + 63 * 512, true}),
                         [](const ::testing::TestParamInfo<MoveCase> &i) { return std::string(i.param.name); });

struct CancelCase {
    const char *name;
    uint64_t from;
    uint64_t to;
    uint64_t cancelAt; // bytes done when the cancel comes
};

class CancelledCopy : public ::testing::TestWithParam<CancelCase> {};

TEST_P(CancelledCopy, LeavesTheSourceVolumeWhole)
{
    const CancelCase &c = GetParam();
    ScratchImage disk(160 * MiB);
    FatVolume volume(disk, c.from);
    EXPECT_EQ(copyBlocks(disk.image(), c.from, disk.image(), c.to, kVolume,
                         [&](uint64_t done, uint64_t) { return done < c.cancelAt; }),
              VE_CANCELLED);
    volume.expectWhole(disk, c.from);
}

INSTANTIATE_TEST_SUITE_P(Jobs, CancelledCopy,
                         // The files fill the volume's first 11 MiB: each overlapping case has
                         // overwritten some of them by the time it is cancelled.
                         ::testing::Values(CancelCase{"into_free_space", 10 * MiB, 100 * MiB, kVolume / 2},
                                           CancelCase{"overlapping_right", 10 * MiB, 12 * MiB, kVolume * 3 / 4},
                                           CancelCase{"overlapping_right_in_blocks", 10 * MiB, 15 * MiB, kVolume * 7 / 8},
                                           CancelCase{"overlapping_left", 40 * MiB, 33 * MiB, kVolume / 2}),
                         [](const ::testing::TestParamInfo<CancelCase> &i) { return std::string(i.param.name); });

// A long range moved by a few MiB over itself, with the journal: it goes in sections of lanes,
// and 400 MiB by 3.5 MiB ends in a section that is a single lane. Blocks of their own bytes lie
// every 1.25 MiB, so most lanes' far blocks and edges hold some; one run spans a lane's end.
struct LaneCase {
    const char *name;
    bool left;
    uint64_t cancelAt; // bytes done when the stop comes; 0 for none
};

class LongMoveInLanes : public ::testing::TestWithParam<LaneCase> {};

TEST_P(LongMoveInLanes, EveryByteEndsWhereTheMoveOrItsStopLeavesIt)
{
    const LaneCase &c = GetParam();
    constexpr uint64_t shift = 7 * MiB / 2, length = 400 * MiB, low = 8 * MiB;
    const uint64_t from = c.left ? low + shift : low, to = c.left ? low : low + shift;
    ScratchImage disk(512 * MiB);
    for (uint64_t at = 0, n = 1; at < length; at += 5 * MiB / 4, ++n)
        disk.fill(from + at, 64 * 1024, uint8_t(n % 251 + 1));
    disk.fill(from + 37 * MiB, 3 * MiB, 0xA5);
    const std::string before = disk.sha256(from, length);

    Journal journal(disk.path() + ".velnar-journal");
    const int rc = copyBlocks(disk.image(), from, disk.image(), to, length,
                              [&](uint64_t done, uint64_t) { return c.cancelAt == 0 || done < c.cancelAt; }, &journal);
    EXPECT_EQ(rc, c.cancelAt ? VE_CANCELLED : VE_OK);
    EXPECT_EQ(disk.sha256(c.cancelAt ? from : to, length), before);
    EXPECT_TRUE(journal.current().finished());
}

INSTANTIATE_TEST_SUITE_P(Jobs, LongMoveInLanes,
                         ::testing::Values(LaneCase{"right", false, 0}, LaneCase{"left", true, 0},
                                           LaneCase{"right_stopped_in_its_last_section", false, 390 * MiB}),
                         [](const ::testing::TestParamInfo<LaneCase> &i) { return std::string(i.param.name); });

TEST(DataJobs, SparseRangeIsCopiedByItsDataAlone)
{
    ScratchImage disk(4096 * MiB);
    disk.fill(1000 * MiB, 3 * MiB, 0x11);
    disk.fill(1900 * MiB + 512, 4096, 0x22);
    CountingImage source;
    ASSERT_EQ(source.open(disk.path(), false), 0);
    ScratchImage target(4096 * MiB, "target.img");
    target.fill(2500 * MiB, MiB, 0x77); // stale data where the source has a hole

    ASSERT_EQ(copyBlocks(source, 0, target.image(), 0, 4096 * MiB, Progress()), 0);
    EXPECT_LE(source.bytesRead, 8 * MiB);
    EXPECT_LE(dataBytes(target.image(), 0, 4096 * MiB), 4 * MiB);
    for (uint64_t at : {1000 * MiB - MiB, 1900 * MiB, 2500 * MiB})
        EXPECT_EQ(target.sha256(at, 4 * MiB), disk.sha256(at, 4 * MiB)) << at;
}

TEST(DataJobs, CopyRefusesRangesOutsideTheImagesAndReportsAFailedWrite)
{
    ScratchImage disk(64 * MiB);
    disk.fill(0, 8 * MiB, 0x42);
    EXPECT_EQ(copyBlocks(disk.image(), 60 * MiB, disk.image(), 0, 8 * MiB, Progress()), VE_EINVAL);
    EXPECT_EQ(copyBlocks(disk.image(), 0, disk.image(), 60 * MiB, 8 * MiB, Progress()), VE_EINVAL);

    CountingImage failing;
    ASSERT_EQ(failing.open(disk.path(), true), 0);
    failing.writeBudget = kCopyChunk; // the second chunk fails
    EXPECT_EQ(copyBlocks(disk.image(), 0, failing, 32 * MiB, 16 * MiB, Progress()), VE_WRITE_DISK);
}

class Shred : public ::testing::TestWithParam<int> {};

TEST_P(Shred, RangeHoldsNoneOfItsOldBytesAndNeighboursKeepTheirs)
{
    const int passes = GetParam();
    const uint64_t at = 3 * MiB + 512, length = 5 * MiB + 1024; // more than a chunk, not chunk-aligned
    ScratchImage disk(16 * MiB);
    disk.fill(0, 16 * MiB, 0xC3);
    const std::string before = disk.sha256(0, at), after = disk.sha256(at + length, 16 * MiB - at - length);

    CountingImage image;
    ASSERT_EQ(image.open(disk.path(), true), 0);
    uint64_t lastDone = 0, lastTotal = 0;
    ASSERT_EQ(shred(image, at, length, passes, [&](uint64_t d, uint64_t t) { lastDone = d; lastTotal = t; return true; }), 0);

    EXPECT_EQ(image.bytesWritten, length * uint64_t(passes));
    EXPECT_GE(image.flushes, passes) << "a pass left only in the page cache is no pass";
    EXPECT_EQ(lastDone, lastTotal);
    std::vector<uint8_t> shredded(length);
    ASSERT_EQ(image.read(at, shredded.data(), length), 0);
    EXPECT_EQ(std::count(shredded.begin(), shredded.end(), 0), long(length));
    EXPECT_EQ(disk.sha256(0, at), before);
    EXPECT_EQ(disk.sha256(at + length, 16 * MiB - at - length), after);
}

INSTANTIATE_TEST_SUITE_P(Jobs, Shred, ::testing::Values(3, 7, 35));

TEST(DataJobs, ShredRefusesOtherPassCountsAndStopsWhenCancelledLeavingTheNeighbourValid)
{
    ScratchImage disk(160 * MiB);
    FatVolume volume(disk, 10 * MiB);
    const std::string before = disk.sha256(0, disk.image().size());
    EXPECT_EQ(shred(disk.image(), 50 * MiB, 32 * MiB, 4, Progress()), VE_EINVAL);
    EXPECT_EQ(disk.sha256(0, disk.image().size()), before);

    uint64_t reported = 0;
    EXPECT_EQ(shred(disk.image(), 50 * MiB, 32 * MiB, 7,
                    [&](uint64_t done, uint64_t total) {
                        reported = done;
                        return done < total / 3;
                    }),
              VE_CANCELLED);
    EXPECT_LT(reported, 7 * 32 * MiB / 2);
    volume.expectWhole(disk, 10 * MiB);
}

} // namespace
