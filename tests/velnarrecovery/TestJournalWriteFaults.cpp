// A write or sync of the journal fails (EIO) while a deleted volume is recovered: the answer is 0
// exactly when the volume's partition is in the table, and then the volume is whole with every
// file; a recovery that answers a failure has left no entry for it.
#include "Journal.h"
#include "SafetyDisk.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

using velnar::Journal;

namespace {

constexpr uint64_t kStartMiB = 8, kLengthMiB = 64;

std::string driver()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path(self, size_t(std::max<ssize_t>(n, 0)));
    return path.substr(0, path.rfind('/')) + "/velnar-recover-driver";
}

constexpr const char *kCalls[] = {"pwrite64", "write", "fdatasync", "fsync"};

struct DriverRun {
    int answer = 1; // 1 when the driver printed none
    std::string trace;
    std::string log;
};

// The recovery in the driver under strace, which sees only the calls on the journal; inject is
// strace's ("fdatasync:error=EIO:when=2"), empty for none.
DriverRun recoverUnderStrace(const SafetyDisk &disk, const std::string &inject)
{
    const std::string trace = disk.dir() + "/calls.trace", err = disk.dir() + "/driver.err";
    std::string calls;
    for (const char *c : kCalls)
        calls += std::string(calls.empty() ? "" : ",") + c;
    std::string command = "strace -f -qq --seccomp-bpf -o " + q(trace) + " -e trace=" + calls;
    if (!inject.empty())
        command += " -e inject=" + inject;
    command += " -P " + q(Journal::pathFor(disk.path())) + " " + q(driver()) + " " + q(disk.path());
    const std::string out = sh(command + " 2>" + q(err));
    DriverRun run;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && (line[0] == '-' || (line[0] >= '0' && line[0] <= '9')))
            run.answer = std::atoi(line.c_str());
    run.trace = sh("cat " + q(trace));
    run.log = sh("cat " + q(err));
    return run;
}

void deleteEntry(const SafetyDisk &disk)
{
    disk.restore();
    must("sfdisk -q --delete " + q(disk.path()) + " 1");
}

class JournalWriteFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        int status = 0;
        const std::string said = sh("strace -qq -o /dev/null true", &status);
        if (status != 0)
            GTEST_SKIP() << "strace cannot trace here: " << said;
    }
};

TEST_F(JournalWriteFaults, TheAnswerIsZeroExactlyWhenThePartitionIsBack)
{
    SafetyDisk disk(Fs::Fat32, kStartMiB, kLengthMiB);
    deleteEntry(disk);
    const DriverRun clean = recoverUnderStrace(disk, "");
    ASSERT_EQ(clean.answer, VE_OK) << clean.log;
    ASSERT_EQ(disk.problems(), "");

    std::map<std::string, int> counts;
    std::istringstream lines(clean.trace);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line); // "<pid> <call>(<arguments>) = <result>"
        std::string pid, call;
        words >> pid >> call;
        call = call.substr(0, call.find('('));
        if (std::find(std::begin(kCalls), std::end(kCalls), call) != std::end(kCalls))
            ++counts[call];
    }
    ASSERT_GT(counts["pwrite64"] + counts["write"], 1) << clean.trace;

    bool backDespiteAFault = false;
    for (const auto &call : counts) {
        for (int n = 1; n <= call.second; ++n) {
            SCOPED_TRACE(call.first + " " + std::to_string(n) + " of " + std::to_string(call.second));
            deleteEntry(disk);
            const DriverRun run = recoverUnderStrace(disk, call.first + ":error=EIO:when=" + std::to_string(n));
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
