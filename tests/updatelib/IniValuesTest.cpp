// Typed reads of ini values: integers with their prefixes, date-times in the locale's format,
// the length limit, and the write error.

#include "TempFolder.h"

#include "base/WideFileUtils.h"
#include "config/IniUtils.h"
#include "framework/EConvertError.h"
#include "framework/Exception.h"

#include "Win32Locale.h"
#include "Win32TestHooks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct IntCase
{
    const char *name;
    const char *line; // null: no key at all
    int32_t expected;
};

class IniInteger : public ::testing::TestWithParam<IntCase>
{
};

TEST_P(IniInteger, ConvertsOrGivesTheDefault)
{
    TempFolder tmp;
    const IntCase &c = GetParam();
    // A null line leaves just an empty line under [System], so the section exists and only the key
    // is missing.
    TempFolder::write(tmp.file("c.ini"), std::string("[System]\r\n") + (c.line ? c.line : "") + "\r\n");
    // No row has -99 as its own text, so that result can only be the default.
    EXPECT_EQ(ReadIniInteger(AnsiToWide(tmp.dosPath("c.ini")), u"System", u"UpdatePeriod", -99), c.expected);
}

// Decimal text must fit a signed 32-bit number: 2147483647 passes and 2147483648 gives the
// default. Hex is limited by its digits instead: eight may fill all 32 bits, so 0xFFFFFFFF is read
// as -1, but $100000000 has nine and does not convert. A blank before the number is accepted, as
// in " 12" once the quotes are gone, while text after it, as in 7days, refuses the whole value.
INSTANTIATE_TEST_SUITE_P(
    Table, IniInteger,
    ::testing::Values(IntCase{"decimal", "UpdatePeriod=7", 7},
                      IntCase{"hex_0x_prefix", "UpdatePeriod=0x0A", 10},
                      IntCase{"hex_0X_prefix_lower_digits", "UpdatePeriod=0X1f", 31},
                      IntCase{"dollar_hex", "UpdatePeriod=$10", 16},
                      IntCase{"bare_0x_does_not_convert", "UpdatePeriod=0x", -99},
                      IntCase{"negative_decimal", "UpdatePeriod=-5", -5},
                      IntCase{"quoted_with_leading_blank", "UpdatePeriod=\" 12\"", 12},
                      IntCase{"trailing_text", "UpdatePeriod=7days", -99},
                      IntCase{"words", "UpdatePeriod=weekly", -99},
                      IntCase{"empty", "UpdatePeriod=", -99},
                      IntCase{"missing", nullptr, -99},
                      IntCase{"largest", "UpdatePeriod=2147483647", 2147483647},
                      IntCase{"beyond_32_bits", "UpdatePeriod=2147483648", -99},
                      IntCase{"eight_hex_digits_wrap", "UpdatePeriod=0xFFFFFFFF", -1},
                      IntCase{"nine_hex_digits", "UpdatePeriod=$100000000", -99}),
    [](const ::testing::TestParamInfo<IntCase> &info) { return std::string(info.param.name); });

TEST(IniString, LongValuesAreCutTo2047Characters)
{
    TempFolder tmp;
    // 3000 characters are well past the limit, and the narrow and wide reads below must both stop
    // at the same 2047.
    TempFolder::write(tmp.file("c.ini"), "[System]\nProductID=" + std::string(3000, 'P') + "\n");
    const std::string file = tmp.dosPath("c.ini");
    EXPECT_EQ(ReadIniStringA(file, "System", "ProductID", ""), std::string(2047, 'P'));
    EXPECT_EQ(ReadIniString(AnsiToWide(file), u"System", u"ProductID", u""), WideString(2047, u'P'));
}

TEST(IniString, FailedWriteNamesTheFile)
{
    TempFolder tmp;
    // The folder takes the place of the ini file, so the write cannot succeed.
    tmp.makeFolder("Upvane.ini");
    const std::string file = tmp.dosPath("Upvane.ini");
    try {
        WriteIniString(file, "System", "ProductID", "x");
        // FAIL records the failure and returns. It throws nothing by default, so the handler below
        // does not swallow it.
        FAIL() << "the write was not refused";
    } catch (const Exception &e) {
        // The message carries the path exactly as the caller passed it.
        EXPECT_EQ(e.Message(), "Unable to write to " + file);
    }
}

// The locale answers through the hook, so the test does not depend on the machine's settings.
const char *g_shortDate = "M/d/yyyy";
const char *g_dateSep = "/";
// The hook receives only the number of the item asked for, so the date pattern and separator reach
// it through the two globals, which a test sets beforehand.
const char *HookedLocale(DWORD item)
{
    switch (item) {
    case LOCALE_SSHORTDATE: return g_shortDate;
    case LOCALE_SDATE: return g_dateSep;
    case LOCALE_STIME: return ":";
    case LOCALE_S1159: return "AM";
    case LOCALE_S2359: return "PM";
    default: return nullptr;
    }
}

// SYSTEMTIME has the day of the week between month and day, so the 0 is that field and the date is
// 15 March 2026, 10:30. It supplies the year when a text such as 3/8 has none.
void FixedClock(SYSTEMTIME *t)
{
    *t = SYSTEMTIME{2026, 3, 0, 15, 10, 30, 0, 0};
}

// The names are joined to the suite's test names, so they keep to letters, digits and underscores.
struct DateCase
{
    const char *name;
    const char *shortDate;
    const char *separator;
    const char *text;
    // Expected as y, m, d, h, min, s; year 0 means "not a date-time".
    int y, m, d, h, min, s;
};

class DateTimeText : public ::testing::TestWithParam<DateCase>
{
protected:
    void SetUp() override
    {
        Win32Hooks().localeInfo = &HookedLocale;
        Win32Hooks().localTime = &FixedClock;
    }
    // The hooks are shared by the whole program, so they are taken out again; otherwise later
    // tests would go on running with this locale and clock.
    void TearDown() override
    {
        Win32Hooks().localeInfo = nullptr;
        Win32Hooks().localTime = nullptr;
    }
};

TEST_P(DateTimeText, ReadsInTheLocalesOrder)
{
    const DateCase &c = GetParam();
    // Both globals must be set before LocaleFormatSettings runs, because it asks the hook for them
    // at that moment.
    g_shortDate = c.shortDate;
    g_dateSep = c.separator;
    const TFormatSettings fs = LocaleFormatSettings();
    // The rejected rows have zeros for the whole date, which could not be encoded below, so this
    // branch has to return first.
    if (c.y == 0) {
        EXPECT_THROW(StrToDateTime(c.text, fs), EConvertError);
        return;
    }
    // The date is a count of whole days and the time a fraction of one, so their sum is the full
    // value: 13:05:09 is 47109 of 86400 seconds, about 0.545.
    TDateTime date = 0, time = 0;
    ASSERT_TRUE(TryEncodeDate(c.y, c.m, c.d, date));
    ASSERT_TRUE(TryEncodeTime(c.h, c.min, c.s, 0, time));
    // The tolerance is in days: 1e-9 is less than a tenth of a millisecond, enough for rounding
    // and far below one second.
    EXPECT_NEAR(StrToDateTime(c.text, fs), date + time, 1e-9);
}

// The pattern gives the order of the fields, so 08.03.2026 under dd.MM.yyyy is 8 March, and so is
// 3/8/2026 under M/d/yyyy. With the clock in 2026, the year 26 becomes 2026 and 99 becomes 1999.
// 12 AM turns into hour 0 and 1 PM into 13. Missing seconds count as 0, but 30 February, hour 25
// or a word after the time rejects the whole text.
INSTANTIATE_TEST_SUITE_P(
    Table, DateTimeText,
    ::testing::Values(
        DateCase{"us_date_and_pm_time", "M/d/yyyy", "/", "3/8/2026 1:05:09 PM", 2026, 3, 8, 13, 5, 9},
        DateCase{"twelve_am_is_midnight", "M/d/yyyy", "/", "3/8/2026 12:00:00 AM", 2026, 3, 8, 0, 0, 0},
        DateCase{"date_alone", "M/d/yyyy", "/", "12/31/2025", 2025, 12, 31, 0, 0, 0},
        DateCase{"german_order", "dd.MM.yyyy", ".", "08.03.2026 23:59:58", 2026, 3, 8, 23, 59, 58},
        DateCase{"iso_order", "yyyy-MM-dd", "-", "2026-03-08 07:30", 2026, 3, 8, 7, 30, 0},
        DateCase{"two_digit_year_in_window", "M/d/yy", "/", "3/8/26", 2026, 3, 8, 0, 0, 0},
        DateCase{"two_digit_year_last_century", "M/d/yy", "/", "3/8/99", 1999, 3, 8, 0, 0, 0},
        DateCase{"year_omitted_is_this_year", "M/d/yyyy", "/", "3/8", 2026, 3, 8, 0, 0, 0},
        DateCase{"no_such_day", "M/d/yyyy", "/", "2/30/2026", 0, 0, 0, 0, 0, 0},
        DateCase{"wrong_separator", "M/d/yyyy", "/", "3.8.2026", 0, 0, 0, 0, 0, 0},
        DateCase{"hour_out_of_range", "M/d/yyyy", "/", "3/8/2026 25:00", 0, 0, 0, 0, 0, 0},
        DateCase{"trailing_text", "M/d/yyyy", "/", "3/8/2026 10:00 soon", 0, 0, 0, 0, 0, 0},
        DateCase{"not_a_date", "M/d/yyyy", "/", "yesterday", 0, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<DateCase> &info) { return std::string(info.param.name); });

// This shares the fixture for its hooks but is no table test, so it must not call GetParam. The
// pattern may be left over from an earlier row, which does no harm: "soon" is no date in any of
// them.
TEST_F(DateTimeText, UnreadableOrMissingTimeGivesTheDefault)
{
    TempFolder tmp;
    TempFolder::write(tmp.file("c.ini"), "[System]\nLastUpdateTime=soon\nEmpty=\n");
    const WideString file = AnsiToWide(tmp.dosPath("c.ini"));
    // Each read has a different default, so a result carried over from another read would show.
    // Unreadable, empty and missing values all end the same way, without an exception.
    EXPECT_EQ(ReadIniDateTime(file, u"System", u"LastUpdateTime", 1.5), 1.5);
    EXPECT_EQ(ReadIniDateTime(file, u"System", u"Empty", 2.5), 2.5);
    EXPECT_EQ(ReadIniDateTime(file, u"System", u"Missing", 3.5), 3.5);
}

TEST(DateCounting, DaysCountFromTheEndOf1899)
{
    // Starts at -1 so that the expected 0 proves the function stored a result.
    TDateTime d = -1;
    ASSERT_TRUE(TryEncodeDate(1899, 12, 30, d));
    EXPECT_EQ(d, 0.0);
    ASSERT_TRUE(TryEncodeDate(2000, 1, 1, d));
    // From 1 January 1900 to 1 January 2000 there are 100 * 365 + 24 leap days = 36524 days, as
    // 1900 was no leap year. The two days from 30 December 1899 make 36526.
    EXPECT_EQ(d, 36526.0);
}

TEST(LocaleFormats, StrftimePatternsBecomeWindowsPatterns)
{
    const std::pair<const char *, const char *> cases[] = {
        {"%m/%d/%Y", "MM/dd/yyyy"}, {"%d.%m.%Y", "dd.MM.yyyy"}, {"%F", "yyyy-MM-dd"},
        {"%D", "MM/dd/yy"},         {"%H:%M:%S", "HH:mm:ss"},   {"%I:%M:%S %p", "hh:mm:ss tt"},
        {"%e/%m/%y", "d/MM/yy"}};
    for (const auto &c : cases)
        EXPECT_EQ(WindowsPatternFromStrftime(c.first), c.second) << c.first;
}

} // namespace
