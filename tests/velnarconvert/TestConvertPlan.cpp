// What the plan expects a new NTFS to use is checked against what mkntfs and libntfs-3g really
// use: never less (a conversion refused only at Apply), and not so much more that a FAT with
// room to spare is refused. And the names the plan lets through or refuses.
#include "EngineInterface.h"
#include "jobs/ConvertPlan.h"
#include "FatDisk.h"
#include "jobs/Jobs.h"
#include "SafetyDisk.h"
#include "VolumeTree.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velnar;
using namespace velnar::jobs;

namespace {

TEST(ConvertPlan, FreshVolumeIsNeverCountedShort)
{
    const char *tmp = std::getenv("TMPDIR");
    const std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/fresh.ntfs";
    for (uint64_t mib : {uint64_t(3), uint64_t(8), uint64_t(150), uint64_t(1024), uint64_t(13 * 1024), uint64_t(64 * 1024)}) {
        SCOPED_TRACE(std::to_string(mib) + " MiB");
        sh("rm -f '" + file + "' && truncate -s " + std::to_string(mib) + "M '" + file + "' && mkntfs -F -f -q '" + file + "'");
        const uint64_t used = ntfsUsedBytes(file);
        ASSERT_GT(used, 0u);
        EXPECT_GE(ConvertPlan::freshBytes(mib << 20), used);
        EXPECT_LE(ConvertPlan::freshBytes(mib << 20), used + (1 << 20));
    }
    sh("rm -f '" + file + "'");
}

struct Shape {
    const char *name;
    std::function<std::vector<PlannedFile>()> files;
};

void PrintTo(const Shape &s, std::ostream *os)
{
    *os << s.name;
}

std::vector<PlannedFile> oneFolder(int count)
{
    std::vector<PlannedFile> files;
    for (int i = 0; i < count; ++i) {
        PlannedFile f;
        // Names that differ in their first six characters: mtools' search for a free 8.3 name
        // grows with the names sharing them.
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%06d", i);
        f.path = std::string("Big Folder/") + prefix + " entry with a longer name.dat";
        f.size = uint64_t(i % 7) * 310;
        f.seed = uint64_t(i);
        f.modified = 1200000000;
        files.push_back(f);
    }
    return files;
}

std::vector<PlannedFile> fewLarge()
{
    std::vector<PlannedFile> files;
    for (int i = 0; i < 5; ++i) {
        PlannedFile f;
        f.path = "LARGE" + std::to_string(i) + ".BIN";
        f.size = (uint64_t(7) << 20) + uint64_t(i) * 4099;
        f.seed = uint64_t(i);
        f.modified = 1200000000;
        files.push_back(f);
    }
    return files;
}

class PlanEstimate : public ::testing::TestWithParam<Shape> {};

TEST_P(PlanEstimate, CoversWhatTheConversionUses)
{
    FatDisk disk(16, 1, 96, 100, "PLAN");
    disk.fill(GetParam().files());
    DiskImage image;
    ASSERT_EQ(image.open(disk.path(), true), VE_OK);
    ConvertPlan plan;
    ASSERT_EQ(plan.read(image, disk.offset(), disk.length()), VE_OK);
    ASSERT_EQ(convertToNtfs(image, disk.offset(), disk.length(), Progress()), VE_OK);
    image.close();
    const uint64_t used = ntfsUsedBytes(disk.partitionFile());
    ASSERT_GT(used, 0u);
    EXPECT_GE(plan.ntfsBytes(), used);
    EXPECT_LE(plan.ntfsBytes(), used + used / 8 + (4 << 20)) << "used " << used;
}

INSTANTIATE_TEST_SUITE_P(Shapes, PlanEstimate,
                         ::testing::Values(Shape{"thousands_of_small_files_in_one_folder", [] { return oneFolder(3000); }},
                                           Shape{"a_few_large_files", fewLarge},
                                           Shape{"nested_folders_of_every_kind", [] { return manyFiles(1500, 0); }}),
                         [](const ::testing::TestParamInfo<Shape> &info) { return std::string(info.param.name); });

struct NameCase {
    const char *name;
    std::u16string text;
    int code;
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

class NtfsName : public ::testing::TestWithParam<NameCase> {};

TEST_P(NtfsName, IsKeptOrRefusedWithItsCode)
{
    EXPECT_EQ(ConvertPlan::checkName(GetParam().text), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NtfsName,
    ::testing::Values(NameCase{"long_name_with_blanks_and_dots", u"a name. with dots .txt", VE_OK},
                      NameCase{"surrogate_pair", u"photo \xD83D\xDCF7.jpg", VE_OK},
                      NameCase{"lone_high_surrogate", u"photo \xD83D.jpg", VE_EILSEQ},
                      NameCase{"lone_low_surrogate", u"\xDCF7", VE_EILSEQ},
                      NameCase{"question_mark", u"why?.txt", VE_EILSEQ},
                      NameCase{"control_character", u"tab\x09.txt", VE_EILSEQ},
                      NameCase{"backslash", u"a\\b", VE_EILSEQ},
                      NameCase{"device_name", u"NUL", VE_EILSEQ},
                      NameCase{"device_name_with_an_extension", u"com7.log", VE_EILSEQ},
                      NameCase{"device_name_inside_a_longer_name", u"console.txt", VE_OK},
                      NameCase{"255_units", std::u16string(255, u'x'), VE_OK},
                      NameCase{"256_units", std::u16string(256, u'x'), VE_ENAMETOOLONG},
                      NameCase{"empty", u"", VE_EILSEQ}),
    [](const ::testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

} // namespace
