// The update check through the library's exports: when a check is due, what Upvane.ini
// receives and how the updater is started. The clock, the locale, the paths and the start of
// the updater answer through the platform hooks.

#include "TempFolder.h"

#include "StavixUnits.h"
#include "config/SysConfigs.h"
#include "config/UpdateCheck.h"
#include "framework/Exception.h"

#include "Win32Locale.h"
#include "Win32TestHooks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

extern "C" {
void InitDll();
void UnInitDll();
// Mode 0 checks only when the period has run out; any other value, negative ones included, forces
// the check. It returns nothing and lets no write failure out to the caller.
void CheckAppUpdateByDll(int mode);
}

namespace {

// The hooks are plain function pointers without a context argument, so what they answer and record
// lives in these globals. SetUp sets them anew for each test.
std::string g_programPath;
std::string g_libraryPath;
std::vector<ShellLaunch> g_launches;
int g_hour = 10;

// The pointer leads into the global string and holds only until that string is next assigned.
const char *ProgramPath() { return g_programPath.c_str(); }
const char *LibraryPath() { return g_libraryPath.c_str(); }
int RecordLaunch(const ShellLaunch &launch)
{
    g_launches.push_back(launch);
    // ShellExecute reports success with values above 32, so 42 stands for a started updater.
    return 42;
}
// Today is 15 March 2026.
void FixedClock(SYSTEMTIME *t)
{
    *t = SYSTEMTIME{2026, 3, 0, 15, WORD(g_hour), 30, 0, 0};
}
// Fixes the month-day order and the AM/PM marks, so that "3/8/2026 12:00:00 PM" reads as 8 March
// on every machine. Other items are answered with null.
const char *UsLocale(DWORD item)
{
    switch (item) {
    case LOCALE_SSHORTDATE: return "M/d/yyyy";
    case LOCALE_SDATE: return "/";
    case LOCALE_STIME: return ":";
    case LOCALE_S1159: return "AM";
    case LOCALE_S2359: return "PM";
    default: return nullptr;
    }
}

// Gives each test its own program folder and library folder in a temporary directory, kept apart
// so that a test can tell which of the two a path was built from.
class UpdateCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useProgramFolder("prog");
        m_libDir = m_tmp.makeFolder("lib");
        g_libraryPath = m_libDir + "/libStavix.so";
        g_launches.clear();
        g_hour = 10;
        // The hooks go in before the units are unloaded and loaded again, so whatever the loading
        // code asks is already answered by the test.
        Win32Hooks().programPath = &ProgramPath;
        Win32Hooks().libraryPath = &LibraryPath;
        Win32Hooks().launch = &RecordLaunch;
        Win32Hooks().localTime = &FixedClock;
        Win32Hooks().localeInfo = &UsLocale;
        // Each test starts from a freshly loaded library.
        StavixUnits::UnloadAll();
        StavixUnits::LoadAll();
    }
    void TearDown() override
    {
        StavixUnits::UnloadAll();
        // Assigning a fresh object clears all hooks at once. The library is unloaded while they
        // still answer and loaded again without them, so later tests find it loaded and free of
        // this fixture's paths.
        Win32Hooks() = Win32TestHooks();
        StavixUnits::LoadAll();
    }
    // Creates the folder level by level, since mkdir makes only one at a time: "Upvane.exe/bin"
    // first makes Upvane.exe, then bin inside it. A second call moves the program elsewhere; the
    // hook picks up the new path because it reads the global on each call.
    void useProgramFolder(const std::string &relative)
    {
        std::string path = m_tmp.path();
        size_t start = 0;
        while (start <= relative.size()) {
            size_t end = relative.find('/', start);
            if (end == std::string::npos)
                end = relative.size();
            path += "/" + relative.substr(start, end - start);
            ::mkdir(path.c_str(), 0755);
            // After the last part start is one past the length, which ends the loop.
            start = end + 1;
        }
        m_progDir = path;
        g_programPath = m_progDir + "/tessary";
    }
    // Writes beside the library, not beside the program. The lines must bring their own \r\n.
    void writeCvConfig(const std::string &systemLines)
    {
        TempFolder::write(m_libDir + "/CvConfig.ini", "[System]\r\n" + systemLines);
    }
    std::string upvaneIni() const { return TempFolder::read(m_progDir + "/Upvane.ini"); }
    // Only turns the slashes round and adds no drive, so expected paths start with a single
    // backslash.
    std::string dos(const std::string &posix) const
    {
        std::string p = posix;
        std::replace(p.begin(), p.end(), '/', '\\');
        return p;
    }

    TempFolder m_tmp;
    std::string m_progDir;
    std::string m_libDir;
};

struct DueCase
{
    const char *name;
    // Kept as text because the spelling matters: "0x0A" is 10 days and a bare "0x" counts as 0.
    // Zero, negative and missing periods never start an automatic check.
    const char *period;   // null: no key
    // With a positive period, a missing or unreadable time counts as due. A time in the future
    // gives a negative number of days and is not due.
    const char *lastTime; // null: no key
    int mode;
    int hour;
    bool started;
};

class UpdateDue : public UpdateCheck, public ::testing::WithParamInterface<DueCase>
{
};

TEST_P(UpdateDue, StartsTheUpdaterOnlyWhenDue)
{
    const DueCase &c = GetParam();
    g_hour = c.hour;
    std::string lines = "ProductID=P1\r\n";
    if (c.period)
        lines += std::string("UpdatePeriod=") + c.period + "\r\n";
    if (c.lastTime)
        lines += std::string("LastUpdateTime=") + c.lastTime + "\r\n";
    writeCvConfig(lines);
    // Makes CvConfig.ini beside the library the configuration; without this call the period would
    // be looked up in the program's Upvane.ini.
    InitDll();
    CheckAppUpdateByDll(c.mode);
    EXPECT_EQ(g_launches.size(), c.started ? 1u : 0u);
    EXPECT_EQ(TempFolder::exists(m_progDir + "/Upvane.ini"), c.started)
        << "nothing is written unless the check is due";
    EXPECT_EQ(TempFolder::read(m_libDir + "/CvConfig.ini"), "[System]\r\n" + lines)
        << "the library never writes its own configuration";
}

// Days are counted up to midnight at the start of today and halves go to the even number. From 3/8
// noon to 3/15 are 6.5 days, which round to 6 and miss a period of 7; from 3/7 noon are 7.5, which
// round to 8; from 3/8 9:36 are 6.6, which round to 7. The row with hour 23 would be due if the
// time of day counted, since about 7.5 hours short of 8 days still rounds to at least 7.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateDue,
    ::testing::Values(
        DueCase{"six_and_a_half_days_round_to_6", "7", "3/8/2026 12:00:00 PM", 0, 10, false},
        DueCase{"seven_and_a_half_days_round_to_8", "7", "3/7/2026 12:00:00 PM", 0, 10, true},
        DueCase{"six_point_six_days_round_to_7", "7", "3/8/2026 9:36:00 AM", 0, 10, true},
        DueCase{"time_of_day_now_does_not_count", "7", "3/8/2026 12:00:00 PM", 0, 23, false},
        DueCase{"exactly_the_period", "7", "3/8/2026", 0, 10, true},
        DueCase{"hex_period_10_days_reached", "0x0A", "3/5/2026", 0, 10, true},
        DueCase{"hex_period_10_days_not_reached", "0x0A", "3/6/2026", 0, 10, false},
        DueCase{"bare_0x_is_period_0", "0x", nullptr, 0, 10, false},
        DueCase{"no_last_update_time", "1", nullptr, 0, 10, true},
        DueCase{"unreadable_last_update_time", "1", "last week", 0, 10, true},
        DueCase{"last_update_in_the_future", "1", "3/20/2026", 0, 10, false},
        DueCase{"period_0_never_automatic", "0", nullptr, 0, 10, false},
        DueCase{"negative_period", "-3", nullptr, 0, 10, false},
        DueCase{"no_period", nullptr, nullptr, 0, 10, false},
        DueCase{"forced_with_period_0", "0", "3/15/2026", 1, 10, true},
        DueCase{"any_nonzero_mode_forces", nullptr, nullptr, -7, 10, true}),
    [](const ::testing::TestParamInfo<DueCase> &info) { return std::string(info.param.name); });

TEST_F(UpdateCheck, ForcedCheckWritesUpvaneIniAndStartsTheUpdaterWithCvConfigPath)
{
    writeCvConfig("ProductID=PM-FREE-2026\r\nUpdatePeriod=0\r\n");
    // The comment and the Language line belong to the updater and must survive; the new keys go to
    // the end of the existing section.
    TempFolder::write(m_progDir + "/Upvane.ini", "; the updater's own\r\n[System]\r\nLanguage=en\r\n");
    InitDll();
    CheckAppUpdateByDll(1);

    EXPECT_EQ(upvaneIni(), "; the updater's own\r\n[System]\r\nLanguage=en\r\nProductID=PM-FREE-2026\r\nEmail=\r\n");
    // Has to be an ASSERT, because the next line takes the first element.
    ASSERT_EQ(g_launches.size(), 1u);
    const ShellLaunch &l = g_launches[0];
    EXPECT_EQ(l.verb, "open");
    EXPECT_EQ(l.file, m_progDir + "/Upvane.exe");
    // The parameters carry the quoted path with backslashes, the arguments the same path as the
    // host system spells it. Both name the program's folder, while this test's CvConfig.ini lies
    // in the library's.
    EXPECT_EQ(l.parameters, "\"" + dos(m_progDir) + "\\CvConfig.ini\"");
    EXPECT_EQ(l.arguments, std::vector<std::string>{m_progDir + "/CvConfig.ini"});
    EXPECT_EQ(l.directory, m_progDir + "/");
    EXPECT_EQ(l.show, 1);

    // A second check reuses the open Upvane.ini and rewrites the same lines in place.
    CheckAppUpdateByDll(1);
    EXPECT_EQ(g_launches.size(), 2u);
    EXPECT_EQ(upvaneIni(), "; the updater's own\r\n[System]\r\nLanguage=en\r\nProductID=PM-FREE-2026\r\nEmail=\r\n");
}

// The updater's name already occurs in the folder path, so splitting the command at its first
// occurrence would cut the path short and push the rest into the arguments.
TEST_F(UpdateCheck, FolderNamedLikeTheUpdaterStaysInTheParameters)
{
    useProgramFolder("Upvane.exe/bin");
    InitDll();
    CheckAppUpdateByDll(1);
    ASSERT_EQ(g_launches.size(), 1u);
    EXPECT_EQ(g_launches[0].file, m_progDir + "/Upvane.exe");
    EXPECT_EQ(g_launches[0].arguments, std::vector<std::string>{m_progDir + "/CvConfig.ini"});
}

// The cut is silent: the check still runs and the Email line follows as usual.
TEST_F(UpdateCheck, LongProductIdIsCutTo2047Characters)
{
    writeCvConfig("ProductID=" + std::string(3000, 'P') + "\r\n");
    InitDll();
    CheckAppUpdateByDll(1);
    EXPECT_EQ(upvaneIni(), "[System]\r\nProductID=" + std::string(2047, 'P') + "\r\nEmail=\r\n");
}

// The two files disagree on purpose. The period 0 in CvConfig.ini would prevent this automatic
// check, so a launch proves that Upvane.ini was read, and the empty ProductID shows that FromCv
// was not.
TEST_F(UpdateCheck, WithoutInitDllTheProgramsUpvaneIniIsTheConfiguration)
{
    writeCvConfig("ProductID=FromCv\r\nUpdatePeriod=0\r\n");
    TempFolder::write(m_progDir + "/Upvane.ini", "[System]\r\nUpdatePeriod=1\r\n");
    CheckAppUpdateByDll(0);
    ASSERT_EQ(g_launches.size(), 1u) << "period 1 and no time in Upvane.ini: due";
    EXPECT_EQ(WideToAnsi(GlobalConfig().FileName), dos(m_progDir) + "\\Upvane.ini");
    EXPECT_EQ(upvaneIni(), "[System]\r\nUpdatePeriod=1\r\nProductID=\r\nEmail=\r\n")
        << "no file was open when ProductID was read";
}

TEST_F(UpdateCheck, FailedWriteToUpvaneIniStopsTheCheck)
{
    writeCvConfig("ProductID=P\r\n");
    // A folder that bears the file's name makes the write fail.
    m_tmp.makeFolder("prog/Upvane.ini");
    InitDll();
    EXPECT_NO_THROW(CheckAppUpdateByDll(1));
    EXPECT_TRUE(g_launches.empty());
    try {
        // Called directly, the check lets the exception out; the exported function above swallowed
        // the same failure. No launch was recorded, because the file is written before the updater
        // is started.
        RunUpdateCheck(true, "P", "");
        FAIL() << "the write failure was not raised";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + dos(m_progDir) + "\\Upvane.ini");
    }
}

TEST_F(UpdateCheck, MissingUpdaterReturnsFalseSilently)
{
    Win32Hooks().launch = nullptr; // really try to start it
    InitDll();
    // No Upvane.exe exists in the folder, so the real start fails and the result is false.
    // Upvane.ini is there all the same, since it was written first.
    EXPECT_FALSE(RunUpdateCheck(true, "P", ""));
    EXPECT_NO_THROW(CheckAppUpdateByDll(1));
    EXPECT_TRUE(TempFolder::exists(m_progDir + "/Upvane.ini"));
}

TEST_F(UpdateCheck, CheckBeforeTheLibraryLoadsOrAfterItUnloadsDoesNothing)
{
    // TearDown unloads once more after this, so unloading an already unloaded library has to be
    // harmless as well.
    StavixUnits::UnloadAll();
    EXPECT_NO_THROW(InitDll());
    EXPECT_NO_THROW(CheckAppUpdateByDll(1));
    EXPECT_NO_THROW(UnInitDll());
    EXPECT_TRUE(g_launches.empty());
}

// InitDll only sets the file name and the section, and UnInitDll leaves them as they are. Neither
// call creates the missing CvConfig.ini.
TEST_F(UpdateCheck, InitDllPointsAtCvConfigBesideTheLibraryAndTouchesNoFile)
{
    InitDll();
    EXPECT_EQ(WideToAnsi(GlobalConfig().FileName), dos(m_libDir) + "\\CvConfig.ini");
    EXPECT_EQ(WideToAnsi(GlobalConfig().Section), "System");
    UnInitDll();
    EXPECT_EQ(WideToAnsi(GlobalConfig().FileName), dos(m_libDir) + "\\CvConfig.ini");
    EXPECT_FALSE(TempFolder::exists(m_libDir + "/CvConfig.ini"));
}

} // namespace
