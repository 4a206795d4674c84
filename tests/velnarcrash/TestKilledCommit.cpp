// The engine is killed (SIGKILL) at writes spread over a move or a resize, and started again on
// the image: the start must leave the one partition whole, where its entry says, with its
// checker content and every file as it was, and no journal or temporary copy behind.
#include "CommitCheck.h"
#include "Engine.h"
#include "Journal.h"
#include "SafetyDisk.h"
#include "jobs/PartitionFile.h"

#include <signal.h>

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
    bool logical = false;      // the partition is a logical (SafetyDisk's layout)
};

void PrintTo(const KillCase &c, std::ostream *os)
{
    *os << c.name;
}

// The number of the partition that starts at sector start (any, when 0); 0 when none.
uint32_t onlyPartition(Engine &engine, uint64_t start = 0)
{
    int count = 0;
    engine.OpGetPartitionCount(0, &count);
    std::vector<PartitionInfo> records(size_t(std::max(count, 0)));
    engine.OpGetPartitions(0, records.data(), count);
    for (const PartitionInfo &r : records)
        if (r.PartitionType != PSI_Unallocated && (start == 0 || r.StartingOffset == start))
            return r.part_num;
    return 0;
}

// Queues the case and commits it on an engine whose image is made by makeImage; the commit's
// answer.
int commit(const SafetyDisk &disk, const KillCase &c, const Engine::ImageFactory &makeImage)
{
    Engine engine({disk.path()}, makeImage);
    const uint32_t part = onlyPartition(engine, c.startMiB * kMiB);
    const uint64_t start = c.toStartMiB * kMiB, end = start + c.toLengthMiB * kMiB;
    const int rc = c.move ? engine.OpAddMove(0, int(part), start, end) : engine.OpAddResize(0, int(part), start, end);
    return rc != VE_OK ? rc : commitChecked(engine);
}

std::string leftovers(const SafetyDisk &disk)
{
    const char *tmp = std::getenv("TMPDIR");
    return sh("(ls " + disk.path() + ".velnar-journal " + disk.path() + ".velnar-part " + disk.path() + ".velnar-undo "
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
    SafetyDisk disk(c.fs, c.startMiB, c.lengthMiB, 160, c.logical);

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
        ASSERT_TRUE(killedIn([&] {
            uint64_t count = 0;
            commit(disk, c, [&] { return std::make_unique<KillingImage>(killAt, &count); });
        })) << "the commit ran to its end";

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
                      // The repair of the move tells every copy of the shrunk volume's boot sector
                      // of its old start again.
                      KillCase{"ntfs_shrink_and_move_left", Fs::Ntfs, 32, 48, false, 24, 40, 4},
                      KillCase{"ntfs_grow_moving_left", Fs::Ntfs, 32, 40, false, 24, 56, 3},
                      KillCase{"ext4_shrink_moving_right", Fs::Ext4, 16, 64, false, 24, 48, 3},
                      KillCase{"fat32_move_right_by_less_than_a_chunk", Fs::Fat32, 16, 64, true, 17, 64, 4},
                      // The move overwrites the logical's own EBR, which must be back when the
                      // move is put back.
                      KillCase{"ext4_logical_move_left_over_its_table_sector", Fs::Ext4, 32, 48, true, 16, 48, 4, true}),
    [](const ::testing::TestParamInfo<KillCase> &info) { return std::string(info.param.name); });

} // namespace

// Kills at every write, flush and hole punch of a commit that changes a volume in place or a
// whole partition at once. After the next start the volume mounts with every file, under its
// old label or its new one; a shredded partition is gone or whole; a disk copy is an empty
// disk (the start says why) or a whole copy.
struct StepCase {
    const char *name;
    Fs fs;
    uint64_t lengthMiB; // of the partition at 16 MiB
    std::function<int(Engine &engine)> queue;
    enum class Expect { Relabelled, GoneOrWhole, CopiedOrEmpty } expect;
    const char *label;
};

void PrintTo(const StepCase &c, std::ostream *os)
{
    *os << c.name;
}

class KilledStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(KilledStep, NextStartLeavesOldOrNewAndNothingBetween)
{
    const StepCase &c = GetParam();
    SafetyDisk disk(c.fs, 16, c.lengthMiB, 64);
    const std::string target = disk.dir() + "/target.img";
    std::vector<std::string> images = {disk.path()};
    if (c.expect == StepCase::Expect::CopiedOrEmpty) {
        // A disk with a partition of its own, which the copy replaces.
        sh("truncate -s 64M '" + target + "' && printf 'label: dos\\nstart=2048, size=40000, type=7\\n' | sfdisk -q '" + target
           + "' && cp --sparse=always '" + target + "' '" + target + ".orig'");
        images.push_back(target);
    }
    auto run = [&](const Engine::ImageFactory &make) {
        Engine engine(images, make);
        const int rc = c.queue(engine);
        return rc != VE_OK ? rc : commitChecked(engine);
    };
    uint64_t steps = 0;
    ASSERT_EQ(run([&] { return std::make_unique<KillingImage>(0, &steps); }), VE_OK);

    for (uint64_t killAt = 1; killAt <= steps; ++killAt) {
        SCOPED_TRACE("killed at step " + std::to_string(killAt) + " of " + std::to_string(steps));
        disk.restore();
        if (images.size() > 1)
            sh("rm -f '" + target + "'.velnar* && cp --sparse=always '" + target + ".orig' '" + target + "'");
        ASSERT_TRUE(killedIn([&] {
            uint64_t count = 0;
            run([&] { return std::make_unique<KillingImage>(killAt, &count); });
        })) << "the commit ran to its end";

        testing::internal::CaptureStderr();
        {
            Engine again(images);
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(leftovers(disk), "");
        EXPECT_EQ(sh("ls -a '" + disk.dir() + "' | grep -c 'journal\\|tmp'"), "0\n") << log;
        uint64_t start = 0, length = 0;
        switch (c.expect) {
        case StepCase::Expect::Relabelled: {
            const std::string label = labelOf(disk);
            EXPECT_TRUE(label == "CRASH" || label == c.label) << "label " << label;
            EXPECT_EQ(disk.problems(), "");
            break;
        }
        case StepCase::Expect::GoneOrWhole:
            disk.entry(start, length);
            if (start != 0)
                EXPECT_EQ(disk.problems(), "") << "the entry stayed: " << log;
            break;
        case StepCase::Expect::CopiedOrEmpty: {
            const std::string table = sh("sfdisk -d '" + target + "' 2>/dev/null | grep -o 'start=.*'");
            if (table.empty()) {
                EXPECT_NE(log.find("left without partitions"), std::string::npos) << log;
                break;
            }
            if (table == sh("sfdisk -d '" + target + ".orig' 2>/dev/null | grep -o 'start=.*'"))
                break; // killed before the copy began
            // A whole copy: the source's checks hold for it.
            sh("cp --sparse=always '" + target + "' '" + disk.path() + "'");
            EXPECT_EQ(disk.problems(), "") << log;
            break;
        }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, KilledStep,
    ::testing::Values(StepCase{"ntfs_label", Fs::Ntfs, 40, [](Engine &e) { return e.OpAddSetLabel(0, 1, u"RENAMED"); },
                               StepCase::Expect::Relabelled, "RENAMED"},
                      StepCase{"fat32_label", Fs::Fat32, 40, [](Engine &e) { return e.OpAddSetLabel(0, 1, u"RENAMED"); },
                               StepCase::Expect::Relabelled, "RENAMED"},
                      StepCase{"ext4_shred",
                               Fs::Ext4,
                               24,
                               [](Engine &e) {
                                   const RemovePartitionParam shred{1, L_LOW};
                                   return e.OpAddRemove(0, 1, &shred);
                               },
                               StepCase::Expect::GoneOrWhole, ""},
                      StepCase{"ext4_disk_copy", Fs::Ext4, 40, [](Engine &e) { return e.OpCopyDisk(0, 1, 0); },
                               StepCase::Expect::CopiedOrEmpty, ""}),
    [](const ::testing::TestParamInfo<StepCase> &info) { return std::string(info.param.name); });

// A copy written back from beside the image is made there before the journal's record needs
// it: a kill once it is made, before that record or after the record that was done with it,
// leaves nothing behind after the next start.
TEST(KilledJob, CopyBesideTheImageNeverOutlivesTheNextStart)
{
    SafetyDisk disk(Fs::Ext4, 16, 48, 96);
    for (const bool done : {false, true}) {
        SCOPED_TRACE(done ? "killed after its record was done" : "killed before a record needed it");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DiskImage image;
            if (image.open(disk.path(), true) != VE_OK)
                ::_exit(2);
            Journal journal(Journal::pathFor(disk.path()), &image);
            jobs::PartitionFile copy;
            copy.setPath(Journal::writeBackFor(disk.path()));
            if (copy.create(64 * kMiB * 512) != VE_OK || (done && journal.finish() != VE_OK))
                ::_exit(3);
            ::raise(SIGKILL);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "exit " << WEXITSTATUS(status);
        EXPECT_EQ(sh("ls '" + disk.dir() + "' | grep -c velnar-part"), "1\n");
        {
            Engine again({disk.path()});
        }
        EXPECT_EQ(leftovers(disk), "");
    }
    EXPECT_EQ(disk.problems(), "");
}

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
