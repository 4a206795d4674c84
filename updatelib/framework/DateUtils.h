#pragma once
// Date-times as the library counts them: days since 30 December 1899, the time of day in the
// fraction (a date before that day is negative and its time is subtracted).

#include "framework/SysUtils.h"

#include <cstdint>

typedef double TDateTime;

// The user's locale rules for reading date-time text.
struct TFormatSettings
{
    AnsiString ShortDateFormat = "M/d/yyyy";
    char DateSeparator = '/';
    char TimeSeparator = ':';
    AnsiString TimeAMString = "AM";
    AnsiString TimePMString = "PM";
    // Two-digit years fall within this many years before the current year and after it.
    int TwoDigitYearCenturyWindow = 50;
};

// The rules of the user's locale, read now.
TFormatSettings LocaleFormatSettings();

bool TryEncodeDate(int year, int month, int day, TDateTime &date);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime &time);
// Today at midnight, local time.
TDateTime Date();
TDateTime Now();

// Reads a date in the order of ShortDateFormat (day, month and year numbers separated by
// DateSeparator, the year optional), optionally followed by a time (hours and minutes, optional
// seconds and milliseconds, optional AM/PM text). Raises EConvertError when the text is not one.
TDateTime StrToDateTime(const AnsiString &text, const TFormatSettings &settings);

// The nearest integer, halves to the even neighbour, as a signed 64-bit value.
int64_t RoundHalfEven(double value);
