#pragma once
// The system's code-page conversions (MultiByteToWideChar, WideCharToMultiByte) and the
// keyboard layout's language, over iconv and the locale environment. Failures follow Win32:
// an unknown code page or bad arguments give ERROR_INVALID_PARAMETER, an output that does not
// fit gives ERROR_INSUFFICIENT_BUFFER and nothing is counted as written, and a character the
// target cannot hold becomes "?".

#include "Win32Types.h"

#include <string>

constexpr UINT CP_OEMCP = 1;
constexpr DWORD MB_PRECOMPOSED = 0x1;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

typedef uintptr_t HKL;
typedef uint16_t LANGID;

// A size of 0 asks for the count the conversion needs. The result counts code units of the
// output; 0 means failure (see GetLastError).
int MultiByteToWideChar(UINT codePage, DWORD flags, const char *text, int count, WCHAR *out, int outSize);
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR *text, int count, char *out, int outSize,
                        const char *defaultChar, BOOL *usedDefault);
// The length of an incomplete multi-byte sequence at the end of text (a lead byte whose trail
// has not been read yet), 0 when the text ends on a whole character.
int MultiByteTailLength(UINT codePage, const char *text, int count);
// Whether a conversion for the code page exists here.
bool IsValidCodePage(UINT codePage);

// The keyboard layout of a thread: its low 16 bits are the input language. The language comes
// from LC_ALL, LC_CTYPE or LANG ("ru_RU.UTF-8" gives Russian); without one it is US English.
HKL GetKeyboardLayout(DWORD threadId);
// The language identifier for a POSIX locale name, 0x0409 when it names none we know.
LANGID LanguageOfLocaleName(const std::string &localeName);
// The default ANSI code page of a language as locale item LOCALE_IDEFAULTANSICODEPAGE gives it:
// the number as text. Copies at most size-1 characters and a null; returns the count with the
// null, 0 on failure.
int GetLanguageLocaleInfoA(LANGID language, DWORD item, char *buffer, int size);

// Seam for tests: when set, replaces the locale environment's answer to GetKeyboardLayout.
extern HKL (*KeyboardLayoutHook)();
