// A host file system without room for the new volume: the conversion answers "no space" before
// the image changes; one that fills up while it runs takes nothing the conversion holds; and a
// write-back whose writes fail is finished from the journal once there is room again.
#include "ConvertHelpers.h"
#include "FatDisk.h"
#include "SafetyDisk.h"
#include "VolumeTree.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

using namespace velnar;

namespace {

// A tmpfs of its own as TMPDIR for the disks made meanwhile; skipped where mounting is not
// allowed.
class SmallHost {
public:
    SmallHost()
    {
        const char *tmp = std::getenv("TMPDIR");
        m_saved = tmp ? tmp : "";
        // A folder of its own each time: the engine keeps its temporary folder per TMPDIR.
        std::string pattern = (m_saved.empty() ? std::string("/tmp") : m_saved) + "/small-host-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        m_dir = ::mkdtemp(name.data()) ? name.data() : "";
        m_mounted = !m_dir.empty() && ::mount("tmpfs", m_dir.c_str(), "tmpfs", 0, "size=160m") == 0;
        if (m_mounted)
            ::setenv("TMPDIR", m_dir.c_str(), 1);
    }
    ~SmallHost()
    {
        ::setenv("TMPDIR", m_saved.c_str(), 1);
        if (m_mounted)
            ::umount2(m_dir.c_str(), MNT_DETACH);
        ::rmdir(m_dir.c_str());
    }
    bool mounted() const { return m_mounted; }
    void empty() const { sh("rm -f '" + m_dir + "'/filler-*"); }
    // Takes all but margin bytes of what is free; false when it could not.
    bool fill(uint64_t margin) const
    {
        struct statvfs st {};
        ::statvfs(m_dir.c_str(), &st);
        const uint64_t free = uint64_t(st.f_bavail) * st.f_frsize;
        int status = -1;
        if (free > margin)
            sh("fallocate -l " + std::to_string(free - margin) + " '" + m_dir + "/filler-" + std::to_string(++m_fillers) + "'",
               &status);
        return status == 0;
    }

private:
    std::string m_saved;
    std::string m_dir;
    bool m_mounted = false;
    mutable int m_fillers = 0;
};

struct FullCase {
    const char *name;
    int fillAtPercent; // -1: the host is full before the commit starts
    int code;          // the commit's answer
};

void PrintTo(const FullCase &c, std::ostream *os)
{
    *os << c.name;
}

class HostFills : public ::testing::TestWithParam<FullCase> {};

TEST_P(HostFills, LeavesTheFatAsItWasOrTheWholeNtfs)
{
    SmallHost host;
    if (!host.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a file system";
    FatDisk disk(32, 1, 64, 72, "FULLHOST");
    disk.fill(manyFiles(200, 16 << 20));
    const VolumeTree before = fatTree(disk.path(), disk.offset(), disk.length());
    const std::string digest = disk.digest();

    {
        Engine engine({disk.path()});
        ConvertPartitionParam param{FST_NTFS, PC_Primary, {}};
        ASSERT_EQ(engine.OpAddConvert(0, int(onlyPartition(engine)), &param), VE_OK);
        ProgressSink sink;
        bool filled = false;
        if (GetParam().fillAtPercent < 0)
            filled = host.fill(4 << 20);
        else
            sink.onProgress = [&](int) {
                if (!filled && sink.percent >= GetParam().fillAtPercent)
                    filled = host.fill(64 << 10);
                return 0;
            };
        engine.SetNotifySink(&sink);
        EXPECT_EQ(engine.OpCommit(), GetParam().code);
        EXPECT_TRUE(filled) << "the host never filled";
    }
    host.empty();
    if (GetParam().code != VE_OK)
        EXPECT_EQ(disk.digest(), digest);
    EXPECT_EQ(problems(disk, before, GetParam().code == VE_OK), "");
}

INSTANTIATE_TEST_SUITE_P(Moments, HostFills,
                         ::testing::Values(FullCase{"before_the_commit", -1, VE_ENOSPC},
                                           // The room was held when the commit began.
                                           FullCase{"while_files_are_copied", 30, VE_OK}),
                         [](const ::testing::TestParamInfo<FullCase> &info) { return std::string(info.param.name); });

struct FailCase {
    const char *name;
    uint64_t failAt; // the image write that fails
    bool lasting;    // and every one after it: the write-back waits for the next start
};

void PrintTo(const FailCase &c, std::ostream *os)
{
    *os << c.name;
}

class WriteBackFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(WriteBackFails, NtfsIsFinishedFromTheJournal)
{
    FatDisk disk(16, 1, 48, 56, "FAILING");
    disk.fill(manyFiles(150, 6 << 20));
    const VolumeTree before = fatTree(disk.path(), disk.offset(), disk.length());
    const int rc = convertOnly(disk.path(), nullptr,
                               [] { return std::make_unique<FullHostImage>(GetParam().failAt, GetParam().lasting); });
    // The commit answers what the disk holds: the whole NTFS once the repair made at once
    // finished the write-back, the FAT as it was when the write-back never began (the failure),
    // or, when the repair could not write either, that the disk waits for the next start, which
    // finishes it.
    if (GetParam().lasting)
        EXPECT_EQ(rc, VE_UPDATE_PARTITION);
    else
        EXPECT_TRUE(rc == VE_OK || rc == VE_ENOSPC) << rc;
    { Engine again({disk.path()}); } // room again: the start finishes what the journal holds
    EXPECT_EQ(problems(disk, before, rc != VE_ENOSPC), "");
}

INSTANTIATE_TEST_SUITE_P(Points, WriteBackFails,
                         ::testing::Values(FailCase{"first_write_once", 1, false}, FailCase{"third_write_for_good", 3, true}),
                         [](const ::testing::TestParamInfo<FailCase> &info) { return std::string(info.param.name); });

} // namespace
