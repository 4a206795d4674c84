// Starting a program the way ShellExecute does: quotes stripped from the file, parameters
// split by the command-line rule, the working folder set, and the error values.

#include "TempFolder.h"

#include "Win32Shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace {

// The stub writes its record and ends on its own; wait for the whole record to appear.
std::string waitForRecord(const std::string &path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!TempFolder::exists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return TempFolder::read(path);
}

std::string dos(std::string p)
{
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

TEST(ShellExecute, StartsTheProgramWithSplitParametersInItsFolder)
{
    TempFolder tmp;
    const std::string bin = tmp.makeFolder("bin");
    const std::string work = tmp.makeFolder("work dir");
    TempFolder::write(bin + "/Upvane.exe", TempFolder::read(UPVANE_STUB_PATH));
    ::chmod((bin + "/Upvane.exe").c_str(), 0755);

    const HINSTANCE result = ShellExecuteA(nullptr, "open", ("\"" + dos(bin) + "\\Upvane.exe\"").c_str(),
                                           "\"C:\\a b\\CvConfig.ini\"  second \"\"", dos(work).c_str(), 1);
    EXPECT_GT(uint32_t(result), 32u);
    EXPECT_EQ(waitForRecord(bin + "/upvane-record.txt"),
              "cwd=" + work + "\narg=C:\\a b\\CvConfig.ini\narg=second\n");
}

struct FailCase
{
    const char *name;
    const char *verb;
    const char *file;      // relative to the test folder
    const char *directory; // relative to the test folder, or null
    int expected;
};

class ShellExecuteFails : public ::testing::TestWithParam<FailCase>
{
};

TEST_P(ShellExecuteFails, ReportsAValueOf32OrLess)
{
    TempFolder tmp;
    TempFolder::write(tmp.file("notes.txt"), "not a program");
    const FailCase &c = GetParam();
    const std::string dir = c.directory ? tmp.dosPath(c.directory) : std::string();
    const HINSTANCE result = ShellExecuteA(nullptr, c.verb, tmp.dosPath(c.file).c_str(), nullptr,
                                           c.directory ? dir.c_str() : nullptr, 1);
    EXPECT_EQ(result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShellExecuteFails,
    ::testing::Values(FailCase{"missing_program", "open", "Upvane.exe", nullptr, 2},
                      FailCase{"missing_working_folder", "open", "notes.txt", "gone", 3},
                      FailCase{"document_without_association", "open", "notes.txt", nullptr, 31},
                      FailCase{"other_verb", "print", "notes.txt", nullptr, 31}),
    [](const ::testing::TestParamInfo<FailCase> &info) { return std::string(info.param.name); });

} // namespace
