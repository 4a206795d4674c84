// One writer per image: a second engine lists a disk the first one holds but queues nothing
// against it, and a table changed behind an engine's back is never overwritten by its commit.
#include "CommitCheck.h"
#include "Engine.h"
#include "SafetyDisk.h"

#include <gtest/gtest.h>

using namespace velnar;

namespace {

int partitionCount(Engine &engine)
{
    int count = 0;
    engine.OpGetPartitionCount(0, &count);
    std::vector<PartitionInfo> records(static_cast<size_t>(count));
    engine.OpGetPartitions(0, records.data(), count);
    int used = 0;
    for (const PartitionInfo &r : records)
        used += r.PartitionType != PSI_Unallocated;
    return used;
}

TEST(TwoWriters, SecondEngineListsTheDiskButCannotChangeIt)
{
    SafetyDisk disk(Fs::Ext4, 16, 48);
    Engine first({disk.path()});
    Engine second({disk.path()});
    ASSERT_EQ(partitionCount(second), 1);

    const RemovePartitionParam plain{0, 0};
    EXPECT_EQ(second.OpAddMove(0, 1, 32 * kMiB, 80 * kMiB), VE_EBUSY);
    EXPECT_EQ(second.OpAddRemove(0, 1, &plain), VE_EBUSY);
    EXPECT_EQ(second.OpGetPendingCount(), 0);

    ASSERT_EQ(first.OpAddMove(0, 1, 32 * kMiB, 80 * kMiB), VE_OK);
    ASSERT_EQ(commitChecked(first), VE_OK);
    uint64_t start = 0, length = 0;
    disk.entry(start, length);
    EXPECT_EQ(start, 32 * kMiB);
    EXPECT_EQ(disk.problems(), "");
}

TEST(TwoWriters, CommitRefusesATableChangedSinceItWasRead)
{
    SafetyDisk disk(Fs::Ext4, 16, 48);
    Engine engine({disk.path()});
    const RemovePartitionParam plain{0, 0};
    ASSERT_EQ(engine.OpAddRemove(0, 1, &plain), VE_OK);

    // Another program adds a partition while the delete waits in the queue.
    int status = 0;
    const std::string out = sh("echo 'start=" + std::to_string(100 * kMiB) + ", size=" + std::to_string(20 * kMiB)
                                   + ", type=7' | sfdisk -q --append '" + disk.path() + "'",
                               &status);
    ASSERT_EQ(status, 0) << out;
    const std::string before = sh("sfdisk -d '" + disk.path() + "'");

    EXPECT_EQ(commitChecked(engine), VE_EBUSY);
    EXPECT_EQ(sh("sfdisk -d '" + disk.path() + "'"), before);
    EXPECT_EQ(partitionCount(engine), 2) << "the engine reads the disk as it is now";
}

} // namespace
