// An answer says what happened to the disk: a commit that could not write everything it must
// changes nothing, and a request the table could not hold is refused when it is queued.
#include "CommitCheck.h"
#include "Engine.h"
#include "SafetyDisk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>

using namespace velnar;

namespace {

TEST(Answers, CommitThatCannotWriteTheLettersFileLeavesTheTableAlone)
{
    SafetyDisk disk(Fs::Ext4, 16, 48);
    const std::string before = sh("sfdisk -d '" + disk.path() + "'");
    // The letters file is written aside first; a folder in the way makes that fail.
    ASSERT_EQ(::mkdir((disk.path() + ".velnar.tmp").c_str(), 0755), 0);
    Engine engine({disk.path()});
    const RemovePartitionParam plain{0, 0};
    ASSERT_EQ(engine.OpAddRemove(0, 1, &plain), VE_OK);
    EXPECT_EQ(commitChecked(engine), VE_WRITE_DISK);
    EXPECT_EQ(sh("sfdisk -d '" + disk.path() + "'"), before);
    EXPECT_EQ(disk.problems(), "");
}

// A move keeps the partition's length: a range one sector shorter or longer is refused when it
// is queued (a resize asks for a new length), the range of its own length is taken.
TEST(Answers, MoveToARangeOfAnotherLengthIsRefusedAndNothingIsQueued)
{
    SafetyDisk disk(Fs::Fat32, 24, 150, 200);
    Engine engine({disk.path()});
    const uint64_t to = 16 * kMiB, length = 150 * kMiB;
    for (const uint64_t end : {to + length - 1, to + length + 1}) {
        SCOPED_TRACE(end - to);
        EXPECT_EQ(engine.OpAddMove(0, 1, to, end), VE_INVALID_PARTITION_LENGTH);
        EXPECT_EQ(engine.OpGetPendingCount(), 0);
    }
    ASSERT_EQ(engine.OpAddMove(0, 1, to, to + length), VE_OK);
    EXPECT_EQ(engine.OpGetPendingCount(), 1);
}

struct LogicalsCase {
    const char *name;
    int logicals; // on the disk before one more is asked for
    int answer;
};

class LogicalLimit : public ::testing::TestWithParam<LogicalsCase> {};

TEST_P(LogicalLimit, OneMoreLogicalIsQueuedOnlyBelowTheLimit)
{
    SafetyDisk disk(Fs::Ext4, 16, 48, 400);
    // The chain is written by hand: sfdisk stops at 60 logicals. Each logical takes a MiB from
    // its EBR on; the container holds free space after the last one.
    const uint64_t ext = 80 * kMiB;
    std::fstream image(disk.path(), std::ios::in | std::ios::out | std::ios::binary);
    auto slot = [&](uint64_t sector, int index, uint8_t type, uint32_t start, uint32_t count) {
        uint8_t entry[16] = {};
        entry[4] = type;
        std::memcpy(entry + 8, &start, 4);
        std::memcpy(entry + 12, &count, 4);
        image.seekp(std::streamoff(sector * 512 + 446 + 16 * uint64_t(index)));
        image.write(reinterpret_cast<const char *>(entry), 16);
        image.seekp(std::streamoff(sector * 512 + 510));
        image.write("\x55\xAA", 2);
    };
    slot(0, 1, 0x0F, uint32_t(ext), uint32_t(300 * kMiB));
    const int n = GetParam().logicals;
    for (int i = 0; i < n; ++i) {
        const uint64_t ebr = ext + uint64_t(i) * kMiB;
        slot(ebr, 0, 0x83, 63, uint32_t(kMiB - 63));
        if (i + 1 < n)
            slot(ebr, 1, 0x05, uint32_t((i + 1) * kMiB), uint32_t(kMiB));
    }
    image.close();

    Engine engine({disk.path()});
    int count = 0;
    ASSERT_EQ(engine.OpGetPartitionCount(0, &count), VE_OK);
    std::vector<PartitionInfo> records(static_cast<size_t>(count));
    engine.OpGetPartitions(0, records.data(), count);
    uint32_t free = 0;
    int logicals = 0;
    for (const PartitionInfo &r : records) {
        logicals += r.PartitionType != PSI_Unallocated && r.PartitionClass == PC_Logical;
        if (r.PartitionType == PSI_Unallocated && r.PartitionClass == PC_Logical)
            free = r.part_num;
    }
    ASSERT_EQ(logicals, GetParam().logicals);
    ASSERT_NE(free, 0u);
    PartitionInfo region{};
    for (const PartitionInfo &r : records)
        if (r.part_num == free)
            region = r;
    CreatePartitionParam create{};
    create.StartOffSet = region.StartingOffset;
    create.PartitionLenght = 4 * kMiB;
    create.PartitionClass = PC_Logical;
    EXPECT_EQ(engine.OpAddCreate(0, int(free), &create), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Chains, LogicalLimit,
                         ::testing::Values(LogicalsCase{"one_below_the_limit", 127, VE_OK},
                                           LogicalsCase{"at_the_limit", 128, VE_INVALID_PARTITION_TYPE}),
                         [](const ::testing::TestParamInfo<LogicalsCase> &info) { return std::string(info.param.name); });

} // namespace
