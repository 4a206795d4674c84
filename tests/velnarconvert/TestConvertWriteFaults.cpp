// A write into the new volume fails while a conversion builds it (EIO, or ENOSPC as a full host
// answers), at writes spread over the whole build and at the writes of folders' index blocks,
// whose failures libntfs-3g does not pass back: the conversion answers that failure and the FAT
// stays as it was, byte for byte. A write lost without a word (what a library that swallows a
// failure leaves) is found when the new volume is read back, before it replaces the FAT.
#include "ConvertHelpers.h"
#include "FatDisk.h"
#include "SafetyDisk.h"
#include "VolumeFaultImage.h"
#include "VolumeTree.h"
#include "jobs/Jobs.h"

#include <gtest/gtest.h>

#include <set>

using namespace velnar;

namespace {

// A FAT whose folders hold enough names to need index blocks, among them the file a lost
// index-block write once took with it. Before anything, it passes fsck.fat with every file: a
// volume left byte for byte as it was still does.
class FaultedConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<PlannedFile> files = manyFiles(90, 0);
        PlannedFile named;
        named.path = "Documents/\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9 caf\xC3\xA9.txt"; // Ünïcödé café.txt
        named.size = 7000;
        named.seed = 4242;
        named.modified = 1300000000;
        files.push_back(named);
        disk.fill(files);
        disk.keep();
        before = fatTree(disk.path(), disk.offset(), disk.length());
        ASSERT_EQ(problems(disk, before, false), "");
    }

    // The conversion job on the disk's partition, with writes into the new volume as given.
    int convert(VolumeWrites &writes)
    {
        VolumeFaultImage image(writes);
        const int rc = image.open(disk.path(), true);
        return rc != VE_OK ? rc : jobs::convertToNtfs(image, disk.offset(), disk.length(), jobs::Progress());
    }

    // The writes of a run to the end, the whole NTFS checked; the FAT is then put back.
    VolumeWrites cleanRun()
    {
        VolumeWrites clean;
        EXPECT_EQ(convert(clean), VE_OK);
        expectWhole(VE_OK);
        return clean;
    }

    // count of the numbers, spread evenly over them, the first and the last among them.
    static std::set<uint64_t> spread(const std::vector<uint64_t> &numbers, size_t count)
    {
        std::set<uint64_t> picked;
        for (size_t i = 0; i < count && !numbers.empty(); ++i)
            picked.insert(numbers[i * (numbers.size() - 1) / std::max<size_t>(count - 1, 1)]);
        return picked;
    }

    // The FAT as it was (and nothing left beside it), or, after a success, the NTFS with every
    // file, after which the FAT is put back for the next point. (The job leaves the partition's
    // type to the commit that runs it.)
    void expectWhole(int answer)
    {
        if (answer == VE_OK) {
            const std::string volume = disk.partitionFile();
            int status = 0;
            const std::string report = sh("ntfsfix -n " + q(volume), &status);
            EXPECT_EQ(status, 0) << report;
            EXPECT_EQ(differences(before, ntfsTree(volume)), "");
            disk.restore();
            return;
        }
        EXPECT_TRUE(disk.unchanged());
        EXPECT_EQ(leftovers(disk.dir()), "");
    }

    FatDisk disk{16, 1, 24, 28, "FAULTS"};
    VolumeTree before;
};

TEST_F(FaultedConversion, FailedWriteFailsItWithTheFatWhole)
{
    const VolumeWrites clean = cleanRun();
    ASSERT_GT(clean.writes.size(), 100u);
    std::vector<uint64_t> every(clean.writes.size());
    for (size_t i = 0; i < every.size(); ++i)
        every[i] = i + 1;
    // Every kind of write is met by the even spread; index blocks, whose failures the library
    // does not pass back, at more. A full host's answer takes the same way as a write error's:
    // fewer points.
    const std::vector<uint64_t> indexBlocks = clean.numbersOf("INDX");
    ASSERT_FALSE(indexBlocks.empty());
    for (int code : {VE_WRITE_DISK, VE_ENOSPC}) {
        std::set<uint64_t> points = spread(every, code == VE_WRITE_DISK ? 12 : 6);
        for (uint64_t at : spread(indexBlocks, code == VE_WRITE_DISK ? 8 : 4))
            points.insert(at);
        for (uint64_t at : points) {
            SCOPED_TRACE("write " + std::to_string(at) + " of " + std::to_string(clean.writes.size()) + " fails with "
                         + std::to_string(code));
            VolumeWrites faulty;
            faulty.failAt = at;
            faulty.code = code;
            const int answer = convert(faulty);
            ASSERT_TRUE(faulty.fired) << "the run made " << faulty.writes.size() << " writes";
            EXPECT_EQ(answer, code);
            expectWhole(answer);
        }
    }
    // Through the engine, the commit answers it, and its journal and the new volume's file go.
    VolumeWrites faulty;
    faulty.failAt = indexBlocks[indexBlocks.size() / 2];
    EXPECT_EQ(convertOnly(disk.path(), nullptr, [&] { return std::make_unique<VolumeFaultImage>(faulty); }),
              VE_WRITE_DISK);
    EXPECT_TRUE(faulty.fired);
    expectWhole(VE_WRITE_DISK);
}

// The new volume is made durable while it is read back: a flush that fails there (the disk
// refused what the writes left in memory) fails the conversion as a failed write does.
TEST_F(FaultedConversion, FailedFlushFailsItWithTheFatWhole)
{
    for (int code : {VE_WRITE_DISK, VE_ENOSPC}) {
        SCOPED_TRACE("the flush fails with " + std::to_string(code));
        VolumeWrites faulty;
        faulty.flushCode = code;
        const int answer = convert(faulty);
        EXPECT_EQ(answer, code);
        expectWhole(answer);
    }
    VolumeWrites faulty;
    faulty.flushCode = VE_WRITE_DISK;
    EXPECT_EQ(convertOnly(disk.path(), nullptr, [&] { return std::make_unique<VolumeFaultImage>(faulty); }),
              VE_WRITE_DISK);
    expectWhole(VE_WRITE_DISK);
}

// The last write of an index block or an MFT record is lost. Where a later write did not make up
// for it (a block the index no longer uses, a record written again as it was), the volume is
// whole; otherwise a folder lacks a name, and the reading back finds it.
TEST_F(FaultedConversion, LostWriteIsFoundBeforeTheFatIsReplaced)
{
    const VolumeWrites clean = cleanRun();
    std::set<uint64_t> points = spread(clean.numbersOf("INDX", true), 8);
    const std::set<uint64_t> records = spread(clean.numbersOf("FILE", true), 2);
    points.insert(records.begin(), records.end());
    ASSERT_GE(points.size(), 6u);
    int found = 0;
    for (uint64_t at : points) {
        SCOPED_TRACE("write " + std::to_string(at) + " of " + std::to_string(clean.writes.size()) + " is lost ("
                     + clean.writes[at - 1].magic + ")");
        VolumeWrites lossy;
        lossy.failAt = at;
        lossy.lost = true;
        const int answer = convert(lossy);
        ASSERT_TRUE(lossy.fired);
        if (answer != VE_OK)
            EXPECT_TRUE(answer == VE_WRITE_DISK || answer == VE_INVALID_FILESYSTEM) << answer;
        found += answer == VE_WRITE_DISK;
        expectWhole(answer);
    }
    EXPECT_GT(found, 0) << "no lost write cost a name: the case shows nothing";
}

} // namespace
