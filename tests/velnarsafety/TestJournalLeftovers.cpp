// What a failure leaves beside the image, and what the user is told. A move whose first flush
// fails leaves no journal to set aside; journals set aside again and again keep a few copies of
// their records, not a journal's room for backups each; and a name under the journal's that no
// journal can be made at leaves the disk with what reads it (as a disk in use has), not with
// changes that all fail.
#include "CommitCheck.h"
#include "Engine.h"
#include "Journal.h"
#include "SafetyDisk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace velnar;

namespace {

// An image whose flush number failAt fails once with a write error.
class FlushFailing : public DiskImage {
public:
    explicit FlushFailing(uint64_t failAt) : m_failAt(failAt) {}
    int flush() override { return ++m_flushes == m_failAt ? VE_WRITE_DISK : DiskImage::flush(); }

private:
    uint64_t m_failAt;
    uint64_t m_flushes = 0;
};

// The set-aside copies beside the journal, each with its size.
std::vector<uint64_t> setAsideSizes(const std::string &journal)
{
    std::vector<uint64_t> sizes;
    for (const std::string &suffix : {"", "-2", "-3", "-4", "-5", "-6", "-7"}) {
        struct stat st {};
        if (::lstat((journal + ".set-aside" + suffix).c_str(), &st) == 0)
            sizes.push_back(uint64_t(st.st_size));
    }
    return sizes;
}

TEST(FailedMove, FirstFlushFailingLeavesNothingBeside)
{
    SafetyDisk disk(Fs::Ext4, 16, 32, 64);
    int answer = 0;
    testing::internal::CaptureStderr();
    {
        Engine engine({disk.path()}, [] { return std::make_unique<FlushFailing>(1); });
        ASSERT_EQ(engine.OpAddMove(0, 1, 16 * kMiB + 63, 48 * kMiB + 63), VE_OK);
        answer = engine.OpCommit();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, VE_WRITE_DISK) << log;
    uint64_t start = 0, length = 0;
    disk.entry(start, length);
    EXPECT_EQ(start, 16 * kMiB);
    EXPECT_EQ(disk.problems(), "");
    EXPECT_TRUE(setAsideSizes(Journal::pathFor(disk.path())).empty()) << log;
    EXPECT_NE(::access(Journal::pathFor(disk.path()).c_str(), F_OK), 0) << log;
}

TEST(SetAsideJournals, KeepTheirRecordsAndDoNotPileUp)
{
    SafetyDisk disk(Fs::Ext4, 16, 32, 64);
    const std::string journal = Journal::pathFor(disk.path());
    for (int round = 0; round < 6; ++round) {
        {
            // A record the image cannot prove: the journal of a move of another volume, its room
            // for backups allocated whole.
            Journal j(journal);
            JournalRecord r;
            r.kind = JournalRecord::Move;
            r.src = 16 << 20;
            r.dst = 17 << 20;
            r.length = 32 << 20;
            r.done = 1 << 20;
            std::vector<uint8_t> backup(4096, uint8_t(round));
            ASSERT_EQ(j.write(r, backup.data(), backup.size()), VE_OK);
        }
        { Engine engine({disk.path()}); }
        EXPECT_NE(::access(journal.c_str(), F_OK), 0);
    }
    const std::vector<uint64_t> sizes = setAsideSizes(journal);
    EXPECT_EQ(sizes.size(), 4u);
    for (uint64_t size : sizes)
        EXPECT_LT(size, uint64_t(64 * 1024)) << "a set-aside copy holds more than its record";
}

TEST(FifoAtTheJournal, OffersOnlyWhatReadsTheDiskUntilItIsGone)
{
    SafetyDisk disk(Fs::Ext4, 16, 32, 96);
    const std::string journal = Journal::pathFor(disk.path());
    ASSERT_EQ(::mkfifo(journal.c_str(), 0644), 0);
    testing::internal::CaptureStderr();
    Engine engine({disk.path()});
    uint32_t mask = 0;
    ASSERT_EQ(engine.QuerySupportActions(0, 1, &mask), VE_OK);
    EXPECT_NE(mask & AF_Check, 0u);
    EXPECT_EQ(mask & ~uint32_t(AF_Check | AF_Explore), 0u) << std::hex << mask;
    EXPECT_EQ(engine.OpAddMove(0, 1, 32 * kMiB, 64 * kMiB), VE_EBUSY);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(journal + " is not a regular file"), std::string::npos) << log;
    struct stat st {};
    EXPECT_TRUE(::lstat(journal.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));

    ASSERT_EQ(::unlink(journal.c_str()), 0);
    ASSERT_EQ(engine.OpAddMove(0, 1, 32 * kMiB, 64 * kMiB), VE_OK);
    EXPECT_EQ(commitChecked(engine), VE_OK);
    uint64_t start = 0, length = 0;
    disk.entry(start, length);
    EXPECT_EQ(start, 32 * kMiB);
    EXPECT_EQ(disk.problems(), "");
}

} // namespace
