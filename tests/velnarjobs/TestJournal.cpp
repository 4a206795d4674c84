// The journal beside an image: a record cut short by a kill must leave the one before it in
// force, or the next start would repair from a half-written plan; and a record still needed
// keeps its place and its files until its work is done.
#include "EngineInterface.h"
#include "Journal.h"
#include "PartitionFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

using namespace velnar;

namespace {

std::string journalPath()
{
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/test-" + std::to_string(::getpid()) + ".velnar-journal";
}

JournalRecord moveDone(uint64_t done)
{
    JournalRecord r;
    r.kind = JournalRecord::Move;
    r.src = 1 << 20;
    r.dst = 3 << 20;
    r.length = 64 << 20;
    r.done = done;
    r.backupAt = 5 << 20;
    return r;
}

struct TornCase {
    const char *name;
    uint64_t offset; // of the newer record's slot or backup area, where garbage lands
};

class TornRecord : public ::testing::TestWithParam<TornCase> {};

TEST_P(TornRecord, LeavesTheRecordBeforeInForce)
{
    const std::string path = journalPath();
    ::unlink(path.c_str());
    std::vector<uint8_t> older(4096, 0x11), newer(8192, 0x22);
    {
        Journal journal(path);
        ASSERT_EQ(journal.write(moveDone(4 << 20), older.data(), older.size()), 0);
        ASSERT_EQ(journal.write(moveDone(8 << 20), newer.data(), newer.size()), 0);
    }
    JournalRecord r;
    std::vector<uint8_t> backup;
    ASSERT_TRUE(Journal::load(path, r, backup));
    ASSERT_EQ(r.done, uint64_t(8 << 20));

    // The newer record (sequence 2) went to the first slot: damage part of it.
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const char garbage[7] = {'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    ASSERT_EQ(::pwrite(fd, garbage, sizeof garbage, off_t(GetParam().offset)), ssize_t(sizeof garbage));
    ::close(fd);

    ASSERT_TRUE(Journal::load(path, r, backup));
    EXPECT_EQ(r.done, uint64_t(4 << 20));
    EXPECT_EQ(backup, older);
    ::unlink(path.c_str());
}

// Slots of 256 KiB at 0 and 256 KiB, backup areas of 4 MiB after them.
INSTANTIATE_TEST_SUITE_P(Journal, TornRecord,
                         ::testing::Values(TornCase{"header", 8},
                                           TornCase{"record", 64 + 20},
                                           TornCase{"backup", 512 * 1024 + 100}),
                         [](const ::testing::TestParamInfo<TornCase> &info) { return std::string(info.param.name); });

} // namespace

namespace {

JournalRecord commitOf(uint64_t sector)
{
    JournalRecord r;
    r.kind = JournalRecord::Commit;
    std::array<uint8_t, 512> bytes{};
    r.sectors.push_back({sector, bytes});
    return r;
}

struct OrderCase {
    const char *name;
    JournalRecord inForce;
    JournalRecord next;
    int answer;
};

void PrintTo(const OrderCase &c, std::ostream *os)
{
    *os << c.name;
}

class RecordOrder : public ::testing::TestWithParam<OrderCase> {};

// What a failed step leaves in force is what its repair needs: no other work may write over it
// until the work is finished.
TEST_P(RecordOrder, WorkInForceIsNotOverwrittenByOtherWork)
{
    const std::string path = journalPath();
    ::unlink(path.c_str());
    {
        Journal journal(path);
        ASSERT_EQ(journal.write(GetParam().inForce), 0);
        EXPECT_EQ(journal.write(GetParam().next), GetParam().answer);
        JournalRecord r;
        std::vector<uint8_t> backup;
        ASSERT_TRUE(Journal::load(path, r, backup));
        EXPECT_EQ(r.kind, GetParam().answer == 0 ? GetParam().next.kind : GetParam().inForce.kind);
        EXPECT_EQ(r.done, GetParam().answer == 0 ? GetParam().next.done : GetParam().inForce.done);
        // Once the work in force is done, anything may follow.
        ASSERT_EQ(journal.finish(), 0);
        EXPECT_EQ(journal.write(GetParam().next), 0);
    }
    // A journal still on the disk holds a repair not yet done: a new commit does not take its
    // place.
    Journal later(path);
    EXPECT_EQ(later.open(), VE_UPDATE_PARTITION);
    JournalRecord r;
    std::vector<uint8_t> backup;
    EXPECT_TRUE(Journal::load(path, r, backup));
    ::unlink(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Journal, RecordOrder,
    ::testing::Values(OrderCase{"commit_after_a_commit_that_failed", commitOf(0), commitOf(63), VE_UPDATE_PARTITION},
                      OrderCase{"commit_after_a_move_half_done", moveDone(4 << 20), commitOf(0), VE_UPDATE_PARTITION},
                      OrderCase{"move_going_on", moveDone(4 << 20), moveDone(8 << 20), 0},
                      OrderCase{"commit_after_a_move_that_reached_its_end", moveDone(64 << 20), commitOf(0), 0}),
    [](const ::testing::TestParamInfo<OrderCase> &info) { return std::string(info.param.name); });

// A move's section writes its backup once into each slot's area; its steps' records keep it
// without writing it again, and each loads with the backup of its own section, an empty one
// included. Keeping is refused while the older slot's area does not hold it.
TEST(JournalKeptBackup, EachStepLoadsWithItsSectionsBackup)
{
    const std::string path = journalPath();
    ::unlink(path.c_str());
    Journal journal(path);
    const std::vector<uint8_t> farBlocks(3 << 20, 0x5A);
    JournalRecord r = moveDone(4 << 20);
    r.backupAt = 0;
    ASSERT_EQ(journal.write(r, farBlocks.data(), farBlocks.size()), 0);
    EXPECT_EQ(journal.writeKeepingBackup(r), VE_EINVAL);
    ASSERT_EQ(journal.write(r, farBlocks.data(), farBlocks.size()), 0);

    JournalRecord loaded;
    std::vector<uint8_t> backup;
    for (uint64_t step = 1; step <= 3; ++step) {
        r.laneDone = step << 20;
        ASSERT_EQ(journal.writeKeepingBackup(r), 0);
        ASSERT_TRUE(Journal::load(path, loaded, backup));
        EXPECT_EQ(loaded.laneDone, r.laneDone);
        EXPECT_EQ(backup, farBlocks);
    }
    // The next section has a single lane: no backup, in either slot's record.
    r.done = 32 << 20;
    for (int copy = 0; copy < 2; ++copy)
        ASSERT_EQ(journal.write(r), 0);
    ASSERT_EQ(journal.writeKeepingBackup(r), 0);
    ASSERT_TRUE(Journal::load(path, loaded, backup));
    EXPECT_EQ(loaded.done, r.done);
    EXPECT_TRUE(backup.empty());
    ::unlink(path.c_str());
}

// The copy a commit writes back from is left by its owner while the commit's record is in force
// (a failed write-back is redone from it), and goes with its owner once the commit is done. It is
// made beside the image under the image's name, never over a file that lies there.
TEST(JournalNeeds, FileACommitWritesBackFromOutlivesItsOwner)
{
    const std::string path = journalPath();
    ::unlink(path.c_str());
    const std::string copy = Journal::writeBackFor(path.substr(0, path.rfind(".velnar-journal")));
    ::unlink(copy.c_str());
    Journal journal(path);
    {
        jobs::PartitionFile file;
        file.setPath(copy);
        ASSERT_EQ(file.create(1 << 20), 0);
        JournalRecord r = commitOf(0);
        r.writeBack = true;
        r.writeBackLength = 1 << 20;
        ASSERT_EQ(journal.write(r), 0);
        EXPECT_TRUE(Journal::needs(copy));
    }
    EXPECT_EQ(::access(copy.c_str(), F_OK), 0) << "the copy the repair needs is gone";
    ASSERT_EQ(journal.finish(), 0);
    EXPECT_FALSE(Journal::needs(copy));
    {
        jobs::PartitionFile again;
        again.setPath(copy);
        EXPECT_EQ(again.create(4096), VE_EEXIST);
    }
    EXPECT_EQ(::access(copy.c_str(), F_OK), 0) << "a file another made is gone";
    ::unlink(copy.c_str());
    {
        jobs::PartitionFile again;
        again.setPath(copy);
        ASSERT_EQ(again.create(4096), 0);
    }
    EXPECT_NE(::access(copy.c_str(), F_OK), 0);
    journal.clear();
}

} // namespace
