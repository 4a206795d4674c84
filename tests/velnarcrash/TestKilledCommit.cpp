// The engine is killed (SIGKILL) at writes spread over a move or a resize, and started again on
// the image: the start must leave the one partition whole, where its entry says, with its
// checker content and every file as it was, and no journal or temporary copy behind.
#include "Engine.h"
#include "Journal.h"
#include "SafetyDisk.h"
#include "jobs/PartitionFile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace velnar;

namespace {

struct KillCase {
    const char *name;
    Fs fs;
    uint64_t startMiB, lengthMiB;
    bool move;                 // a move, else a resize
    uint64_t toStartMiB, toLengthMiB;
    int points;                // kills spread over the commit's writes
};

void PrintTo(const KillCase &c, std::ostream *os)
{
    *os << c.name;
}

uint32_t onlyPartition(Engine &engine)
{
    int count = 0;
    engine.OpGetPartitionCount(0, &count);
    std::vector<PartitionInfo> records(size_t(std::max(count, 0)));
    engine.OpGetPartitions(0, records.data(), count);
    for (const PartitionInfo &r : records)
        if (r.PartitionType != PSI_Unallocated)
            return r.part_num;
    return 0;
}

// Queues the case and commits it on an engine whose image is made by makeImage; the commit's
// answer.
int commit(const SafetyDisk &disk, const KillCase &c, const Engine::ImageFactory &makeImage)
{
    Engine engine({disk.path()}, makeImage);
    const uint32_t part = onlyPartition(engine);
    const uint64_t start = c.toStartMiB * kMiB, end = start + c.toLengthMiB * kMiB;
    const int rc = c.move ? engine.OpAddMove(0, int(part), start, end) : engine.OpAddResize(0, int(part), start, end);
    return rc != VE_OK ? rc : engine.OpCommit();
}

std::string leftovers(const SafetyDisk &disk)
{
    const char *tmp = std::getenv("TMPDIR");
    return sh("(ls " + disk.path() + ".velnar-journal " + disk.dir() + "/velnar-part-* " + disk.dir() + "/velnar-undo-* "
              + std::string(tmp && *tmp ? tmp : "/tmp") + "/velnar-part-* "
              + std::string(tmp && *tmp ? tmp : "/tmp") + "/velnar-tmp-*/velnar-part-* 2>/dev/null)");
}

// Every temporary partition copy under $TMPDIR, one path a line.
std::string tempCopies()
{
    const char *tmp = std::getenv("TMPDIR");
    return sh("find '" + std::string(tmp && *tmp ? tmp : "/tmp") + "' -name 'velnar-part-*' | sort");
}

class KilledCommit : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledCommit, NextStartLeavesThePartitionWhole)
{
    const KillCase &c = GetParam();
    SafetyDisk disk(c.fs, c.startMiB, c.lengthMiB);

    // A run to the end counts the writes and shows the case itself works.
    uint64_t writes = 0;
    ASSERT_EQ(commit(disk, c, [&] { return std::make_unique<KillingImage>(0, &writes); }), VE_OK);
    uint64_t start = 0, length = 0;
    disk.entry(start, length);
    ASSERT_EQ(start, c.toStartMiB * kMiB);
    ASSERT_EQ(length, c.toLengthMiB * kMiB);
    ASSERT_EQ(disk.problems(), "");
    ASSERT_GT(writes, uint64_t(c.points));

    for (int i = 1; i <= c.points; ++i) {
        const uint64_t killAt = std::max<uint64_t>(1, writes * uint64_t(i) / uint64_t(c.points + 1));
        SCOPED_TRACE("killed at write " + std::to_string(killAt) + " of " + std::to_string(writes));
        disk.restore();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            uint64_t count = 0;
            commit(disk, c, [&] { return std::make_unique<KillingImage>(killAt, &count); });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the commit ran to its end";

        {
            Engine again({disk.path()}); // repairs the image before it reads it
            EXPECT_NE(onlyPartition(again), 0u);
        }
        disk.entry(start, length);
        const bool old = start == c.startMiB * kMiB && length == c.lengthMiB * kMiB;
        const bool made = start == c.toStartMiB * kMiB && length == c.toLengthMiB * kMiB;
        // A shrink that moves the start as well is shrunk in place first; a grow that moves is
        // moved first.
        const bool shrunk = start == c.startMiB * kMiB && length == c.toLengthMiB * kMiB && c.toLengthMiB < c.lengthMiB;
        const bool moved = start == c.toStartMiB * kMiB && length == c.lengthMiB * kMiB && c.toLengthMiB > c.lengthMiB;
        EXPECT_TRUE(old || made || shrunk || moved) << "entry " << start << "+" << length;
        EXPECT_EQ(disk.problems(), "");
        EXPECT_EQ(leftovers(disk), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kills, KilledCommit,
    ::testing::Values(KillCase{"ext4_move_left_over_itself", Fs::Ext4, 64, 48, true, 56, 48, 4},
                      KillCase{"ext4_move_right_over_itself", Fs::Ext4, 16, 48, true, 32, 48, 4},
                      // A resize in place writes little through the engine: its table, its flushes
                      // (the resizer's own writes are tests/velnarsafety's).
                      KillCase{"ext4_grow", Fs::Ext4, 16, 40, false, 16, 64, 2},
                      KillCase{"ext4_shrink", Fs::Ext4, 16, 64, false, 16, 48, 2},
                      KillCase{"ntfs_grow", Fs::Ntfs, 16, 40, false, 16, 64, 2},
                      KillCase{"ntfs_shrink", Fs::Ntfs, 32, 48, false, 32, 40, 2},
                      KillCase{"ntfs_grow_moving_left", Fs::Ntfs, 32, 40, false, 24, 56, 3},
                      KillCase{"ext4_shrink_moving_right", Fs::Ext4, 16, 64, false, 24, 48, 3},
                      KillCase{"fat32_move_right_by_less_than_a_chunk", Fs::Fat32, 16, 64, true, 17, 64, 4}),
    [](const ::testing::TestParamInfo<KillCase> &info) { return std::string(info.param.name); });

} // namespace

// The checker's and the formatter's copies live under $TMPDIR, not in the journal: a job killed
// while it holds one leaves it there, and the next start removes it, but not the copy of a job
// that is still running.
TEST(KilledJob, NextStartRemovesItsTemporaryCopyAndKeepsALiveOne)
{
    SafetyDisk disk(Fs::Fat32, 16, 64, 96);
    ASSERT_EQ(tempCopies(), "");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DiskImage image;
        if (image.open(disk.path(), false) != VE_OK)
            ::_exit(2);
        jobs::PartitionFile copy;
        copy.copyFrom(image, 16 * kMiB * 512, 64 * kMiB * 512, [](uint64_t done, uint64_t total) {
            if (done >= total / 2)
                ::raise(SIGKILL);
            return true;
        });
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "exit " << WEXITSTATUS(status);
    const std::string abandoned = tempCopies();
    ASSERT_NE(abandoned, "") << "the killed job held no copy";

    jobs::PartitionFile live;
    ASSERT_EQ(live.create(kMiB * 512), VE_OK);
    {
        Engine again({disk.path()});
        EXPECT_NE(onlyPartition(again), 0u);
    }
    EXPECT_EQ(tempCopies(), live.path() + "\n") << "before the start: " << abandoned;
    EXPECT_EQ(disk.problems(), "");
}
