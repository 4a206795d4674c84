// Reading fsck.fat's report: what it tells of is the verdict, not only how it exits.
#include "CheckerReport.h"

#include <gtest/gtest.h>

#include <sstream>

using velnar::jobs::CheckerReport;

namespace {

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct ReportCase {
    const char *name;
    const char *report; // as fsck.fat -n prints it
    bool fault;
};

class FatReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(FatReport, FaultsAreToldFromWhatIsSound)
{
    EXPECT_EQ(CheckerReport::fatReportsFault(linesOf(GetParam().report)), GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, FatReport,
    ::testing::Values(
        ReportCase{"sound", "fsck.fat 4.2 (2021-01-31)\n/dev/loop3: 3 files, 80/40609 clusters\n", false},
        ReportCase{"sound_small_fat32",
                   "fsck.fat 4.2 (2021-01-31)\n"
                   "Warning: Filesystem is FAT32 according to fat_length and fat32_length fields,\n"
                   "  but has only 40000 clusters, less than the required minimum of 65525.\n"
                   "  This may lead to problems on some systems.\n"
                   "part.img: 0 files, 1/40000 clusters\n",
                   false},
        ReportCase{"chain_cut_short",
                   "fsck.fat 4.2 (2021-01-31)\n/BIG.BIN\n  File size is 40000 bytes, cluster chain length is 1024 bytes.\n"
                   "  Truncating file to 1024 bytes.\n\nLeaving filesystem unchanged.\nf.img: 1 files, 2/40609 clusters\n",
                   true},
        ReportCase{"chain_into_a_free_cluster",
                   "fsck.fat 4.2 (2021-01-31)\n/BIG.BIN\n  Contains a free cluster (3). Assuming EOF.\n"
                   "f.img: 1 files, 1/40609 clusters\n",
                   true},
        ReportCase{"tables_differ",
                   "fsck.fat 4.2 (2021-01-31)\nFATs differ but appear to be intact.\n  Using first FAT.\n"
                   "\nLeaving filesystem unchanged.\nf.img: 1 files, 79/40609 clusters\n",
                   true},
        // It exits 1 for these, taking a code-page letter for a control character.
        ReportCase{"label_in_a_code_page",
                   "fsck.fat 4.2 (2021-01-31)\nVolume label 'DONN\xC3\x89" "ES' stored in root directory is not valid.\n"
                   "  Auto-removing label.\n\nLeaving filesystem unchanged.\nf.img: 1 files, 0/10211 clusters\n",
                   false},
        ReportCase{"label_in_a_code_page_in_the_boot_sector_only",
                   "fsck.fat 4.2 (2021-01-31)\nLabel '\xC3\x98RE' stored in boot sector is not valid.\n"
                   "  Auto-removing label from boot sector.\n\nLeaving filesystem unchanged.\n"
                   "f.img: 1 files, 0/10211 clusters\n",
                   false},
        ReportCase{"label_remark_beside_a_fault",
                   "fsck.fat 4.2 (2021-01-31)\nVolume label '\xC3\x98RE' stored in root directory is not valid.\n"
                   "  Auto-removing label.\n/BIG.BIN\n  Contains a free cluster (3). Assuming EOF.\n"
                   "f.img: 1 files, 1/40609 clusters\n",
                   true},
        ReportCase{"dirty", "fsck.fat 4.2 (2021-01-31)\nDirty bit is set. Fs was not properly unmounted and some data may be corrupt.\n"
                            " Automatically removing dirty bit.\n\nLeaving filesystem unchanged.\nf.img: 0 files, 0/20431 clusters\n",
                   true}),
    [](const ::testing::TestParamInfo<ReportCase> &info) { return std::string(info.param.name); });

} // namespace
