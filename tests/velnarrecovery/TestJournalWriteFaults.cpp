// A write or sync of the journal fails (EIO) while a deleted volume is recovered: the answer is 0
// exactly when the volume's partition is in the table, and then the volume is whole with every
// file; a recovery that answers a failure has left no entry for it.
#include "Journal.h"
#include "SafetyDisk.h"
#include "TracedDriver.h"

#include <gtest/gtest.h>

#include <map>

using velnar::Journal;

namespace {

constexpr uint64_t kStartMiB = 8, kLengthMiB = 64;

void deleteEntry(const SafetyDisk &disk)
{
    disk.restore();
    must("sfdisk -q --delete " + q(disk.path()) + " 1");
}

TEST(JournalWriteFaults, TheAnswerIsZeroExactlyWhenThePartitionIsBack)
{
    std::string why;
    if (!TracedDriver::available(why))
        GTEST_SKIP() << "strace cannot trace here: " << why;
    SafetyDisk disk(Fs::Fat32, kStartMiB, kLengthMiB);
    deleteEntry(disk);
    // The recovery in its own process, seen at the calls that write or sync its journal.
    const TracedDriver driver("velnar-recover-driver", {"pwrite64", "write", "fdatasync", "fsync"},
                              {Journal::pathFor(disk.path())}, disk.dir());
    const TracedDriver::Run clean = driver.run({disk.path()}, "");
    ASSERT_EQ(clean.answer, VE_OK) << clean.log;
    ASSERT_EQ(disk.problems(), "");

    std::map<std::string, int> counts = driver.counts(clean);
    ASSERT_GT(counts["pwrite64"] + counts["write"], 1) << clean.trace;

    bool backDespiteAFault = false;
    for (const auto &call : counts) {
        for (int n = 1; n <= call.second; ++n) {
            SCOPED_TRACE(call.first + " " + std::to_string(n) + " of " + std::to_string(call.second));
            deleteEntry(disk);
            const TracedDriver::Run run = driver.run({disk.path()}, call.first + ":error=EIO:when=" + std::to_string(n));
            ASSERT_NE(run.trace.find("(INJECTED)"), std::string::npos) << "the fault never fired\n" << run.trace;
            uint64_t start = 0, length = 0;
            disk.entry(start, length);
            if (run.answer == VE_OK) {
                EXPECT_EQ(disk.problems(), "") << run.log;
                backDespiteAFault = true;
            } else {
                EXPECT_EQ(start, 0u) << "answered " << run.answer << " with the partition back\n" << run.log;
            }
        }
    }
    EXPECT_TRUE(backDespiteAFault) << "no fault came after the table's write\n" << clean.trace;
}

} // namespace
