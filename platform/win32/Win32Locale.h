#pragma once
// The local clock and the user's locale, as Win32 reports them. The locale's date and time
// formats come from LC_TIME, rewritten in the Windows pattern letters ("M/d/yyyy", "HH:mm:ss").

#include "Win32Types.h"

#include <string>

struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

constexpr DWORD LOCALE_USER_DEFAULT = 0x400;
constexpr DWORD LOCALE_SDATE = 0x1D;
constexpr DWORD LOCALE_STIME = 0x1E;
constexpr DWORD LOCALE_SSHORTDATE = 0x1F;
constexpr DWORD LOCALE_S1159 = 0x28;
constexpr DWORD LOCALE_S2359 = 0x29;
constexpr DWORD LOCALE_STIMEFORMAT = 0x1003;
constexpr DWORD LOCALE_IDEFAULTANSICODEPAGE = 0x1004;

void GetLocalTime(SYSTEMTIME *time);
// Copies at most size-1 characters and a null; returns the count including the null, 0 on
// failure. A size of 0 asks for the count needed.
int GetLocaleInfoA(DWORD locale, DWORD item, char *buffer, int size);
// A strftime date or time format rewritten with Windows pattern letters.
std::string WindowsPatternFromStrftime(const std::string &format);
