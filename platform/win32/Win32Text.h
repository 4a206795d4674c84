#pragma once
// "ANSI" text is UTF-8 on this platform; wide text is UTF-16, as in the Win32 "W" calls.

#include "Win32Types.h"

#include <string>

// Invalid UTF-8 bytes become U+FFFD, so a conversion never fails.
std::u16string AnsiToWideText(const std::string &text);
// Unpaired surrogates become "?", as the system's conversion without a default character does.
std::string WideToAnsiText(const std::u16string &text);
// Length of a null-terminated wide text.
size_t WideTextLength(const WCHAR *text);
