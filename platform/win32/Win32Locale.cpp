/*
 * Answers two kinds of query, the wall clock and the texts of the user's locale, each going to a
 * test hook first and to the system only when no hook answers. For date and time formats the
 * system path reads the strftime format of LC_TIME and rewrites it in Windows pattern letters; the
 * separators are then picked out of that rewritten pattern. GetLocaleInfoA sits on top and deals
 * with the buffer sizes and error codes.
 */
#include "Win32Locale.h"

#include "Win32Error.h"
#include "Win32TestHooks.h"

#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <sys/time.h>

void GetLocalTime(SYSTEMTIME *time)
{
    if (!time)
        return;
    if (Win32Hooks().localTime) {
        Win32Hooks().localTime(time);
        return;
    }
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);
    struct tm local;
    const time_t secs = tv.tv_sec;
    ::localtime_r(&secs, &local);
    // tm_year counts from 1900 and tm_mon from 0, while SYSTEMTIME wants the full year and months
    // from 1: tm_year 124 and tm_mon 0 become 2024 and 1. The weekday needs no shift, as both
    // count from Sunday as 0.
    time->wYear = WORD(local.tm_year + 1900);
    time->wMonth = WORD(local.tm_mon + 1);
    time->wDayOfWeek = WORD(local.tm_wday);
    time->wDay = WORD(local.tm_mday);
    time->wHour = WORD(local.tm_hour);
    time->wMinute = WORD(local.tm_min);
    time->wSecond = WORD(local.tm_sec);
    time->wMilliseconds = WORD(tv.tv_usec / 1000);
}

std::string WindowsPatternFromStrftime(const std::string &format)
{
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        // Ordinary characters are copied as they are, and so is a lone "%" at the very end, which
        // has no letter to convert. "%d.%m.%Y" becomes "dd.MM.yyyy".
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        char c = format[++i];
        // The modifiers E and O ask for alternative forms, which have no pattern letter here, so
        // "%Ey" is handled like "%y".
        if ((c == 'E' || c == 'O') && i + 1 < format.size())
            c = format[++i];
        switch (c) {
        case 'd': out += "dd"; break;
        case 'e': out += "d"; break;
        case 'm': out += "MM"; break;
        case 'b':
        case 'h': out += "MMM"; break;
        case 'B': out += "MMMM"; break;
        case 'Y': out += "yyyy"; break;
        case 'y': out += "yy"; break;
        case 'D': out += "MM/dd/yy"; break;
        case 'F': out += "yyyy-MM-dd"; break;
        case 'H': out += "HH"; break;
        case 'k': out += "H"; break;
        case 'I': out += "hh"; break;
        case 'l': out += "h"; break;
        case 'M': out += "mm"; break;
        case 'S': out += "ss"; break;
        case 'p': out += "tt"; break;
        case 'T': out += "HH:mm:ss"; break;
        case 'R': out += "HH:mm"; break;
        case 'r': out += "hh:mm:ss tt"; break;
        case 'a':
        case 'A': out += "dddd"; break;
        case '%': out += '%'; break;
        // An unknown conversion is dropped without a trace; the text around it stays.
        default: break;
        }
    }
    return out;
}

namespace {
// The first character of a pattern that is not a pattern letter or a blank.
std::string SeparatorOf(const std::string &pattern, const char *fallback)
{
    for (char c : pattern)
        if (!std::strchr("dMyHhmst ", c))
            return std::string(1, c);
    return fallback;
}

std::string SystemLocaleInfo(DWORD item)
{
    // A private locale object is built from the environment, so the result doesn't depend on
    // setlocale and the process's own locale stays untouched. An environment that names an
    // unusable locale falls back to "C".
    locale_t loc = ::newlocale(LC_TIME_MASK, "", nullptr);
    if (!loc)
        loc = ::newlocale(LC_TIME_MASK, "C", nullptr);
    // Copies into a std::string, because the text of nl_langinfo_l may not be used after
    // freelocale below.
    auto info = [loc](nl_item what) { return std::string(::nl_langinfo_l(what, loc)); };
    std::string text;
    switch (item) {
    case LOCALE_SSHORTDATE: text = WindowsPatternFromStrftime(info(D_FMT)); break;
    case LOCALE_STIMEFORMAT: text = WindowsPatternFromStrftime(info(T_FMT)); break;
    case LOCALE_SDATE: text = SeparatorOf(WindowsPatternFromStrftime(info(D_FMT)), "/"); break;
    case LOCALE_STIME: text = SeparatorOf(WindowsPatternFromStrftime(info(T_FMT)), ":"); break;
    case LOCALE_S1159: text = info(AM_STR); break;
    case LOCALE_S2359: text = info(PM_STR); break;
    case LOCALE_IDEFAULTANSICODEPAGE: text = "65001"; break;
    default: text = "\x01"; break; // marks an unknown item
    }
    if (loc)
        ::freelocale(loc);
    return text;
}
}

int GetLocaleInfoA(DWORD, DWORD item, char *buffer, int size)
{
    std::string text;
    const char *hooked = Win32Hooks().localeInfo ? Win32Hooks().localeInfo(item) : nullptr;
    if (hooked) {
        text = hooked;
    } else {
        text = SystemLocaleInfo(item);
        // The marker from SystemLocaleInfo becomes an error here; an empty text is a valid answer
        // and returns 1 for its null.
        if (text == "\x01") {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    }
    const int needed = int(text.size()) + 1;
    // Tested before the buffer, so a size query may pass a null buffer.
    if (size == 0)
        return needed;
    // Nothing is cut: "HH:mm" needs 6, and a size of 5 fails and leaves the buffer alone.
    if (!buffer || size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), size_t(needed));
    return needed;
}
