// Disks whose table this engine cannot read: every search says so with one code instead of
// passing them over as if there were nothing to find, the automatic search still searches the
// disks beside them, and nothing is ever written to them.
#include "CommitCheck.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"
#include "RecoverySearch.h"
#include "SafetyDisk.h"

#include <gtest/gtest.h>


using velnar::Engine;

namespace {

constexpr uint64_t kDiskSectors = 64 * kMiB;
// A volume lying where no table the engine could read names it, on the unreadable disk and on
// the readable one beside it: what a search of either would find.
constexpr uint64_t kLostAt = 20 * kMiB;
constexpr uint64_t kLostLength = 10 * kMiB;
constexpr uint64_t kOtherAt = kMiB;

uint32_t le32At(const std::string &path, uint64_t offset)
{
    const std::string b = readRange(path, offset, 4);
    if (b.size() != 4)
        return 0;
    return uint32_t(uint8_t(b[0])) | uint32_t(uint8_t(b[1])) << 8 | uint32_t(uint8_t(b[2])) << 16
           | uint32_t(uint8_t(b[3])) << 24;
}

// sfdisk's own chain (a primary, a container to the disk's end, two logicals), whose second
// EBR then gets a link its last one never has: linkStart is relative to the container's start,
// as every link is.
void chainWithLink(ImageBuilder &b, uint32_t (*linkStart)(uint64_t containerStart))
{
    b.sfdisk("start=2048, size=8192, type=6\n"
             "start=12288, type=5\n"
             "start=14336, size=4096, type=6\n"
             "start=20480, size=4096, type=6\n");
    const uint64_t container = 12288;
    const uint64_t secondEbr = container + le32At(b.path(), container * 512 + 446 + 16 + 8);
    ASSERT_GT(secondEbr, container) << b.dumpText();
    b.slot(secondEbr, 1, 0, 0x05, linkStart(container), 4096);
}

void withSfdiskLabel(ImageBuilder &b, const std::string &script)
{
    int status = 0;
    const std::string out = runShell("printf '" + script + "' | sfdisk --no-reread --no-tell-kernel -q " + q(b.path()),
                                     &status);
    ASSERT_EQ(status, 0) << out;
}

struct UnreadableCase {
    const char *name;
    void (*build)(ImageBuilder &);
};

void PrintTo(const UnreadableCase &c, std::ostream *os)
{
    *os << c.name;
}

const UnreadableCase kCases[] = {
    {"ebr_chain_looping_back",
     [](ImageBuilder &b) { chainWithLink(b, [](uint64_t) { return uint32_t(0); }); }},
    {"ebr_link_past_the_disk_end",
     [](ImageBuilder &b) { chainWithLink(b, [](uint64_t c) { return uint32_t(kDiskSectors - c + kMiB); }); }},
    {"guid_table_behind_its_protective_entry",
     [](ImageBuilder &b) { withSfdiskLabel(b, "label: gpt\\nstart=2048, size=8192, type=L\\n"); }},
    {"sun_label", [](ImageBuilder &b) { withSfdiskLabel(b, "label: sun\\n,50M,83\\n"); }},
};

class UnreadableTable : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableTable, EverySearchSaysSoAndNothingIsWritten)
{
    ImageBuilder bad(kDiskSectors, "bad.img");
    ASSERT_NO_FATAL_FAILURE(GetParam().build(bad));
    bad.makeFileSystem("fat16", kLostAt, kLostLength, "LOST");
    ImageBuilder other(kDiskSectors, "other.img");
    other.makeFileSystem("fat16", kOtherAt, kLostLength, "OTHER");
    const std::string before = bad.path() + ".before";
    must("cp --sparse=always " + q(bad.path()) + " " + q(before));
    const std::string otherBefore = other.digest();

    // The unreadable disk first: a search that stopped at it would never reach the other.
    Engine engine({bad.path(), other.path()});
    int count = -1;
    EXPECT_EQ(engine.OpGetPartitionCount(0, &count), VE_BAD_PARTITION_TABLE) << "read as a disk it understands";
    EXPECT_EQ(count, 0);

    RecordingSink quick, complete, automatic;
    EXPECT_EQ(engine.OpQuickSearch(0, 1000, &quick), VE_BAD_PARTITION_TABLE);
    EXPECT_EQ(engine.OpCompleteSearch(0, 1000, &complete), VE_BAD_PARTITION_TABLE);
    EXPECT_TRUE(quick.finds.empty() && complete.finds.empty());
    EXPECT_EQ(engine.OpAutoSearch(0, &automatic), VE_BAD_PARTITION_TABLE);
    ASSERT_FALSE(automatic.events.empty());
    EXPECT_EQ(automatic.events.back().state, Nt_UpdateSystemInfo);
    EXPECT_EQ(automatic.events.back().a, long(VE_BAD_PARTITION_TABLE));
    ASSERT_EQ(automatic.finds.size(), 1u) << findsText(automatic);
    EXPECT_EQ(uint32_t(automatic.finds[0].disk_num), 1u);
    EXPECT_EQ(automatic.finds[0].StartingOffset, kOtherAt);

    // The volume that is there, handed over as a find, alone or beside the other disk's: either
    // would need a table written over the one that cannot be read.
    PartitionInfo lost{};
    lost.disk_num = 0;
    lost.StartingOffset = kLostAt;
    lost.PartitionLength = kLostLength;
    lost.PartitionType = PSI_FAT16;
    lost.PartitionClass = PC_Primary;
    EXPECT_EQ(engine.OpRecoverPartitions(&lost, 1), VE_BAD_PARTITION_TABLE);
    const PartitionInfo both[] = {automatic.finds[0], lost};
    EXPECT_EQ(engine.OpRecoverPartitions(both, 2), VE_BAD_PARTITION_TABLE);

    int status = 0;
    const std::string differs = sh("cmp " + q(before) + " " + q(bad.path()) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << differs;
    EXPECT_EQ(other.digest(), otherBefore) << "written although the recovery was refused";
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UnreadableCase> &info) { return std::string(info.param.name); });

// What the automatic search found on the readable disk is what the user recovers, although the
// search answered for the disk it could not read.
TEST(UnreadableTableBeside, TheOtherDisksFindIsRecovered)
{
    ImageBuilder bad(kDiskSectors, "bad.img");
    ASSERT_NO_FATAL_FAILURE(withSfdiskLabel(bad, "label: gpt\\nstart=2048, size=8192, type=L\\n"));
    ImageBuilder other(kDiskSectors, "other.img");
    other.makeFileSystem("fat16", kOtherAt, kLostLength, "OTHER");
    const std::string before = bad.digest();

    Engine engine({bad.path(), other.path()});
    RecordingSink automatic;
    ASSERT_EQ(engine.OpAutoSearch(0, &automatic), VE_BAD_PARTITION_TABLE);
    ASSERT_EQ(automatic.finds.size(), 1u) << findsText(automatic);
    EXPECT_EQ(recoverChecked(engine, automatic.finds.data(), 1), VE_OK);

    const auto entries = other.dump();
    ASSERT_EQ(entries.size(), 1u) << other.dumpText();
    EXPECT_EQ(entries[0].start, kOtherAt);
    EXPECT_EQ(entries[0].size, kLostLength);
    EXPECT_EQ(runShell("blkid -p -O " + std::to_string(kOtherAt * 512) + " -o value -s LABEL " + q(other.path())),
              "OTHER\n");
    EXPECT_EQ(bad.digest(), before);
}

} // namespace
