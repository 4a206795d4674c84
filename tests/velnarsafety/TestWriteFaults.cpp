// A write that fails in the middle of a commit is handled like a kill there: whatever the step
// had done is put right at once (or, when the disk still refuses, at the next start), and the
// volume then passes its checker with every file, its entry and label either the old ones or
// the new ones. Each case fails every write of its commit in turn, once with a write error
// that goes away and once with a host file system that stays full.
#include "CommitCheck.h"
#include "Engine.h"
#include "Journal.h"
#include "SafetyDisk.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

using namespace velnar;

namespace {

struct FaultCase {
    const char *name;
    Fs fs;
    uint64_t startMiB, lengthMiB;
    // Queues the operation on the engine's one partition.
    std::function<int(Engine &engine)> queue;
    uint64_t toStartMiB; // where the partition starts when the operation went through
    const char *label;   // the label it has then
};

void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.name;
}

int commit(const SafetyDisk &disk, const FaultCase &c, const Engine::ImageFactory &makeImage)
{
    Engine engine({disk.path()}, makeImage);
    const int rc = c.queue(engine);
    return rc != VE_OK ? rc : commitChecked(engine);
}

class WriteFailsAtEveryPoint : public ::testing::TestWithParam<FaultCase> {};

TEST_P(WriteFailsAtEveryPoint, VolumeIsOldOrNewAndWhole)
{
    const FaultCase &c = GetParam();
    SafetyDisk disk(c.fs, c.startMiB, c.lengthMiB, 96);

    uint64_t writes = 0;
    ASSERT_EQ(commit(disk, c, [&] { return std::make_unique<FullHostImage>(0, false, VE_OK, &writes); }), VE_OK);
    uint64_t start = 0, length = 0;
    disk.entry(start, length);
    ASSERT_EQ(start, c.toStartMiB * kMiB);
    ASSERT_EQ(labelOf(disk), c.label);
    ASSERT_EQ(disk.problems(), "");

    int completed = 0;
    for (const int code : {VE_WRITE_DISK, VE_ENOSPC}) {
        const bool lasting = code == VE_ENOSPC;
        for (uint64_t failAt = 1; failAt <= writes; ++failAt) {
            SCOPED_TRACE(std::string(lasting ? "lasting " : "") + "error " + std::to_string(code) + " at write "
                         + std::to_string(failAt) + " of " + std::to_string(writes));
            disk.restore();
            const int answer = commit(disk, c, [&] { return std::make_unique<FullHostImage>(failAt, lasting, code); });
            disk.entry(start, length);
            const std::string label = labelOf(disk);
            const bool changed = start == c.toStartMiB * kMiB && label == c.label;
            const bool untouched = start == c.startMiB * kMiB && label == "CRASH";
            // Success when the repair made at once completed the change; else the failure's own
            // code once it was put right (or nothing was changed), and the one that says the disk
            // still waits for its repair when even that could not write.
            if (lasting)
                EXPECT_TRUE(answer == VE_UPDATE_PARTITION || (answer == code && untouched)) << answer;
            else
                EXPECT_EQ(answer, changed ? VE_OK : code);
            completed += answer == VE_OK;
            {
                Engine again({disk.path()});
            }
            disk.entry(start, length);
            EXPECT_TRUE(start == c.startMiB * kMiB || start == c.toStartMiB * kMiB) << "entry at " << start;
            const std::string after = labelOf(disk);
            EXPECT_TRUE(after == "CRASH" || after == c.label) << "label " << after;
            EXPECT_EQ(disk.problems(), "");
            EXPECT_NE(::access(Journal::pathFor(disk.path()).c_str(), F_OK), 0) << "the repair did not finish";
        }
    }
    // The new label's writes fail after the journal holds them all.
    if (std::string(c.label) != "CRASH")
        EXPECT_GT(completed, 0) << "no failure was completed by its repair";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteFailsAtEveryPoint,
    ::testing::Values(FaultCase{"ntfs_label",
                                Fs::Ntfs, 16, 32,
                                [](Engine &e) { return e.OpAddSetLabel(0, 1, u"RENAMED"); }, 16, "RENAMED"},
                      FaultCase{"ntfs_move_right_over_itself", Fs::Ntfs, 16, 32,
                                [](Engine &e) { return e.OpAddMove(0, 1, 24 * kMiB, 56 * kMiB); }, 24, "CRASH"},
                      // By an alignment's MiB: in lanes, the journal holding their far blocks.
                      FaultCase{"ext4_move_right_by_one_mib", Fs::Ext4, 16, 32,
                                [](Engine &e) { return e.OpAddMove(0, 1, 17 * kMiB, 49 * kMiB); }, 17, "CRASH"}),
    [](const ::testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });

} // namespace
