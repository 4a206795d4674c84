/*
 * Turns locale-ordered text and the system clock into day-count values. StrToDateTime runs one
 * Scanner over the text, first through ScanDate and then, if anything is left, through ScanTime,
 * each starting where the last one stopped. Both finish in TryEncodeDate or TryEncodeTime, which
 * check the ranges of the numbers. A failed step is reported as false, and StrToDateTime turns
 * that into the exception.
 */
#include "framework/DateUtils.h"

#include "framework/EConvertError.h"

#include "Win32Locale.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {
bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The month must be 1 to 12, since it indexes the table.
int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

AnsiString LocaleText(DWORD item, const AnsiString &fallback)
{
    char buffer[256];
    // Zero means failure. A setting that exists but is empty counts as success and comes back as
    // an empty string, so callers must cope with that.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, item, buffer, int(sizeof(buffer))) > 0)
        return buffer;
    return fallback;
}

enum class DateOrder { MDY, DMY, YMD };

// The first day, month or year letter decides: "dd.MM.yyyy" gives DMY. A format with none of them
// counts as MDY.
DateOrder OrderOf(const AnsiString &format)
{
    for (char c : format) {
        switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'D': return DateOrder::DMY;
        case 'M': return DateOrder::MDY;
        case 'Y': return DateOrder::YMD;
        default: break;
        }
    }
    return DateOrder::MDY;
}

// Keeps a reference to the text, which must outlive the scanner. Matched input is consumed for
// good; there is no way to step back.
class Scanner
{
public:
    Scanner(const AnsiString &text) : m_text(text) {}

    void SkipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == ' ')
            ++m_pos;
    }
    bool Number(int &value, int &digits)
    {
        SkipBlanks();
        value = 0;
        digits = 0;
        while (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos]))) {
            // Tested before multiplying, so the value stays at or below 999999 and cannot
            // overflow.
            if (value > 99999)
                return false;
            value = value * 10 + (m_text[m_pos] - '0');
            ++digits;
            ++m_pos;
        }
        return digits > 0;
    }
    bool Char(char c)
    {
        SkipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool Word(const AnsiString &word)
    {
        SkipBlanks();
        // An empty word must not match: a locale may have no AM text, and every time would then be
        // taken as morning.
        if (word.empty() || m_text.size() - m_pos < word.size()
            || ::strncasecmp(m_text.c_str() + m_pos, word.c_str(), word.size()) != 0)
            return false;
        m_pos += word.size();
        return true;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return m_pos >= m_text.size();
    }

private:
    const AnsiString &m_text;
    size_t m_pos = 0;
};

bool ScanDate(Scanner &s, const TFormatSettings &fs, TDateTime &date)
{
    int n1, n2, n3 = 0, l1, l2, l3 = 0;
    if (!s.Number(n1, l1) || !s.Char(fs.DateSeparator) || !s.Number(n2, l2))
        return false;
    SYSTEMTIME now;
    GetLocalTime(&now);
    int year, month, day, yearDigits;
    const DateOrder order = OrderOf(fs.ShortDateFormat);
    // A second separator is what tells a full date from one without a year; once it is seen, a
    // third number is required.
    if (s.Char(fs.DateSeparator)) {
        if (!s.Number(n3, l3))
            return false;
        switch (order) {
        case DateOrder::MDY: year = n3; yearDigits = l3; month = n1; day = n2; break;
        case DateOrder::DMY: year = n3; yearDigits = l3; month = n2; day = n1; break;
        default: year = n1; yearDigits = l1; month = n2; day = n3; break;
        }
        if (yearDigits <= 2) {
            // With 2024 as the current year and a window of 50, the base is 1974. The text year 80
            // becomes 1980, while 30 becomes 1930, lies before the base and moves to 2030.
            const int centuryBase = now.wYear - fs.TwoDigitYearCenturyWindow;
            year += centuryBase / 100 * 100;
            if (fs.TwoDigitYearCenturyWindow > 0 && year < centuryBase)
                year += 100;
        }
    } else {
        // Without a year the current one is used, and a YMD locale reads the two numbers as month
        // and day.
        year = now.wYear;
        if (order == DateOrder::DMY) {
            day = n1;
            month = n2;
        } else {
            month = n1;
            day = n2;
        }
    }
    return TryEncodeDate(year, month, day, date);
}

bool ScanTime(Scanner &s, const TFormatSettings &fs, TDateTime &time)
{
    int hour, minute = 0, second = 0, msec = 0, digits;
    if (!s.Number(hour, digits))
        return false;
    bool hasMinutes = false;
    if (s.Char(fs.TimeSeparator)) {
        if (!s.Number(minute, digits))
            return false;
        hasMinutes = true;
        if (s.Char(fs.TimeSeparator)) {
            if (!s.Number(second, digits))
                return false;
            if (s.Char('.') && !s.Number(msec, digits))
                return false;
        }
    }
    int ampm = 0;
    if (s.Word(fs.TimeAMString) || s.Word("AM"))
        ampm = 1;
    else if (s.Word(fs.TimePMString) || s.Word("PM"))
        ampm = 2;
    // A bare number is accepted as an hour only with an AM or PM text: "5 PM" passes, "5" does
    // not.
    if (!hasMinutes && ampm == 0)
        return false;
    if (ampm != 0) {
        if (hour < 1 || hour > 12)
            return false;
        // Twelve is reset before the PM shift, so 12 AM gives 0 and 12 PM gives 12.
        if (hour == 12)
            hour = 0;
        if (ampm == 2)
            hour += 12;
    }
    return TryEncodeTime(hour, minute, second, msec, time);
}
}

TFormatSettings LocaleFormatSettings()
{
    TFormatSettings fs;
    fs.ShortDateFormat = LocaleText(LOCALE_SSHORTDATE, fs.ShortDateFormat);
    const AnsiString dateSep = LocaleText(LOCALE_SDATE, "/");
    const AnsiString timeSep = LocaleText(LOCALE_STIME, ":");
    // Only the first character of a separator is used, and an empty one gets the default, because
    // indexing it would yield a null character.
    fs.DateSeparator = dateSep.empty() ? '/' : dateSep[0];
    fs.TimeSeparator = timeSep.empty() ? ':' : timeSep[0];
    fs.TimeAMString = LocaleText(LOCALE_S1159, "AM");
    fs.TimePMString = LocaleText(LOCALE_S2359, "PM");
    return fs;
}

bool TryEncodeDate(int year, int month, int day, TDateTime &date)
{
    // The month is tested before DaysInMonth is called, which would otherwise read outside its
    // table.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    int days = day;
    for (int m = 1; m < month; ++m)
        days += DaysInMonth(year, m);
    const int y = year - 1;
    // Adds the days of all complete years before this one, with their leap days. For 1 January
    // 1900, y is 1899 and the sum is 693596, which gives day 2.
    days += y * 365 + y / 4 - y / 100 + y / 400;
    date = double(days - 693594); // day count of 30 December 1899
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &time)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0
        || msec > 999)
        return false;
    time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
    return true;
}

TDateTime Date()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    TDateTime date = 0;
    TryEncodeDate(now.wYear, now.wMonth, now.wDay, date);
    return date;
}

TDateTime Now()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    TDateTime time = 0;
    TryEncodeTime(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, time);
    return Date() + time;
}

TDateTime StrToDateTime(const AnsiString &text, const TFormatSettings &settings)
{
    Scanner s(text);
    TDateTime date = 0, time = 0;
    if (!ScanDate(s, settings, date) || (!s.AtEnd() && (!ScanTime(s, settings, time) || !s.AtEnd())))
        throw EConvertError(StrFormat("'%s' is not a valid date and time", text.c_str()));
    // The time always moves the value away from zero: 29 December 1899 at 18:00 is -1 and 0.75,
    // giving -1.75.
    return date < 0 ? date - time : date + time;
}

int64_t RoundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double rest = value - floor;
    double result = floor;
    // An exact half goes up only from an odd floor: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    if (rest > 0.5 || (rest == 0.5 && std::fmod(floor, 2.0) != 0.0))
        result = floor + 1.0;
    return int64_t(result);
}
