#pragma once
// String types and small text helpers shared by the whole library. "Ansi" strings hold UTF-8,
// which stands in for the ANSI code page; wide strings hold UTF-16.

#include <string>

typedef std::string AnsiString;
typedef std::u16string WideString;

WideString AnsiToWide(const AnsiString &text);
AnsiString WideToAnsi(const WideString &text);
// Convenience for literals in library code: ASCII only.
WideString WideLiteral(const char *ascii);

// printf-style formatting for messages ("%s", "%d", ...).
AnsiString StrFormat(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Every occurrence of from replaced by to, case-sensitive, scanning left to right.
AnsiString StringReplaceAll(const AnsiString &text, const AnsiString &from, const AnsiString &to);
