/*
 * Converts, formats and replaces text, returning new strings and leaving the arguments untouched.
 */
#include "framework/SysUtils.h"

#include "Win32Text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

WideString AnsiToWide(const AnsiString &text)
{
    return AnsiToWideText(text);
}

AnsiString WideToAnsi(const WideString &text)
{
    return WideToAnsiText(text);
}

WideString WideLiteral(const char *ascii)
{
    WideString out;
    // Going through unsigned char keeps a byte above 127 from being sign-extended. A null pointer
    // gives an empty string.
    for (; ascii && *ascii; ++ascii)
        out.push_back(char16_t(static_cast<unsigned char>(*ascii)));
    return out;
}

AnsiString StrFormat(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures. It uses up its argument list, so it works on a copy and leaves
    // args for the second pass.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    AnsiString out;
    if (n > 0) {
        std::vector<char> buffer(size_t(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        out.assign(buffer.data(), size_t(n));
    }
    va_end(args);
    return out;
}

AnsiString StringReplaceAll(const AnsiString &text, const AnsiString &from, const AnsiString &to)
{
    if (from.empty())
        return text;
    AnsiString out;
    size_t pos = 0;
    for (;;) {
        const size_t hit = text.find(from, pos);
        if (hit == AnsiString::npos)
            break;
        out.append(text, pos, hit - pos);
        out += to;
        // Continues after the match in the source, so inserted text is not searched again: "a" to
        // "aa" in "aba" gives "aabaa".
        pos = hit + from.size();
    }
    out.append(text, pos, AnsiString::npos);
    return out;
}
