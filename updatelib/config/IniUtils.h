#pragma once
// Reading and writing single values of ini files. Missing files, sections and keys read as the
// default given; a write that the system refuses raises "Unable to write to <file>".

#include "framework/DateUtils.h"
#include "framework/SysUtils.h"

#include <cstdint>

// Values longer than 2047 characters are cut to 2047: the system fills a buffer of 2048.
WideString ReadIniString(const WideString &file, const WideString &section, const WideString &key,
                         const WideString &defaultValue);
AnsiString ReadIniStringA(const AnsiString &file, const AnsiString &section, const AnsiString &key,
                          const AnsiString &defaultValue);
// Decimal, or hexadecimal after "$" or "0x"/"0X"; text that does not convert gives the default.
int32_t ReadIniInteger(const WideString &file, const WideString &section, const WideString &key,
                       int32_t defaultValue);
// Text in the locale's date-time format; empty or unreadable text gives the default.
TDateTime ReadIniDateTime(const WideString &file, const WideString &section, const WideString &key,
                          TDateTime defaultValue);
void WriteIniString(const AnsiString &file, const AnsiString &section, const AnsiString &key,
                    const AnsiString &value);
void FlushIniFile(const WideString &file);

// The integer reading on its own: decimal with an optional sign, or "$" and up to eight
// hexadecimal digits. False when the text is anything else or out of range.
bool TryStrToInt(const AnsiString &text, int32_t &value);
