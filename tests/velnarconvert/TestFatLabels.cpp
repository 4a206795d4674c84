// A FAT's label as systems that write labels in a code page leave it: the engine lists it as
// they show it, and a conversion queues (fsck.fat's remark about such a label is no damage) and
// carries it over to the NTFS.
#include "ConvertHelpers.h"
#include "FatDisk.h"
#include "SafetyDisk.h"
#include "VolumeTree.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velnar;

namespace {

// Puts the eleven label bytes where FAT keeps them: the root folder's label entry and the boot
// sector (a FAT16 one, made with the label "PLAIN").
void writeLabel(FatDisk &disk, const std::string &bytes)
{
    const uint64_t entry = disk.find(std::string("PLAIN      \x08", 12));
    ASSERT_NE(entry, 0u);
    disk.write(entry, bytes);
    disk.write(disk.offset() + 0x2B, bytes);
}

struct LabelCase {
    const char *name;
    std::function<void(FatDisk &)> label;
    const char *listed; // UTF-8
};

void PrintTo(const LabelCase &c, std::ostream *os)
{
    *os << c.name;
}

class FatLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(FatLabel, IsListedAsWrittenAndDoesNotStopAConversion)
{
    FatDisk disk(16, 1, 24, 28, "PLAIN");
    disk.fill(manyFiles(20, 0));
    GetParam().label(disk);
    Engine engine({disk.path()});
    EXPECT_EQ(partitionLabel(engine), GetParam().listed);
    ConvertPartitionParam param{FST_NTFS, PC_Primary, {}};
    EXPECT_EQ(engine.OpAddConvert(0, int(onlyPartition(engine)), &param), VE_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, FatLabel,
    ::testing::Values(LabelCase{"ascii", [](FatDisk &) {}, "PLAIN"},
                      LabelCase{"accented_letter_by_mlabel",
                                [](FatDisk &d) { must(d.mtools("mlabel -i " + q(d.target()) + " ::DONN\xC3\x89" "ES")); },
                                "DONN\xC3\x89" "ES"},
                      // 0x9D is Ø in code page 850 (¥ in 437).
                      LabelCase{"code_page_850_capital", [](FatDisk &d) { writeLabel(d, "\x9DRE        "); }, "\xC3\x98RE"},
                      LabelCase{"padded_with_zeros", [](FatDisk &d) { writeLabel(d, std::string("TEST\0\0\0\0\0\0\0", 11)); },
                                "TEST"}),
    [](const ::testing::TestParamInfo<LabelCase> &info) { return std::string(info.param.name); });

TEST(FatLabelConverted, KeepsItsAccentedLetter)
{
    FatDisk disk(16, 1, 24, 28, "PLAIN");
    disk.fill(manyFiles(20, 0));
    must(disk.mtools("mlabel -i " + q(disk.target()) + " ::DONN\xC3\x89" "ES"));
    const VolumeTree before = fatTree(disk.path(), disk.offset(), disk.length());
    ASSERT_EQ(convertOnly(disk.path()), VE_OK);
    EXPECT_EQ(problems(disk, before, true), "");
    EXPECT_EQ(sh("blkid -o value -s LABEL " + q(disk.partitionFile())), "DONN\xC3\x89" "ES\n");
    Engine again({disk.path()});
    EXPECT_EQ(partitionType(again), uint32_t(PSI_NTFS));
    EXPECT_EQ(partitionLabel(again), "DONN\xC3\x89" "ES");
}

} // namespace
