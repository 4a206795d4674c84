/*
 * Wraps the system's ini calls and turns the text they return into integers and dates. The typed
 * readers fetch through ReadIniString with an empty default, convert the text, and fall back to
 * the caller's default when that fails. Reading wide text and flushing choose their system call by
 * IsWinNT, so the platform flags must be set first; writing uses the ANSI call on either platform.
 */
#include "config/IniUtils.h"

#include "StavixUnits.h"
#include "base/WideFileUtils.h"
#include "framework/EConvertError.h"
#include "framework/Exception.h"

#include "Win32Profile.h"

#include <cctype>

namespace {
constexpr DWORD kBufferSize = 2048;
}

WideString ReadIniString(const WideString &file, const WideString &section, const WideString &key,
                         const WideString &defaultValue)
{
    if (!IsWinNT)
        return AnsiToWide(ReadIniStringA(WideToAnsi(file), WideToAnsi(section), WideToAnsi(key),
                                         WideToAnsi(defaultValue)));
    WCHAR buffer[kBufferSize];
    const DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(),
                                             buffer, kBufferSize, file.c_str());
    // The count n leaves out the terminator, so an empty value gives an empty string.
    return WideString(buffer, n);
}

AnsiString ReadIniStringA(const AnsiString &file, const AnsiString &section, const AnsiString &key,
                          const AnsiString &defaultValue)
{
    char buffer[kBufferSize];
    const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(),
                                             buffer, kBufferSize, file.c_str());
    return AnsiString(buffer, n);
}

// Accepts leading spaces, one sign, then digits up to the very end: " -12" converts, "12 " does
// not. On failure value is left untouched, so callers must test the result before using it.
bool TryStrToInt(const AnsiString &text, int32_t &value)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    uint64_t magnitude = 0;
    const size_t firstDigit = i + (i < text.size() && text[i] == '$' ? 1 : 0);
    if (firstDigit > i) {
        for (i = firstDigit; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
            magnitude = magnitude * 16 + uint64_t(std::isdigit(static_cast<unsigned char>(text[i]))
                                                      ? text[i] - '0'
                                                      : std::tolower(static_cast<unsigned char>(text[i])) - 'a' + 10);
            // Checked after each digit, so the 64-bit magnitude cannot overflow however long the
            // text is.
            if (magnitude > 0xFFFFFFFFull)
                return false;
        }
        if (i == firstDigit || i != text.size())
            return false;
        // Eight hexadecimal digits fill all 32 bits, sign bit included.
        const int32_t bits = int32_t(uint32_t(magnitude));
        // Negated as unsigned, where wrapping is defined. "$FFFFFFFF" gives -1, "-$10" gives -16,
        // and "-$80000000" stays the lowest integer.
        value = negative ? int32_t(0u - uint32_t(bits)) : bits;
        return true;
    }
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        magnitude = magnitude * 10 + uint64_t(text[i] - '0');
        if (magnitude > 2147483648ull)
            return false;
    }
    // Rejects text without digits or with something after them. The magnitude 2147483648 is
    // allowed only with a minus sign, as the lowest 32-bit integer.
    if (i == firstDigit || i != text.size() || (!negative && magnitude > 2147483647ull))
        return false;
    // Negated in 64 bits, because 2147483648 does not fit a positive int32_t.
    value = negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
    return true;
}

int32_t ReadIniInteger(const WideString &file, const WideString &section, const WideString &key,
                       int32_t defaultValue)
{
    // The empty default makes a missing key fail the conversion below, which then yields
    // defaultValue.
    AnsiString text = WideToAnsi(ReadIniString(file, section, key, WideString()));
    // "0x1F" becomes "$1F" and reads as 31. A signed "-0x1F" is not rewritten, so it gives the
    // default.
    if (text.size() >= 3 && text[0] == '0' && (text[1] == 'X' || text[1] == 'x'))
        text = "$" + text.substr(2);
    int32_t value;
    return TryStrToInt(text, value) ? value : defaultValue;
}

TDateTime ReadIniDateTime(const WideString &file, const WideString &section, const WideString &key,
                          TDateTime defaultValue)
{
    const AnsiString text = WideToAnsi(ReadIniString(file, section, key, WideString()));
    if (text.empty())
        return defaultValue;
    try {
        return StrToDateTime(text, LocaleFormatSettings());
    } catch (const EConvertError &) {
        // Only a conversion error selects the default; other exceptions reach the caller.
        return defaultValue;
    }
}

void WriteIniString(const AnsiString &file, const AnsiString &section, const AnsiString &key,
                    const AnsiString &value)
{
    if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()))
        throw Exception(StrFormat("Unable to write to %s", file.c_str()));
}

void FlushIniFile(const WideString &file)
{
    // Null section, key and value ask the system to flush its cached copy of the file. The result
    // is not checked, so a failure goes unreported.
    if (IsWinNT)
        WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str());
    else
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, WideToAnsi(file).c_str());
}

// The unit keeps no globals of its own; it is registered for its place in the order.
STAVIX_UNIT(IniUtils, 300, nullptr, nullptr);
