// A disk whose image something else holds (a loop device with a mount on it, another process
// writing it, another engine) is listed, but nothing on it is offered or queued, and a commit
// looks again before it writes.
#include "Engine.h"
#include "SafetyDisk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

using namespace velnar;

namespace {

std::vector<PartitionInfo> records(Engine &engine)
{
    int count = 0;
    engine.OpGetPartitionCount(0, &count);
    std::vector<PartitionInfo> out(size_t(std::max(count, 0)));
    engine.OpGetPartitions(0, out.data(), count);
    return out;
}

// The partition's and the first free region's masks, and the disk's.
struct Masks {
    uint32_t partition = 0, free = 0, disk = 0;
};

Masks masksOf(Engine &engine)
{
    Masks m;
    for (const PartitionInfo &r : records(engine)) {
        uint32_t mask = 0;
        EXPECT_EQ(engine.QuerySupportActions(0, int(r.part_num), &mask), VE_OK);
        (r.PartitionType == PSI_Unallocated ? m.free : m.partition) |= mask;
    }
    EXPECT_EQ(engine.QueryDiskSupportActions(0, &m.disk), VE_OK);
    return m;
}

uint32_t partitionNumber(Engine &engine)
{
    for (const PartitionInfo &r : records(engine))
        if (r.PartitionType != PSI_Unallocated)
            return r.part_num;
    return 0;
}

// Every change refused with the busy code, nothing queued, and from then on only reading
// offered.
void expectNothingChangeable(Engine &engine)
{
    const int part = int(partitionNumber(engine));
    const RemovePartitionParam plain{0, 0};
    EXPECT_EQ(engine.OpAddMove(0, part, 32 * kMiB, 80 * kMiB), VE_EBUSY);
    EXPECT_EQ(engine.OpAddResize(0, part, 16 * kMiB, 56 * kMiB), VE_EBUSY);
    EXPECT_EQ(engine.OpAddRemove(0, part, &plain), VE_EBUSY);
    EXPECT_EQ(engine.OpAddDeleteAll(0, &plain), VE_EBUSY);
    EXPECT_EQ(engine.OpGetPendingCount(), 0);
    const Masks m = masksOf(engine);
    EXPECT_EQ(m.partition, uint32_t(AF_Check)) << "only the check reads the volume where it lies";
    EXPECT_EQ(m.free, 0u);
    EXPECT_EQ(m.disk, 0u);
}

std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// A loop device over the partition's bytes, with its file system mounted when asked; undone
// when it goes.
class LoopMount {
public:
    LoopMount(const SafetyDisk &disk, bool mounted) : m_mountPoint(disk.dir() + "/mnt")
    {
        int status = 0;
        const std::string out = sh("losetup -f --show -o " + std::to_string(16 * kMiB * 512) + " --sizelimit "
                                       + std::to_string(48 * kMiB * 512) + " '" + disk.path() + "'",
                                   &status);
        if (status != 0) {
            m_why = "losetup is not permitted here: " + out;
            return;
        }
        m_device = trimmed(out);
        if (!mounted)
            return;
        const std::string mount = sh("mkdir -p '" + m_mountPoint + "' && mount '" + m_device + "' '" + m_mountPoint + "'", &status);
        if (status != 0)
            m_why = "mount is not permitted here: " + mount;
        else
            m_mounted = true;
    }
    ~LoopMount() { release(); }
    void release()
    {
        if (m_mounted)
            sh("umount '" + m_mountPoint + "'");
        if (!m_device.empty())
            sh("losetup -d '" + m_device + "'");
        m_mounted = false;
        m_device.clear();
    }
    // Why it could not be made; empty when it stands.
    const std::string &why() const { return m_why; }
    const std::string &mountPoint() const { return m_mountPoint; }

private:
    std::string m_mountPoint, m_device, m_why;
    bool m_mounted = false;
};

TEST(HeldImage, MountedThroughALoopDeviceNothingIsChangedAndTheMountKeepsItsFiles)
{
    SafetyDisk disk(Fs::Ext4, 16, 48);
    LoopMount held(disk, true);
    if (!held.why().empty())
        GTEST_SKIP() << held.why();
    {
        Engine engine({disk.path()});
        ASSERT_NE(partitionNumber(engine), 0u) << "the disk is listed";
        const Masks before = masksOf(engine);
        EXPECT_EQ(before.partition, uint32_t(AF_Check)) << "nothing offered before the user acts";
        EXPECT_EQ(before.free | before.disk, 0u);
        expectNothingChangeable(engine);
    }
    // What is written to the mount afterwards lands in the volume where the table says it is.
    ASSERT_EQ(sh("echo written-after > '" + held.mountPoint() + "/after.txt' && sync"), "");
    held.release();
    uint64_t start = 0, length = 0;
    disk.entry(start, length);
    EXPECT_EQ(start, 16 * kMiB);
    EXPECT_EQ(length, 48 * kMiB);
    EXPECT_EQ(disk.problems(), "");
    EXPECT_EQ(sh("(dd if='" + disk.path() + "' of='" + disk.dir() + "/p.fs' bs=1M skip=16 count=48 status=none && "
                 "debugfs -R 'cat /after.txt' '" + disk.dir() + "/p.fs' 2>/dev/null)"),
              "written-after\n");
}

TEST(HeldImage, CommitLooksAgainBeforeItWritesAndALaterOneGoesAhead)
{
    SafetyDisk disk(Fs::Ext4, 16, 48);
    Engine engine({disk.path()});
    const int part = int(partitionNumber(engine));
    ASSERT_EQ(engine.OpAddMove(0, part, 32 * kMiB, 80 * kMiB), VE_OK);
    {
        LoopMount held(disk, false);
        if (!held.why().empty())
            GTEST_SKIP() << held.why();
        const std::string before = sh("sha256sum < '" + disk.path() + "'");
        EXPECT_EQ(engine.OpCommit(), VE_EBUSY);
        EXPECT_EQ(sh("sha256sum < '" + disk.path() + "'"), before);
        EXPECT_EQ(masksOf(engine).disk, 0u) << "after the refusal the masks know it too";
    }
    ASSERT_EQ(engine.OpAddMove(0, int(partitionNumber(engine)), 32 * kMiB, 80 * kMiB), VE_OK);
    ASSERT_EQ(engine.OpCommit(), VE_OK);
    uint64_t start = 0, length = 0;
    disk.entry(start, length);
    EXPECT_EQ(start, 32 * kMiB);
    EXPECT_EQ(disk.problems(), "");
}

// A child process that runs hold(), tells the parent, and stays until the parent lets it go.
class Holder {
public:
    explicit Holder(const std::function<bool()> &hold)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            // Only what hold() opens: another program does not share this test's descriptors.
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != ready[1] && fd != release[0])
                    ::close(fd);
            const char ok = hold() ? 'y' : 'n';
            if (::write(ready[1], &ok, 1) != 1)
                ::_exit(2);
            char ignored;
            while (::read(release[0], &ignored, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char ok = 'n';
        m_ready = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~Holder()
    {
        if (m_release >= 0)
            ::close(m_release);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }
    bool ready() const { return m_ready; }

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_ready = false;
};

TEST(HeldImage, AnotherProcessWritingItHoldsItAReaderOrASecondEngineDoesNot)
{
    SafetyDisk disk(Fs::Ext4, 16, 48);
    struct Row {
        const char *name;
        std::function<bool(const std::string &)> hold;
        bool held;
    } rows[] = {
        {"open for writing", [](const std::string &p) { return ::open(p.c_str(), O_RDWR) >= 0; }, true},
        {"open for reading", [](const std::string &p) { return ::open(p.c_str(), O_RDONLY) >= 0; }, false},
        // It finds the lock taken and keeps the image only for reading.
        {"a second engine", [](const std::string &p) { return (new Engine({p}))->OpGetPendingCount() == 0; }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Engine engine({disk.path()});
        Holder holder([&] { return row.hold(disk.path()); });
        ASSERT_TRUE(holder.ready());
        if (row.held) {
            expectNothingChangeable(engine);
        } else {
            EXPECT_EQ(engine.OpAddMove(0, int(partitionNumber(engine)), 32 * kMiB, 80 * kMiB), VE_OK);
            EXPECT_EQ(engine.OpDiscardAll(), VE_OK);
        }
    }
}

// Another engine has the image: the disk's masks offer nothing that would be refused.
TEST(HeldImage, ADiskLockedByAnotherEngineOffersNoChange)
{
    SafetyDisk disk(Fs::Ext4, 16, 48);
    Engine first({disk.path()});
    Engine second({disk.path()});
    const Masks mine = masksOf(first);
    EXPECT_NE(mine.partition & AF_Move, 0u);
    EXPECT_NE(mine.free & AF_Create, 0u);
    EXPECT_NE(mine.disk & DAF_DeleteAllPartitions, 0u);
    expectNothingChangeable(second);
}

} // namespace

// Check repairs what it finds only on a disk this engine may write: a volume held by another
// writer keeps its bytes, faults and all.
TEST(HeldImage, CheckRepairsOnlyADiskNothingElseHolds)
{
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held by another writer" : "held by nothing else");
        SafetyDisk disk(Fs::Ext4, 16, 48);
        // The root folder's link count made wrong: e2fsck finds it, and fixes it with -y.
        uint64_t start = 0, length = 0;
        disk.entry(start, length);
        sh("debugfs -w -R 'sif <2> links_count 9' '" + disk.path() + "?offset=" + std::to_string(start * 512)
           + "' 2>/dev/null");
        ASSERT_NE(disk.problems(), "") << "the volume needs a check";
        const std::string before = sh("sha256sum < '" + disk.path() + "'");
        Engine engine({disk.path()});
        Holder holder([&] { return !held || ::open(disk.path().c_str(), O_RDWR) >= 0; });
        ASSERT_TRUE(holder.ready());
        EXPECT_EQ(engine.OpCheckPartition(0, int(partitionNumber(engine)), 1), 1) << "faults were found";
        if (held)
            EXPECT_EQ(sh("sha256sum < '" + disk.path() + "'"), before);
        else
            EXPECT_EQ(disk.problems(), "");
    }
}
