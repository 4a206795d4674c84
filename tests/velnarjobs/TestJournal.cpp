// The journal beside an image: a record cut short by a kill must leave the one before it in
// force, or the next start would repair from a half-written plan.
#include "Journal.h"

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
