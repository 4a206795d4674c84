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
// writes ("error=EIO:when=5", "signal=KILL:when=3", ...), empty for nothing. With withItsTool, a
// resizer killed takes the engine with it.
DriverRun commitUnderStrace(const SafetyDisk &disk, const ResizeCase &c, const std::string &inject,
                            const std::string &trace = "/dev/null", std::string err = std::string(),
                            bool withItsTool = false)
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
                               + (withItsTool ? " killed-with-its-tool" : "") + " 2>'" + err + "')");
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
DriverRun injectAt(const SafetyDisk &disk, const ResizeCase &c, const std::string &kind, uint64_t &at, bool &fired,
                   bool withItsTool = false)
{
    const std::string trace = disk.dir() + "/fault.trace";
    DriverRun run;
    fired = false;
    for (int attempt = 0; attempt < 3 && !fired; ++attempt) {
        disk.restore();
        run = commitUnderStrace(disk, c, kind + ":when=" + std::to_string(at), trace, std::string(), withItsTool);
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

// The undo log is made, its name durable in the image's folder (the folder is synced after it is
// made), before the journal's record needs it, and the journal's own name is durable before the
// resizer writes: a power cut can leave neither a record without its log nor a log without its
// journal, which would read as a leftover.
TEST_P(ResizeFaults, UndoLogIsInItsFolderForGoodBeforeTheJournalNeedsIt)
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
    int logMade = -1, journalMade = -1, journalWritten = -1, imageWritten = -1, n = 0;
    std::vector<int> folderSyncs;
    for (std::string line; std::getline(lines, line) && imageWritten < 0; ++n) {
        const bool made = line.find("openat(") != std::string::npos && line.find("O_CREAT") != std::string::npos;
        if (made && logMade < 0 && line.find("disk.img.velnar-undo") != std::string::npos)
            logMade = n;
        else if (made && journalMade < 0 && line.find("disk.img.velnar-journal") != std::string::npos)
            journalMade = n;
        else if (line.find("fsync(") != std::string::npos && line.find("<" + folder + ">") != std::string::npos)
            folderSyncs.push_back(n);
        else if (journalWritten < 0 && line.find("pwrite64(") != std::string::npos
                 && line.find("/disk.img.velnar-journal>") != std::string::npos)
            journalWritten = n;
        else if (line.find("pwrite64(") != std::string::npos && line.find("/disk.img>") != std::string::npos)
            imageWritten = n;
    }
    auto syncedBetween = [&](int from, int to) {
        return std::any_of(folderSyncs.begin(), folderSyncs.end(), [&](int s) { return s > from && s < to; });
    };
    ASSERT_GE(logMade, 0) << "no undo log was made";
    ASSERT_GE(journalWritten, 0) << "nothing was journalled";
    ASSERT_GE(imageWritten, 0) << "the resizer wrote nothing";
    EXPECT_LT(logMade, journalWritten) << "the journal's record came before its log";
    EXPECT_TRUE(syncedBetween(logMade, journalWritten)) << "the journal's record came before the log's name was durable";
    if (journalMade >= 0)
        EXPECT_TRUE(syncedBetween(journalMade, imageWritten)) << "the resizer wrote before the journal's name was durable";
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

// The image with its files as a kill left them, carried the ways a user carries them: moved into
// a folder of its own (mv), that folder copied whole (cp -a), and every file named after the
// image copied sparse into another folder and renamed after a new image name. The carried
// images.
std::vector<std::string> carry(const SafetyDisk &disk)
{
    const std::string d = disk.dir();
    must("cd " + q(d) + " && rm -rf moved whole renamed && mkdir moved renamed && mv disk.img disk.img.velnar* moved/ && "
         "cp -a moved whole && cp --sparse=always moved/disk.img* renamed/ && cd renamed && "
         "for f in disk.img*; do mv \"$f\" \"carried.img${f#disk.img}\"; done");
    return {d + "/moved/disk.img", d + "/whole/disk.img", d + "/renamed/carried.img"};
}

// The start of an engine on the image, with what it logged.
std::string start(const std::string &image)
{
    testing::internal::CaptureStderr();
    {
        Engine engine({image});
    }
    return testing::internal::GetCapturedStderr();
}

// A resize killed with its engine inside the resizer, at writes spread over it, then its image
// and files carried elsewhere: the start there puts the volume back whole, with every file, and
// leaves nothing of the repair behind. Carried without its undo log, or with the log's header
// cut short, the start changes no byte of the image and names the log.
class KilledResize : public ResizeFaults {};

TEST_P(KilledResize, IsUndoneWhereverItsFilesAreCarried)
{
    const ResizeCase &c = GetParam();
    SafetyDisk disk(c.fs, c.startMiB, c.lengthMiB);
    const uint64_t writes = toolWrites(disk, c);
    ASSERT_GT(writes, 20u);
    for (uint64_t point : {writes / 5, writes / 2, writes * 4 / 5}) {
        uint64_t at = point;
        bool fired = false;
        const DriverRun run = injectAt(disk, c, "signal=KILL", at, fired, true);
        SCOPED_TRACE("killed at write " + std::to_string(at) + " of " + std::to_string(writes));
        ASSERT_TRUE(fired) << "the kill was never met\n" << run.log;
        JournalRecord record;
        std::vector<uint8_t> backup;
        ASSERT_TRUE(Journal::load(Journal::pathFor(disk.path()), record, backup)) << run.log;
        ASSERT_EQ(record.kind, JournalRecord::Resize) << run.log;
        ASSERT_EQ(run.log.find("undid"), std::string::npos) << "the engine outlived its resizer\n" << run.log;

        const std::vector<std::string> carried = carry(disk);
        const std::string moved = carried.front(), log = Journal::undoLogFor(moved);
        const std::string without = disk.dir() + "/without", cut = disk.dir() + "/cut";
        must("rm -rf " + q(without) + " " + q(cut) + " && cp -a " + q(disk.dir() + "/moved") + " " + q(without) + " && cp -a "
             + q(disk.dir() + "/moved") + " " + q(cut) + " && rm " + q(without + "/disk.img.velnar-undo")
             + " && truncate -s 40 " + q(cut + "/disk.img.velnar-undo") + " && cp --sparse=always " + q(moved) + " "
             + q(disk.dir() + "/killed.img"));
        for (const std::string &image : {without + "/disk.img", cut + "/disk.img"}) {
            SCOPED_TRACE(image);
            const std::string said = start(image);
            EXPECT_EQ(sh("cmp " + q(image) + " " + q(disk.dir() + "/killed.img")), "") << said;
            EXPECT_NE(said.find("set aside"), std::string::npos) << said;
            EXPECT_NE(said.find(Journal::undoLogFor(image)), std::string::npos) << "the log is not named\n" << said;
            EXPECT_EQ(said.find("undid"), std::string::npos) << said;
        }
        for (const std::string &image : carried) {
            SCOPED_TRACE(image);
            const std::string said = start(image);
            EXPECT_NE(said.find("undid a resize"), std::string::npos) << said;
            EXPECT_EQ(said.find("set aside"), std::string::npos) << said;
            const std::string folder = image.substr(0, image.rfind('/'));
            EXPECT_EQ(sh("ls -a " + q(folder) + " | grep 'velnar-journal\\|velnar-undo\\|velnar-part' || true"), "");
            // Seen from outside where the disk's own tools look.
            must("cp --sparse=always " + q(image) + " " + q(disk.path()));
            uint64_t first = 0, length = 0;
            disk.entry(first, length);
            EXPECT_EQ(first, c.startMiB * kMiB);
            EXPECT_EQ(length, c.lengthMiB * kMiB);
            EXPECT_EQ(disk.problems(), "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Carried, KilledResize,
                         ::testing::Values(ResizeCase{"ext4_shrink", Fs::Ext4, 16, 64, 48},
                                           ResizeCase{"ntfs_shrink", Fs::Ntfs, 32, 48, 40}),
                         [](const ::testing::TestParamInfo<ResizeCase> &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(InPlace, ResizeFaults,
                         ::testing::Values(ResizeCase{"ntfs_shrink", Fs::Ntfs, 32, 48, 40, false},
                                           ResizeCase{"ext4_grow", Fs::Ext4, 16, 40, 64, false},
                                           // Its journal is replayed first, under the same undo log.
                                           ResizeCase{"ext4_grow_after_a_crash", Fs::Ext4, 16, 40, 64, true}),
                         [](const ::testing::TestParamInfo<ResizeCase> &info) { return std::string(info.param.name); });

} // namespace
