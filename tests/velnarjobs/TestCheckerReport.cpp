// Reading fsck.fat's report: what it tells of is the verdict, not only how it exits.
#include "CheckerReport.h"

#include <gtest/gtest.h>

#include <sstream>

using velnar::jobs::CheckerReport;

namespace {

// Splits a report as a line-by-line reader would see it: the newlines go, blank lines inside stay
// as empty strings, and a final newline adds nothing. "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// One report and the verdict expected of it. The name ends up in the test's own name, so it must
// be unique in its list and hold only letters, digits and underscores.
struct ReportCase {
    const char *name;
    const char *report; // as fsck.fat -n prints it
    bool fault;
};

class FatReport : public ::testing::TestWithParam<ReportCase> {};

// Only the lines are handed over, with no exit status, so the verdict has to come from the wording
// alone.
TEST_P(FatReport, FaultsAreToldFromWhatIsSound)
{
    EXPECT_EQ(CheckerReport::fatReportsFault(linesOf(GetParam().report)), GetParam().fault);
}

// The sound cases include reports with remarks in them: a cluster count below the FAT32 minimum,
// and a label refused for its code-page letters. A label remark must not hide a real fault, so one
// case pairs it with a broken chain and expects true. "Leaving filesystem unchanged." appears
// under both verdicts and so decides nothing. One label's literal is split after \x89 because a
// hex escape takes in every hex digit that follows, and the E of "ES" would become part of it; the
// R in the other labels is no hex digit and needs no split.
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

// One repair tool's output and the changes expected from it, in the order they were printed. An
// empty list means that the tool changed nothing.
struct RepairCase {
    const char *name;
    const char *fileSystem;
    const char *report; // as the repair tool prints it
    std::vector<std::string> changes;
};

class RepairReport : public ::testing::TestWithParam<RepairCase> {};

// The file system's name goes in with the lines, as each tool lays out its report differently.
// Whole lists are compared, so a missing, extra, reordered or differently spaced entry fails the
// case.
TEST_P(RepairReport, ListsEachChangeInTheToolsWords)
{
    EXPECT_EQ(CheckerReport::repairs(GetParam().fileSystem, linesOf(GetParam().report)), GetParam().changes);
}

// The expected entries show how lines are joined. For vfat, an unindented line opens an entry and
// the indented ones after it are added with single spaces, so "/BIG.BIN" and its two lines become
// one entry; the version line, "Performing changes." and the closing count yield none. For ext4,
// the answered question ends the entry whether it stands on the finding's line or the next, and
// the two spaces before "Clear?" shrink to one. For ntfs, the entry loses its "...OK"; "Reading
// $MFT... OK" succeeded but is left out because it changes nothing, and emptying the journal is
// left out because it failed.
INSTANTIATE_TEST_SUITE_P(
    Reports, RepairReport,
    ::testing::Values(
        RepairCase{"fat_sound", "vfat", "fsck.fat 4.2 (2021-01-31)\nE: 3 files, 80/40609 clusters\n", {}},
        // Each fault with the indented lines that say what was done about it.
        RepairCase{"fat_label_and_a_chain", "vfat",
                   "fsck.fat 4.2 (2021-01-31)\nVolume label '\xC3\x98RE' stored in root directory is not valid.\n"
                   "  Auto-removing label.\n/BIG.BIN\n  File size is 40000 bytes, cluster chain length is 1024 bytes.\n"
                   "  Truncating file to 1024 bytes.\nPerforming changes.\nE: 1 files, 2/40609 clusters\n",
                   {"Volume label '\xC3\x98RE' stored in root directory is not valid. Auto-removing label.",
                    "/BIG.BIN File size is 40000 bytes, cluster chain length is 1024 bytes. Truncating file to 1024 bytes."}},
        // A question on the line after its finding; what it only reported is no change.
        RepairCase{"ext_questions", "ext4",
                   "Pass 1: Checking inodes, blocks, and sizes\nRoot inode is not a directory.  Clear? yes\n\n"
                   "Pass 2: Checking directory structure\n"
                   "Entry '..' in <2>/<11> (11) has an incorrect filetype (was 2, should be 0).\nFix? yes\n\n"
                   "Pass 5: Checking group summary information\n\nE: ***** FILE SYSTEM WAS MODIFIED *****\n"
                   "E: 12/8192 files (0.0% non-contiguous), 2448/32768 blocks\n",
                   {"Root inode is not a directory. Clear? yes",
                    "Entry '..' in <2>/<11> (11) has an incorrect filetype (was 2, should be 0). Fix? yes"}},
        // Only the steps that write, and not one that failed.
        RepairCase{"ntfs_steps", "ntfs",
                   "Mounting volume... FAILED\nAttempting to correct errors... \nProcessing $MFT and $MFTMirr...\n"
                   "Reading $MFT... OK\nComparing $MFTMirr to $MFT... FAILED\n"
                   "Correcting differences in $MFTMirr record 0...OK\nGoing to empty the journal ($LogFile)... FAILED\n"
                   "Checking the alternate boot sector... OK\nNTFS partition F: was processed successfully.\n",
                   {"Correcting differences in $MFTMirr record 0"}}),
    [](const ::testing::TestParamInfo<RepairCase> &info) { return std::string(info.param.name); });

// The partition's name may bring its own colon, and the rows pin down what happens to the one
// after the path. "/dev/loop3:" with "E:" must give "E:" and not "E::", while "Disk0 at sector
// 2048" has none and keeps the tool's. Where no colon follows the path, as in "/dev/loop3 is
// /dev/loop3", the name goes in as it is.
TEST(CheckerLines, NameThePartitionWhereTheToolNamesItsPath)
{
    struct Row {
        const char *line, *partition, *worded;
    } rows[] = {
        {"/dev/loop3: 3 files, 80/40609 clusters", "E:", "E: 3 files, 80/40609 clusters"},
        {"/dev/loop3: 3 files, 80/40609 clusters", "Disk0 at sector 2048", "Disk0 at sector 2048: 3 files, 80/40609 clusters"},
        {"NTFS partition /dev/loop3 was processed successfully.", "F:", "NTFS partition F: was processed successfully."},
        // Every mention; a line without one stays as it is.
        {"/dev/loop3 is /dev/loop3", "E:", "E: is E:"},
        {"Pass 1: Checking inodes, blocks, and sizes", "E:", "Pass 1: Checking inodes, blocks, and sizes"},
    };
    // Every row uses the same device path. A mismatch doesn't end the loop, and the printed line
    // tells which row it was; the first two share their line and differ only in the partition.
    for (const Row &r : rows)
        EXPECT_EQ(CheckerReport::worded(r.line, "/dev/loop3", r.partition), r.worded) << r.line;
}

} // namespace
