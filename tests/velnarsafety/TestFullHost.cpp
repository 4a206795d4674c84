// A host file system that fills up under the image: the operation answers with the "no space"
// code and the disk is as it was, whether the space runs out before the work (a small file
// system made here, where this machine lets the test mount one) or in the middle of it (a
// write that fails).
#include "CommitCheck.h"
#include "Engine.h"
#include "SafetyDisk.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>

using namespace velnar;

namespace {

struct FullCase {
    const char *name;
    uint64_t failAt;  // the image write that fails
    bool lasting;     // and every one after it: the repair waits for the next start
};

class WriteFailsMidway : public ::testing::TestWithParam<FullCase> {};

TEST_P(WriteFailsMidway, MoveIsPutBackAndAnswersNoSpace)
{
    SafetyDisk disk(Fs::Ext4, 16, 48);
    {
        Engine engine({disk.path()}, [] { return std::make_unique<FullHostImage>(GetParam().failAt, GetParam().lasting); });
        ASSERT_EQ(engine.OpAddMove(0, 1, 32 * kMiB, 80 * kMiB), VE_OK);
        // A repair that cannot write either waits for the next start, and the answer says so.
        EXPECT_EQ(commitChecked(engine), GetParam().lasting ? VE_UPDATE_PARTITION : VE_ENOSPC);
    }
    if (GetParam().lasting)
        Engine again({disk.path()}); // space again: the start finishes putting it back
    uint64_t start = 0, length = 0;
    disk.entry(start, length);
    EXPECT_EQ(start, 16 * kMiB);
    EXPECT_EQ(disk.problems(), "");
    EXPECT_NE(::access((disk.path() + ".velnar-journal").c_str(), F_OK), 0);
}

TEST_P(WriteFailsMidway, DiskCopyLeavesNoPartitionsAndNoTemporaryFile)
{
    SafetyDisk disk(Fs::Ext4, 16, 48);
    const std::string target = disk.dir() + "/target.img";
    sh("truncate -s 200M '" + target + "'");
    {
        Engine engine({disk.path(), target}, [] { return std::make_unique<FullHostImage>(GetParam().failAt, GetParam().lasting); });
        ASSERT_EQ(engine.OpCopyDisk(0, 1, 0), VE_OK);
        EXPECT_EQ(commitChecked(engine), GetParam().lasting ? VE_UPDATE_PARTITION : VE_ENOSPC);
    }
    if (GetParam().lasting)
        Engine again({disk.path(), target});
    EXPECT_EQ(sh("sfdisk -d '" + target + "' | grep -c start="), "0\n");
    EXPECT_EQ(sh("ls '" + disk.dir() + "' | grep -c tmp"), "0\n");
    EXPECT_EQ(disk.problems(), "");
}

INSTANTIATE_TEST_SUITE_P(Points, WriteFailsMidway,
                         ::testing::Values(FullCase{"at_the_first_write", 1, false},
                                           FullCase{"after_a_few_chunks", 6, false},
                                           FullCase{"for_good_after_a_few_chunks", 6, true}),
                         [](const ::testing::TestParamInfo<FullCase> &info) { return std::string(info.param.name); });

// A tmpfs of its own, filled up to a margin; skipped where mounting is not allowed.
class SmallHost {
public:
    SmallHost()
    {
        const char *tmp = std::getenv("TMPDIR");
        dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/small-host";
        sh("mkdir -p '" + dir + "'");
        mounted = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=200m") == 0;
    }
    ~SmallHost()
    {
        if (mounted)
            ::umount2(dir.c_str(), MNT_DETACH);
        ::rmdir(dir.c_str());
    }
    // Leaves margin bytes free.
    void fill(uint64_t margin)
    {
        struct statvfs st {};
        ::statvfs(dir.c_str(), &st);
        const uint64_t free = uint64_t(st.f_bavail) * st.f_frsize;
        sh("fallocate -l " + std::to_string(free - margin) + " '" + dir + "/filler'");
    }
    std::string dir;
    bool mounted = false;
};

TEST(FullHostFileSystem, MoveAndDiskCopyStopBeforeTheyStart)
{
    SmallHost host;
    if (!host.mounted)
        GTEST_SKIP() << "this machine does not let the test mount a file system";
    const char *saved = std::getenv("TMPDIR");
    const std::string keep = saved ? saved : "";
    ::setenv("TMPDIR", host.dir.c_str(), 1);
    {
        SafetyDisk disk(Fs::Ext4, 16, 48);
        const std::string target = disk.dir() + "/target.img";
        sh("truncate -s 200M '" + target + "'");
        const std::string table = sh("sfdisk -d '" + disk.path() + "'");
        host.fill(2u << 20);
        {
            Engine engine({disk.path(), target});
            ASSERT_EQ(engine.OpAddMove(0, 1, 32 * kMiB, 80 * kMiB), VE_OK);
            EXPECT_EQ(commitChecked(engine), VE_ENOSPC);
            ASSERT_EQ(engine.OpCopyDisk(0, 1, 0), VE_OK);
            EXPECT_EQ(commitChecked(engine), VE_ENOSPC);
        }
        sh("rm -f '" + host.dir + "/filler'");
        EXPECT_EQ(sh("sfdisk -d '" + disk.path() + "'"), table);
        EXPECT_EQ(disk.problems(), "");
        EXPECT_EQ(sh("sfdisk -d '" + target + "' 2>&1 | grep -c start="), "0\n");
        EXPECT_EQ(sh("ls -a '" + disk.dir() + "' | grep -c 'tmp\\|journal'"), "0\n");
    }
    ::setenv("TMPDIR", keep.c_str(), 1);
}

} // namespace
