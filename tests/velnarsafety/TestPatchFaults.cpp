// A change made in place to a file system's metadata (a FAT grown as far as its tables reach,
// an ext label) meets a fault at each call of its commit that writes, syncs or allocates on the
// image, its journal or its letters file: a write error, a host that fills up and stays full, a
// kill. The engine runs in a process of its own (velnar-resize-driver) under strace, which
// injects the fault at the chosen call. Whatever the point, after the next start the image holds
// the old volume or the new one, byte for byte (a FAT grow's entry and volume together), the
// volume passes its checker with every file, the table is
// whole and nothing is left beside the image. The commit's answer says what the image holds.
#include "Engine.h"
#include "Journal.h"
#include "SafetyDisk.h"
#include "TracedDriver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

using namespace velnar;

namespace {

struct PatchCase {
    const char *name;
    Fs fs;
    uint64_t startMiB, lengthMiB, diskMiB;
    const char *label; // the label asked for; none: the volume grows as far as it is offered
};

void PrintTo(const PatchCase &c, std::ostream *os)
{
    *os << c.name;
}

// The engine in velnar-resize-driver, seen at every call that writes, syncs or allocates on the
// image and the files beside it.
TracedDriver resizeDriver(const SafetyDisk &disk)
{
    return TracedDriver("velnar-resize-driver", {"pwrite64", "write", "fdatasync", "fsync", "fallocate", "rename"},
                        {disk.path(), Journal::pathFor(disk.path()), disk.path() + ".velnar", disk.path() + ".velnar.tmp"},
                        disk.dir());
}

constexpr size_t kMiBBytes = 1 << 20;

// A checksum of each MiB of the image: which part of it changed, and whether to what it held
// before or after the change. A MiB the file holds no data in reads as zeros, unread.
std::vector<uint32_t> mibSums(const std::string &path)
{
    std::vector<uint32_t> sums;
    std::vector<uint8_t> mib(kMiBBytes);
    const uint32_t zeros = Journal::checksum(mib.data(), mib.size());
    const int fd = ::open(path.c_str(), O_RDONLY);
    for (off_t at = 0; fd >= 0; at += off_t(kMiBBytes)) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0 || data >= at + off_t(kMiBBytes)) {
            if (::lseek(fd, 0, SEEK_END) <= at)
                break;
            sums.push_back(zeros);
            continue;
        }
        const ssize_t n = ::pread(fd, mib.data(), mib.size(), at);
        if (n <= 0)
            break;
        sums.push_back(Journal::checksum(mib.data(), uint64_t(n)));
    }
    if (fd >= 0)
        ::close(fd);
    return sums;
}

// The MiBs of the image that a change writes, as they were: put back before each run with the
// files beside the image removed, where a whole copy of the image would cost more than the run.
class TouchedBytes {
public:
    TouchedBytes(const SafetyDisk &disk, const std::vector<uint32_t> &before, const std::vector<uint32_t> &after)
        : m_disk(disk)
    {
        const int fd = ::open(disk.path().c_str(), O_RDONLY);
        for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
            if (before[i] == after[i])
                continue;
            std::vector<uint8_t> bytes(kMiBBytes);
            const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), off_t(i * kMiBBytes));
            bytes.resize(size_t(std::max<ssize_t>(n, 0)));
            m_mibs.push_back({i, std::move(bytes)});
        }
        ::close(fd);
    }

    void putBack() const
    {
        const int fd = ::open(m_disk.path().c_str(), O_WRONLY);
        for (const auto &m : m_mibs)
            EXPECT_EQ(::pwrite(fd, m.second.data(), m.second.size(), off_t(m.first * kMiBBytes)), ssize_t(m.second.size()));
        ::close(fd);
        sh("rm -f " + q(m_disk.path()) + ".velnar*");
    }

private:
    const SafetyDisk &m_disk;
    std::vector<std::pair<size_t, std::vector<uint8_t>>> m_mibs;
};

// The name in each backup copy of the ext superblock, as dumpe2fs reads the copy (which it
// refuses when the copy's checksum does not match), one line each.
std::string backupSuperblockNames(const SafetyDisk &disk, uint64_t startMiB, uint64_t lengthMiB)
{
    const std::string part = q(disk.dir() + "/copies.fs");
    return sh("dd if=" + q(disk.path()) + " of=" + part + " bs=1M skip=" + std::to_string(startMiB) + " count="
              + std::to_string(lengthMiB) + " status=none; bs=$(dumpe2fs -h " + part
              + " 2>/dev/null | awk '/^Block size:/ {print $3}'); for sb in $(dumpe2fs " + part
              + " 2>/dev/null | sed -n 's/.*Backup superblock at \\([0-9]*\\).*/\\1/p'); do dumpe2fs -h -o superblock=$sb"
              " -o blocksize=$bs " + part + " 2>&1 | grep 'volume name\\|does not match'; done; rm -f " + part);
}

// What the image holds, by its checksums: the table in its first MiB, the volume in the rest.
enum class State { Old, New, Neither };

State stateOf(const std::vector<uint32_t> &now, const std::vector<uint32_t> &before, const std::vector<uint32_t> &after)
{
    if (now.size() != before.size() || now.empty())
        return State::Neither;
    const bool oldTable = now[0] == before[0], newTable = now[0] == after[0];
    const bool oldVolume = std::equal(now.begin() + 1, now.end(), before.begin() + 1);
    const bool newVolume = std::equal(now.begin() + 1, now.end(), after.begin() + 1);
    if (oldTable && oldVolume)
        return State::Old;
    if (newTable && newVolume)
        return State::New;
    return State::Neither;
}

class PatchFaults : public ::testing::TestWithParam<PatchCase> {
protected:
    void SetUp() override
    {
        std::string why;
        if (!TracedDriver::available(why))
            GTEST_SKIP() << "strace cannot trace here: " << why;
    }
};

TEST_P(PatchFaults, EveryWriteSyncAndAllocationLeavesTheOldVolumeOrTheNew)
{
    const PatchCase &c = GetParam();
    SafetyDisk disk(c.fs, c.startMiB, c.lengthMiB, c.diskMiB);
    const uint64_t start = c.startMiB * kMiB, length = c.lengthMiB * kMiB;
    std::vector<std::string> args = {disk.path(), "label", c.label ? c.label : ""};
    uint64_t newLength = length;
    if (!c.label) {
        Engine engine({disk.path()});
        uint64_t lo = 0, hi = 0;
        ASSERT_EQ(engine.OpGetPartitionLimits(0, 1, &lo, &hi), VE_OK);
        ASSERT_GT(hi, length) << "the volume cannot grow at all";
        newLength = hi;
        args = {disk.path(), std::to_string(start), std::to_string(start + newLength)};
    }
    const std::string newLabel = c.label ? c.label : "CRASH";

    const std::vector<uint32_t> before = mibSums(disk.path());
    const TracedDriver driver = resizeDriver(disk);
    const TracedDriver::Run clean = driver.run(args, "");
    ASSERT_EQ(clean.answer, VE_OK) << clean.log;
    const std::vector<uint32_t> after = mibSums(disk.path());
    ASSERT_NE(before, after);
    ASSERT_EQ(labelOf(disk), newLabel);
    ASSERT_EQ(disk.problems(), "");
    if (c.fs == Fs::Ext4)
        EXPECT_EQ(backupSuperblockNames(disk, c.startMiB, c.lengthMiB),
                  "Filesystem volume name:   " + newLabel + "\nFilesystem volume name:   " + newLabel + "\n");
    disk.restore();
    const TouchedBytes touched(disk, before, after);
    std::map<std::string, int> counts = driver.counts(clean);
    ASSERT_GT(counts["fallocate"], 0) << clean.trace;

    struct Fault {
        const char *name;
        const char *inject; // strace's, after "when=n"
        int answer;         // when the commit answers with a failure
    };
    const Fault faults[] = {{"EIO", "error=EIO", VE_WRITE_DISK},
                            {"a host that stays full", "error=ENOSPC", VE_ENOSPC},
                            {"a kill", "signal=KILL", 1}};
    std::set<State> seen;
    for (const Fault &f : faults) {
        for (const auto &call : counts) {
            for (int n = 1; n <= call.second; ++n) {
                const std::string at = call.first + " " + std::to_string(n) + " of " + std::to_string(call.second);
                SCOPED_TRACE(std::string(f.name) + " at " + at);
                touched.putBack();
                const bool lasting = f.answer == VE_ENOSPC;
                const TracedDriver::Run run = driver.run(args, call.first + ":" + f.inject + ":when=" + std::to_string(n)
                                                                   + (lasting ? "+" : ""));
                const bool fired = run.trace.find(f.answer == 1 ? "killed by SIGKILL" : "(INJECTED)") != std::string::npos;
                ASSERT_TRUE(fired) << "the fault never fired\n" << run.trace;
                // The answer says what the image holds: 0 with the change in place; a failure
                // that passes (the repair made at once can write) with the old state back.
                if (f.answer != 1) {
                    const State now = stateOf(mibSums(disk.path()), before, after);
                    if (run.answer == VE_OK)
                        EXPECT_EQ(now, State::New) << "answered 0 without the change in place\n" << run.log;
                    else if (!lasting)
                        EXPECT_EQ(now, State::Old) << "answered " << run.answer << " for a change in place\n" << run.log;
                }
                {
                    Engine again({disk.path()});
                }
                EXPECT_NE(::access(Journal::pathFor(disk.path()).c_str(), F_OK), 0) << "the repair did not finish";
                const State state = stateOf(mibSums(disk.path()), before, after);
                EXPECT_NE(state, State::Neither) << "the image is neither as it was nor as the change leaves it\n"
                                                 << disk.problems() << run.log;
                if (run.answer == VE_OK)
                    EXPECT_EQ(state, State::New) << "answered 0 without the change\n" << run.log;
                else if (f.answer != 1)
                    EXPECT_TRUE(run.answer == f.answer || run.answer == VE_UPDATE_PARTITION) << run.answer << "\n" << run.log;
                // A full host stops the commit where it allocates, before anything is written.
                if (call.first == "fallocate" && f.answer == VE_ENOSPC) {
                    EXPECT_EQ(run.answer, VE_ENOSPC) << run.log;
                    EXPECT_EQ(state, State::Old);
                }
                // Each state the image is found in is seen from outside once: the same bytes
                // pass the same checks.
                if (state == State::Neither)
                    disk.restore();
                if (state == State::Neither || seen.count(state))
                    continue;
                seen.insert(state);
                uint64_t entryStart = 0, entryLength = 0;
                disk.entry(entryStart, entryLength);
                EXPECT_EQ(entryStart, start);
                EXPECT_EQ(entryLength, state == State::Old ? length : newLength);
                EXPECT_EQ(labelOf(disk), state == State::New ? newLabel : "CRASH");
                EXPECT_EQ(disk.problems(), "");
            }
        }
    }
    EXPECT_TRUE(seen.count(State::Old) && seen.count(State::New)) << "the faults all fell on one side of the change";
}

INSTANTIATE_TEST_SUITE_P(InPlace, PatchFaults,
                         ::testing::Values(PatchCase{"fat32_grow", Fs::Fat32, 16, 40, 96, nullptr},
                                           // Small enough for mke2fs to give it blocks of 1 KiB:
                                           // the superblock has copies in groups 1 and 3.
                                           PatchCase{"ext4_label", Fs::Ext4, 16, 40, 96, "RENAMED"}),
                         [](const ::testing::TestParamInfo<PatchCase> &info) { return std::string(info.param.name); });

} // namespace
