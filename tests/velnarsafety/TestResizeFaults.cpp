// A resize made in place meets a write that fails (EIO, or ENOSPC as a full or copy-on-write host
// gives it) or a kill, at the resizer's writes and at the engine's own. The resizer's are reached
// from outside: the engine runs in a process of its own (velnar-resize-driver) under strace,
// which fails or kills the chosen write to the image, in the engine or in the tool it started.
// Whatever the point, the resize is undone at once (or at the next start, when the repair's own
// writes fail too), the answer and the log say so, and after the next start the volume passes
// its checker with every file, at its old size or its new one, with nothing left beside it.
#include "Engine.h"
#include "Journal.h"
#include "SafetyDisk.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

using namespace velnar;

namespace {

struct ResizeCase {
    const char *name;
    Fs fs;
    uint64_t startMiB, lengthMiB, toLengthMiB;
    bool crashed; // the ext volume has a journal to replay (SafetyDisk::crash)
};

void PrintTo(const ResizeCase &c, std::ostream *os)
{
    *os << c.name;
}

std::string driver()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path(self, size_t(std::max<ssize_t>(n, 0)));
    return path.substr(0, path.rfind('/')) + "/velnar-resize-driver";
}

struct DriverRun {
    int answer = 1;  // the commit's, or 1 when the driver printed none (it was killed)
    std::string log; // its standard error
};

// Commits the case's resize in the driver under strace; inject is what strace does to the image's
// writes ("error=EIO:when=5", "signal=KILL:when=3", ...), empty for nothing.
DriverRun commitUnderStrace(const SafetyDisk &disk, const ResizeCase &c, const std::string &inject,
                            const std::string &trace = "/dev/null", std::string err = std::string())
{
    if (err.empty())
        err = disk.dir() + "/driver.err";
    const std::string injection = inject.empty() ? "" : " -e inject=pwrite64:" + inject;
    // Stopping the tracees only at their writes keeps strace cheap; strace 6.1 delivers no
    // injected signal that way.
    const bool signal = inject.find("signal=") != std::string::npos;
    const std::string out = sh(std::string("(strace -f -qq") + (signal ? "" : " --seccomp-bpf") + " -o '" + trace + "' -e trace=pwrite64" + injection + " -P '"
                               + disk.path() + "' '" + driver() + "' '" + disk.path() + "' "
                               + std::to_string(c.startMiB * kMiB) + " " + std::to_string((c.startMiB + c.toLengthMiB) * kMiB)
                               + " 2>'" + err + "')");
    DriverRun run;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && (line[0] == '-' || (line[0] >= '0' && line[0] <= '9')))
            run.answer = std::atoi(line.c_str());
    run.log = sh("cat '" + err + "'");
    return run;
}

std::string leftovers(const SafetyDisk &disk)
{
    return sh("cd '" + disk.dir() + "' && ls -a | grep 'velnar-journal\\|velnar-undo\\|velnar-part' || true");
}

// The next start, then the disk seen from outside: the old partition or the resized one, whole.
void expectWholeAfterNextStart(const SafetyDisk &disk, const ResizeCase &c)
{
    {
        Engine again({disk.path()});
    }
    uint64_t start = 0, length = 0;
    disk.entry(start, length);
    EXPECT_EQ(start, c.startMiB * kMiB);
    EXPECT_TRUE(length == c.lengthMiB * kMiB || length == c.toLengthMiB * kMiB) << "entry of " << length << " sectors";
    EXPECT_EQ(disk.problems(), "");
    EXPECT_EQ(leftovers(disk), "");
}

// The writes to the image that the resizer made in a traced run (the busiest process). A call
// another process's event interrupts in the trace takes two lines, "pwrite64(... <unfinished
// ...>" and "<... pwrite64 resumed>": only the first is counted.
uint64_t busiestWrites(const std::string &trace)
{
    const std::string counts = sh("grep 'pwrite64(' '" + trace + "' | awk '{print $1}' | sort | uniq -c | sort -n | tail -1");
    return std::strtoull(counts.c_str(), nullptr, 10);
}

uint64_t toolWrites(const SafetyDisk &disk, const ResizeCase &c)
{
    const std::string trace = disk.dir() + "/writes.trace";
    disk.restore();
    EXPECT_EQ(commitUnderStrace(disk, c, "", trace).answer, VE_OK);
    return busiestWrites(trace);
}

// Injects kind ("error=EIO", "signal=KILL") at the resizer's write at, into a run of the case on
// the restored disk. The resizers' write counts vary a little from run to run, so a run that
// ended before its point is answered by a fault at that run's own last write. fired learns
// whether the fault was met at all; at learns the point it was met at.
DriverRun injectAt(const SafetyDisk &disk, const ResizeCase &c, const std::string &kind, uint64_t &at, bool &fired)
{
    const std::string trace = disk.dir() + "/fault.trace";
    DriverRun run;
    fired = false;
    for (int attempt = 0; attempt < 3 && !fired; ++attempt) {
        disk.restore();
        run = commitUnderStrace(disk, c, kind + ":when=" + std::to_string(at), trace);
        fired = sh("grep -c '(INJECTED)\\|+++ killed by SIGKILL' '" + trace + "' || true") != "0\n";
        const uint64_t made = busiestWrites(trace);
        if (!fired && made > 0 && made < at)
            at = made;
        else if (!fired)
            break;
    }
    return run;
}

// The first writes, the last ones and others spread evenly between.
std::set<uint64_t> spread(uint64_t writes, uint64_t between)
{
    std::set<uint64_t> points = {1, 2, 3, writes - 1, writes};
    for (uint64_t i = 1; i <= between; ++i)
        points.insert(writes * i / (between + 1));
    points.erase(0);
    return points;
}

class ResizeFaults : public ::testing::TestWithParam<ResizeCase> {
protected:
    // The faults are injected by strace: a host that forbids tracing (some containers do)
    // cannot run these.
    void SetUp() override
    {
        int status = 0;
        const std::string said = sh("strace -f -qq -o /dev/null true", &status);
        if (status != 0)
            GTEST_SKIP() << "strace cannot trace here: " << said;
    }
};

// strace fails or kills one write to the image, counted in each process apart: the resizer's
// (the engine writes nothing to the image before it) and, where as many, one of the repair's
// that the engine runs at once.
TEST_P(ResizeFaults, FaultAtAWriteOfTheResizerIsUndone)
{
    const ResizeCase &c = GetParam();
    SafetyDisk disk(c.fs, c.startMiB, c.lengthMiB);
    if (c.crashed)
        disk.crash();
    const uint64_t writes = toolWrites(disk, c);
    ASSERT_GT(writes, 20u);
    ASSERT_EQ(disk.problems(), "");

    constexpr int kKilled = 1; // no answer: the engine itself was killed, in its repair
    struct Fault {
        std::string kind;
        uint64_t at;
        int answer;
    };
    std::vector<Fault> faults;
    // Every kind of write the resizers make is reached by the even spread; a full host and a
    // kill at fewer points.
    for (uint64_t at : spread(writes, 6))
        faults.push_back({"error=EIO", at, VE_WRITE_DISK});
    for (uint64_t at : {uint64_t(1), writes / 2, writes})
        faults.push_back({"error=ENOSPC", at, VE_ENOSPC});
    for (uint64_t at : {uint64_t(1), writes / 3, writes})
        faults.push_back({"signal=KILL", at, kKilled});
    for (const Fault &f : faults) {
        uint64_t at = f.at;
        bool fired = false;
        const DriverRun run = injectAt(disk, c, f.kind, at, fired);
        SCOPED_TRACE(f.kind + " at write " + std::to_string(at) + " of " + std::to_string(writes));
        ASSERT_TRUE(fired) << "the fault was never met\n" << run.log;
        // Where the same count of the repair's own writes fails too, the answer says the disk
        // still waits for it, and so does the log.
        const bool repairFailed = run.answer == VE_UPDATE_PARTITION;
        if (repairFailed)
            EXPECT_NE(run.log.find("could not finish: undid a resize"), std::string::npos) << run.log;
        else if (f.answer == kKilled) // a killed resizer is answered as a tool that could not run
            EXPECT_TRUE(run.answer == kKilled || run.answer == VE_ENOSYS) << run.answer << "\n" << run.log;
        else
            EXPECT_EQ(run.answer, f.answer) << run.log;
        if (run.answer != kKilled)
            EXPECT_NE(run.log.find("undid a resize"), std::string::npos) << run.log;
        expectWholeAfterNextStart(disk, c);
        // A crashed volume's first write is its journal's replay, whose every block is kept: the
        // volume is back to the byte, its journal still to replay.
        if (c.crashed && at == 1)
            EXPECT_TRUE(disk.asMade());
    }
}

// Before the resizer writes, the undo log's name is durable in the image's folder (the folder is
// synced after the log is made, and after the journal names it): a power cut cannot leave a
// journal naming a log that is not there, which would read as nothing to put back.
TEST_P(ResizeFaults, UndoLogIsInItsFolderForGoodBeforeTheResizerWrites)
{
    const ResizeCase &c = GetParam();
    SafetyDisk disk(c.fs, c.startMiB, c.lengthMiB);
    if (c.crashed)
        disk.crash();
    const std::string trace = disk.dir() + "/sync.trace";
    char *real = ::realpath(disk.dir().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string folder = real;
    std::free(real);
    sh("strace -f -qq -y -o '" + trace + "' -e trace=openat,fsync,pwrite64 '" + driver() + "' '" + disk.path() + "' "
       + std::to_string(c.startMiB * kMiB) + " " + std::to_string((c.startMiB + c.toLengthMiB) * kMiB) + " 2>/dev/null");
    std::ifstream lines(trace);
    int logMade = -1, folderSynced = -1, imageWritten = -1, n = 0;
    for (std::string line; std::getline(lines, line) && imageWritten < 0; ++n) {
        if (logMade < 0 && line.find("openat(") != std::string::npos && line.find("/velnar-undo-") != std::string::npos
            && line.find("O_CREAT") != std::string::npos)
            logMade = n;
        else if (logMade >= 0 && folderSynced < 0 && line.find("fsync(") != std::string::npos
                 && line.find("<" + folder + ">") != std::string::npos)
            folderSynced = n;
        else if (line.find("pwrite64(") != std::string::npos && line.find("/disk.img>") != std::string::npos)
            imageWritten = n;
    }
    ASSERT_GE(logMade, 0) << "no undo log was made";
    ASSERT_GE(imageWritten, 0) << "the resizer wrote nothing";
    EXPECT_GT(folderSynced, logMade) << "the folder was not synced after the log was made";
    EXPECT_LT(folderSynced, imageWritten) << "the resizer wrote before the folder was synced";
    expectWholeAfterNextStart(disk, c);
}

// A host that stays full: the resizer fails at its first write and the repair's table write
// fails too; the journal keeps the work, the answer says the disk waits for its repair, and the
// next start, with room again, finishes it.
TEST_P(ResizeFaults, HostFullForGoodIsUndoneAtTheNextStart)
{
    const ResizeCase &c = GetParam();
    SafetyDisk disk(c.fs, c.startMiB, c.lengthMiB);
    if (c.crashed)
        disk.crash();
    const DriverRun run = commitUnderStrace(disk, c, "error=ENOSPC:when=1+");
    EXPECT_EQ(run.answer, VE_UPDATE_PARTITION) << "the answer does not say the disk waits for its repair";
    EXPECT_NE(run.log.find("could not finish: undid a resize"), std::string::npos) << run.log;
    EXPECT_EQ(::access((disk.path() + ".velnar-journal").c_str(), F_OK), 0) << "the journal was dropped";
    expectWholeAfterNextStart(disk, c);
}

// A host file system that really fills up: the image on a small one of its own, left with room
// for the journal and little more. The resize runs out of room where its undo log grows or where
// the resizer writes into the image's holes; either way it is undone and answers "no space".
TEST_P(ResizeFaults, HostThatFillsUpUnderTheResizeIsUndone)
{
    const ResizeCase &c = GetParam();
    const char *saved = std::getenv("TMPDIR");
    const std::string keep = saved ? saved : "/tmp";
    const std::string dir = keep + "/small-host-resize";
    sh("mkdir -p '" + dir + "'");
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=200m") != 0) {
        ::rmdir(dir.c_str());
        GTEST_SKIP() << "this machine does not let the test mount a file system";
    }
    ::setenv("TMPDIR", dir.c_str(), 1);
    {
        SafetyDisk disk(c.fs, c.startMiB, c.lengthMiB);
        if (c.crashed)
            disk.crash();
        // The journal takes its two backup areas and 512 KiB of records; 64 KiB beyond it is
        // less than either resize writes.
        struct statvfs st {};
        ::statvfs(dir.c_str(), &st);
        const uint64_t margin = 2 * velnar::Journal::kBackupBytes + (576u << 10);
        sh("fallocate -l " + std::to_string(uint64_t(st.f_bavail) * st.f_frsize - margin) + " '" + dir + "/filler'");
        // Its log goes where there is room.
        const DriverRun run = commitUnderStrace(disk, c, "", "/dev/null", keep + "/small-host-driver.err");
        // The repair at once may find no room for the letters file either: the disk then waits
        // for the next start, and the answer says so.
        EXPECT_TRUE(run.answer == VE_ENOSPC || run.answer == VE_UPDATE_PARTITION) << run.answer << "\n" << run.log;
        EXPECT_NE(run.log.find("undid a resize"), std::string::npos) << run.log;
        sh("rm -f '" + dir + "/filler'");
        expectWholeAfterNextStart(disk, c);
    }
    ::setenv("TMPDIR", keep.c_str(), 1);
    ::umount2(dir.c_str(), MNT_DETACH);
    ::rmdir(dir.c_str());
}

// The engine killed while its resizer runs: the resizer dies with it instead of writing on
// under the next start's repair.
TEST_P(ResizeFaults, EngineKilledWhileItsResizerRunsIsUndoneAtTheNextStart)
{
    const ResizeCase &c = GetParam();
    SafetyDisk disk(c.fs, c.startMiB, c.lengthMiB);
    if (c.crashed)
        disk.crash();
    // The resizer waits at a write half-way (both make more than 200); meanwhile the engine is
    // killed.
    const std::string inject = "inject=pwrite64:delay_enter=4s:when=100";
    const std::string program = driver(), from = std::to_string(c.startMiB * kMiB),
                      to = std::to_string((c.startMiB + c.toLengthMiB) * kMiB);
    const pid_t tracer = ::fork();
    ASSERT_GE(tracer, 0);
    if (tracer == 0) {
        ::execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64", "-e", inject.c_str(), "-P",
                 disk.path().c_str(), program.c_str(), disk.path().c_str(), from.c_str(), to.c_str(),
                 static_cast<char *>(nullptr));
        ::_exit(127);
    }
    // The engine is the tracer's child; the resizer is the engine's.
    auto childOf = [](pid_t parent) {
        std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
        pid_t child = 0;
        children >> child;
        return child;
    };
    pid_t engine = 0;
    for (int i = 0; i < 400 && (engine == 0 || childOf(engine) == 0 || sh("ls '" + disk.dir() + "' | grep -c velnar-undo") != "1\n"); ++i) {
        engine = childOf(tracer);
        ::usleep(10000);
    }
    ASSERT_NE(engine, 0);
    ASSERT_EQ(::kill(engine, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(tracer, &status, 0), tracer);
    EXPECT_NE(leftovers(disk), "") << "the engine ended before its resizer started";
    expectWholeAfterNextStart(disk, c);
}

// The engine's own writes after a resizer succeeded: the table entry. A failure there leaves the
// journal's Commit record, which the repair (at once, or at the next start) carries out.
TEST_P(ResizeFaults, FailedTableWriteAfterTheResizerIsFinished)
{
    const ResizeCase &c = GetParam();
    SafetyDisk disk(c.fs, c.startMiB, c.lengthMiB);
    if (c.crashed)
        disk.crash();
    for (bool lasting : {false, true}) {
        SCOPED_TRACE(lasting ? "for good" : "once");
        disk.restore();
        {
            Engine engine({disk.path()}, [&] { return std::make_unique<FullHostImage>(1, lasting); });
            ASSERT_EQ(engine.OpAddResize(0, 1, c.startMiB * kMiB, (c.startMiB + c.toLengthMiB) * kMiB), VE_OK);
            // Once, the repair made at once writes the table and the resize is done; for good,
            // that repair fails too: the answer says the disk waits for it.
            EXPECT_EQ(engine.OpCommit(), lasting ? VE_UPDATE_PARTITION : VE_OK);
        }
        expectWholeAfterNextStart(disk, c);
        uint64_t start = 0, length = 0;
        disk.entry(start, length);
        EXPECT_EQ(length, c.toLengthMiB * kMiB) << "the table was not finished";
    }
}

INSTANTIATE_TEST_SUITE_P(InPlace, ResizeFaults,
                         ::testing::Values(ResizeCase{"ntfs_shrink", Fs::Ntfs, 32, 48, 40, false},
                                           ResizeCase{"ext4_grow", Fs::Ext4, 16, 40, 64, false},
                                           // Its journal is replayed first, under the same undo log.
                                           ResizeCase{"ext4_grow_after_a_crash", Fs::Ext4, 16, 40, 64, true}),
                         [](const ::testing::TestParamInfo<ResizeCase> &info) { return std::string(info.param.name); });

} // namespace
