// The engine is killed (SIGKILL) while it builds the new volume and while it writes it back, and
// started again on the image, where it lies or wherever the image was carried with its files:
// the start leaves the old FAT or the new NTFS, whole, with every file, and nothing beside the
// image.
#include "ConvertHelpers.h"
#include "FatDisk.h"
#include "Journal.h"
#include "SafetyDisk.h"
#include "VolumeTree.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace velnar;

namespace {

// Kills a conversion of the kept disk at the image's write killAt (all of them the write-back's)
// and starts the engine again there: the start finishes the NTFS, whole.
void expectFinishedAfterKillAtWrite(FatDisk &disk, uint64_t killAt, const VolumeTree &before)
{
    disk.restore();
    ASSERT_TRUE(killedIn([&] {
        uint64_t count = 0;
        convertOnly(disk.path(), nullptr, [&] { return std::make_unique<KillingImage>(killAt, &count); });
    }));
    { Engine again({disk.path()}); }
    EXPECT_EQ(problems(disk, before, true), "");
}

TEST(KilledConversion, NextStartLeavesTheFatOrTheNtfsWhole)
{
    FatDisk disk(32, 1, 72, 80, "KILLED");
    disk.fill(manyFiles(300, 12 << 20));
    disk.keep();
    const VolumeTree before = fatTree(disk.path(), disk.offset(), disk.length());

    // A run to the end counts the image's writes (every one is the write-back's) and shows the
    // case works.
    uint64_t writes = 0;
    ASSERT_EQ(convertOnly(disk.path(), nullptr, [&] { return std::make_unique<KillingImage>(0, &writes); }), VE_OK);
    ASSERT_EQ(problems(disk, before, true), "");
    ASSERT_GT(writes, 6u);

    // While the new volume is built, at a share of the files copied: the FAT stays.
    for (int percent : {10, 45, 85}) {
        SCOPED_TRACE("killed at " + std::to_string(percent) + "% of the copy");
        disk.restore();
        ASSERT_TRUE(killedIn([&] {
            ProgressSink sink;
            sink.onProgress = [&](int) {
                if (sink.percent >= percent)
                    ::raise(SIGKILL);
                return 0;
            };
            convertOnly(disk.path(), &sink);
        }));
        { Engine again({disk.path()}); }
        EXPECT_EQ(problems(disk, before, false), "");
    }
    // While it is written back: the journal holds it, and the start finishes it.
    for (uint64_t killAt : {uint64_t(1), writes / 3, writes * 2 / 3, writes}) {
        SCOPED_TRACE("killed at image write " + std::to_string(killAt) + " of " + std::to_string(writes));
        expectFinishedAfterKillAtWrite(disk, killAt, before);
    }
}

// The partition's bytes that the copy never reads are proven with the rest: a deleted file's,
// left in free clusters, and what follows a file's end in its last cluster. A record without
// their sums would be set aside after a kill in the write-back, with the partition half
// written.
TEST(KilledConversion, NextStartFinishesOverBytesTheCopyNeverRead)
{
    FatDisk disk(16, 1, 24, 32, "UNREAD");
    const PlannedFile kept{"kept.bin", 300001, 7}, gone{"gone.bin", 3 << 20, 8}, last{"last.bin", 1 << 20, 9};
    disk.fill({kept, gone, last});
    must(disk.mtools("mdel -i " + q(disk.target()) + " ::/gone.bin"));
    std::string end(64, '\0');
    fileBytes(kept, kept.size - end.size(), reinterpret_cast<uint8_t *>(&end[0]), end.size());
    const uint64_t endAt = disk.find(end) + end.size();
    ASSERT_GT(endAt, end.size());
    disk.write(endAt, "past the end of kept.bin");
    ASSERT_NE(disk.find("past the end of kept.bin"), 0u);
    disk.keep();
    const VolumeTree before = fatTree(disk.path(), disk.offset(), disk.length());

    uint64_t writes = 0;
    ASSERT_EQ(convertOnly(disk.path(), nullptr, [&] { return std::make_unique<KillingImage>(0, &writes); }), VE_OK);
    ASSERT_EQ(problems(disk, before, true), "");
    for (uint64_t killAt : {uint64_t(1), writes / 2}) {
        SCOPED_TRACE("killed at image write " + std::to_string(killAt) + " of " + std::to_string(writes));
        expectFinishedAfterKillAtWrite(disk, killAt, before);
    }
}

// A conversion killed while it writes the new volume back, at every fifth of the image's writes
// of a run to the end (all of them the write-back's). The image and its files are carried as a
// user carries them: moved into a folder of their own, that folder copied whole (cp -a), and
// every file named after the image copied sparse elsewhere and renamed after a new image name.
// Each start there finishes the NTFS, whole; a copy without the file it writes back from is
// left byte for byte as it was, and the start names that file.
TEST(KilledConversion, WriteBackIsFinishedWhereverItsFilesAreCarried)
{
    FatDisk disk(32, 1, 40, 48, "CARRIED");
    disk.fill(manyFiles(40, 1 << 20));
    disk.keep();
    const VolumeTree before = fatTree(disk.path(), disk.offset(), disk.length());
    uint64_t writes = 0;
    ASSERT_EQ(convertOnly(disk.path(), nullptr, [&] { return std::make_unique<KillingImage>(0, &writes); }), VE_OK);
    ASSERT_EQ(problems(disk, before, true), "");
    ASSERT_GE(writes, 10u);

    const std::string d = disk.dir();
    for (uint64_t killAt = 5; killAt <= writes; killAt += 5) {
        SCOPED_TRACE("killed at image write " + std::to_string(killAt) + " of " + std::to_string(writes));
        disk.restore();
        ASSERT_TRUE(killedIn([&] {
            uint64_t count = 0;
            convertOnly(disk.path(), nullptr, [&] { return std::make_unique<KillingImage>(killAt, &count); });
        }));
        JournalRecord record;
        std::vector<uint8_t> backup;
        ASSERT_TRUE(Journal::load(Journal::pathFor(disk.path()), record, backup));
        ASSERT_TRUE(record.writeBack) << "the kill came before the write-back's record";

        must("cd " + q(d) + " && rm -rf moved whole renamed without && mkdir moved renamed && "
             "mv disk.img disk.img.velnar* moved/ && cp -a moved whole && cp -a moved without && "
             "rm without/disk.img.velnar-part && cp --sparse=always moved/disk.img* renamed/ && cd renamed && "
             "for f in disk.img*; do mv \"$f\" \"carried.img${f#disk.img}\"; done && "
             "cp --sparse=always ../moved/disk.img ../killed.img");
        {
            const std::string image = d + "/without/disk.img";
            testing::internal::CaptureStderr();
            { Engine again({image}); }
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(sh("cmp " + q(image) + " " + q(d + "/killed.img")), "") << said;
            EXPECT_NE(said.find(Journal::writeBackFor(image)), std::string::npos) << said;
            EXPECT_NE(said.find("set aside"), std::string::npos) << said;
        }
        for (const std::string &image : {d + "/moved/disk.img", d + "/whole/disk.img", d + "/renamed/carried.img"}) {
            SCOPED_TRACE(image);
            { Engine again({image}); }
            const std::string folder = image.substr(0, image.rfind('/'));
            EXPECT_EQ(leftovers(folder), "");
            must("cp --sparse=always " + q(image) + " " + q(disk.path()));
            EXPECT_EQ(problems(disk, before, true), "");
        }
    }
}

} // namespace
