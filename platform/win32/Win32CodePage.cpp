/*
 * Converts text between Win32 code pages and UTF-16 through iconv, and works out the input
 * language and its ANSI code page from the locale environment. The public conversion calls turn
 * the code page into an iconv name with IconvName, let ConvertAll build the whole result in a
 * string, and only then compare its size with the caller's buffer, so an output that is too small
 * is left untouched. MultiByteTailLength runs the same loop only to learn how many bytes at the
 * end are incomplete. GetKeyboardLayout goes from an environment variable through the kLanguages
 * table to a language identifier, which GetLanguageLocaleInfoA can turn into a code page number.
 */
#include "Win32CodePage.h"

#include "Win32Error.h"

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iconv.h>
#include <string>

// While this is null, GetKeyboardLayout reads the environment; it is tested on each call, so
// setting or clearing it takes effect at once.
HKL (*KeyboardLayoutHook)() = nullptr;

namespace {
// iconv's name for each code page a Win32 system would convert; anything else is unknown.
const char *IconvName(UINT codePage)
{
    // This table alone decides which code pages are accepted: a null name makes the conversion
    // calls fail with ERROR_INVALID_PARAMETER and MultiByteTailLength return 0. A code page added
    // here becomes valid for all of them together.
    switch (codePage) {
    case CP_ACP:
    case CP_UTF8: return "UTF-8"; // the ANSI code page is UTF-8 on this platform
    case CP_OEMCP:
    case 437: return "CP437";
    case 737: return "CP737";
    case 775: return "CP775";
    case 850: return "CP850";
    case 852: return "CP852";
    case 855: return "CP855";
    case 857: return "CP857";
    case 860: return "CP860";
    case 861: return "CP861";
    case 862: return "CP862";
    case 863: return "CP863";
    case 865: return "CP865";
    case 866: return "CP866";
    case 869: return "CP869";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 10000: return "MACINTOSH";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28593: return "ISO-8859-3";
    case 28594: return "ISO-8859-4";
    case 28595: return "ISO-8859-5";
    case 28596: return "ISO-8859-6";
    case 28597: return "ISO-8859-7";
    case 28598: return "ISO-8859-8";
    case 28599: return "ISO-8859-9";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 50220: return "ISO-2022-JP";
    case 51932: return "EUC-JP";
    case 54936: return "GB18030";
    default: return nullptr;
    }
}

// Owns one iconv descriptor for the length of a conversion. The descriptor also carries the shift
// state, so each ConvertAll call starts in the initial state with one of its own.
class Converter
{
public:
    Converter(const char *to, const char *from) : m_cd(::iconv_open(to, from)) {}
    ~Converter()
    {
        // A failed iconv_open leaves the value -1, which must not be passed to iconv_close.
        if (ok())
            ::iconv_close(m_cd);
    }
    // A copy would close the same descriptor a second time.
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool ok() const { return m_cd != iconv_t(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Converts everything, putting replacement in place of each input piece iconv refuses (skip
// bytes of input are passed over). unconsumed, when given, receives the length of an incomplete
// sequence at the end instead of replacing it.
bool ConvertAll(const char *to, const char *from, const char *in, size_t inLeft, size_t unit,
                const std::string &replacement, std::string &out, bool *replaced, size_t *unconsumed)
{
    // Nothing has been added to out if the converter cannot be opened, and false is returned.
    Converter cv(to, from);
    if (!cv.ok())
        return false;
    // The output passes through this fixed buffer in rounds, so its final size need not be known
    // beforehand.
    char buffer[1024];
    char *src = const_cast<char *>(in);
    for (;;) {
        char *dst = buffer;
        size_t dstLeft = sizeof buffer;
        // iconv moves src and dst forward and lowers both counts itself, so after a stop the next
        // round resumes at the first piece not yet converted. With no input left, the null form
        // only writes out the pending shift state.
        const size_t rc = inLeft ? ::iconv(cv.get(), &src, &inLeft, &dst, &dstLeft)
                                 : ::iconv(cv.get(), nullptr, nullptr, &dst, &dstLeft);
        // Kept before the append below, which may allocate and change errno.
        const int err = errno;
        // Even a call that stopped with an error may have converted the pieces before the stop, so
        // its output is taken before the error is looked at.
        out.append(buffer, size_t(dst - buffer));
        if (rc != size_t(-1)) {
            if (inLeft == 0) {
                // Flush the shift state of stateful encodings once the input is done.
                dst = buffer;
                dstLeft = sizeof buffer;
                ::iconv(cv.get(), nullptr, nullptr, &dst, &dstLeft);
                out.append(buffer, size_t(dst - buffer));
                return true;
            }
            continue;
        }
        // The buffer is full, but its contents are already in out: go round again with an empty
        // one.
        if (err == E2BIG)
            continue;
        // The input ends inside a sequence. A caller that asked for the tail gets its length and
        // no replacement: the UTF-8 bytes 41 E2 82 stop with inLeft at 2.
        if (err == EINVAL && unconsumed) {
            *unconsumed = inLeft;
            return true;
        }
        if (err != EILSEQ && err != EINVAL)
            return false;
        // A unit the other side cannot take: one byte of a multi-byte text, one UTF-16 unit
        // (or a whole pair when the pair itself is what the target lacks).
        size_t skip = std::min(unit, inLeft);
        // The bytes are put together low byte first because two-byte input is always UTF-16LE
        // here. U+1F600 arrives as D83D DE00; for CP1252 the whole pair is skipped and one "?" is
        // written, where skipping a single unit would leave DE00 to be replaced again.
        if (unit == 2 && inLeft >= 4) {
            const unsigned hi = uint8_t(src[0]) | (uint8_t(src[1]) << 8);
            const unsigned lo = uint8_t(src[2]) | (uint8_t(src[3]) << 8);
            if (hi >= 0xD800 && hi < 0xDC00 && lo >= 0xDC00 && lo < 0xE000)
                skip = 4;
        }
        out += replacement;
        if (replaced)
            *replaced = true;
        src += skip;
        inLeft -= skip;
        // An incomplete tail is replaced once as a whole: E2 82 at the end of UTF-8 text gives one
        // U+FFFD, not two. The next round then sees no input and finishes.
        if (err == EINVAL)
            inLeft = 0;
    }
}

// One row of the locale table: a prefix of a POSIX locale name and the language it stands for. The
// first row that matches wins, so the order of rows matters.
struct LanguageName
{
    const char *prefix;
    LANGID language;
};

// Longer prefixes first where a country changes the language identifier.
const LanguageName kLanguages[] = {
    {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"pt_BR", 0x0416}, {"pt", 0x0816}, {"zh", 0x0804},
    {"ar", 0x0401}, {"bg", 0x0402}, {"ca", 0x0403}, {"cs", 0x0405}, {"da", 0x0406},
    {"de", 0x0407}, {"el", 0x0408}, {"en", 0x0409}, {"es", 0x0C0A}, {"fi", 0x040B},
    {"fr", 0x040C}, {"he", 0x040D}, {"hu", 0x040E}, {"is", 0x040F}, {"it", 0x0410},
    {"ja", 0x0411}, {"ko", 0x0412}, {"nl", 0x0413}, {"nb", 0x0414}, {"no", 0x0414},
    {"pl", 0x0415}, {"ro", 0x0418}, {"ru", 0x0419}, {"hr", 0x041A}, {"sk", 0x041B},
    {"sq", 0x041C}, {"sv", 0x041D}, {"th", 0x041E}, {"tr", 0x041F}, {"id", 0x0421},
    {"uk", 0x0422}, {"be", 0x0423}, {"sl", 0x0424}, {"et", 0x0425}, {"lv", 0x0426},
    {"lt", 0x0427}, {"fa", 0x0429}, {"vi", 0x042A}, {"eu", 0x042D}, {"mk", 0x042F},
    {"af", 0x0436}, {"ka", 0x0437}, {"sr", 0x081A},
};

// The default ANSI code page of a language, 0 for a language we do not know.
UINT AnsiCodePageOfPrimaryLanguage(LANGID language)
{
    // Whole identifiers are tried first, because the low ten bits cannot tell them apart: 0x0404
    // and 0x0804 both reduce to 0x04 but need code pages 950 and 936.
    switch (language) {
    case 0x0404:
    case 0x0C04: return 950;
    case 0x0804: return 936;
    case 0x081A: return 1251;
    default: break;
    }
    // The low ten bits are the primary language, the bits above them the country, so 0x0407 and
    // 0x0807 both reach 0x07 and give 1252.
    switch (language & 0x3FF) {
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1A: case 0x1B: case 0x1C: case 0x24: return 1250;
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: return 1251;
    case 0x08: return 1253;
    case 0x1F: return 1254;
    case 0x0D: return 1255;
    case 0x01: case 0x29: return 1256;
    case 0x25: case 0x26: case 0x27: return 1257;
    case 0x2A: return 1258;
    case 0x11: return 932;
    case 0x12: return 949;
    case 0x1E: return 874;
    // The same 0 as for an unknown language; GetLanguageLocaleInfoA tells the two apart by testing
    // for 0x37 itself.
    case 0x37: return 0; // no ANSI code page: Unicode only
    case 0x03: case 0x06: case 0x07: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0F:
    case 0x10: case 0x13: case 0x14: case 0x16: case 0x1D: case 0x21: case 0x2D: case 0x36: return 1252;
    default: return 0;
    }
}
}

bool IsValidCodePage(UINT codePage)
{
    // Only the table is asked; no converter is opened.
    return IconvName(codePage) != nullptr;
}

// Converts into a temporary string first, so asking for the size costs as much as converting. The
// flags are ignored.
int MultiByteToWideChar(UINT codePage, DWORD, const char *text, int count, WCHAR *out, int outSize)
{
    const char *name = IconvName(codePage);
    if (!name || !text || count == 0 || count < -1 || outSize < 0 || (outSize > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A count of -1 takes in the terminating null, which is then converted and counted: "ab" gives
    // 3. With an explicit count no null is added to the output.
    const size_t length = count == -1 ? std::strlen(text) + 1 : size_t(count);
    std::string bytes;
    // Bytes the code page does not define become U+FFFD in UTF-8, as the system gives them, and
    // "?" elsewhere.
    const std::string replacement = codePage == CP_UTF8 || codePage == CP_ACP ? std::string("\xFD\xFF", 2)
                                                                              : std::string("?\0", 2);
    if (!ConvertAll("UTF-16LE", name, text, length, 1, replacement, bytes, nullptr, nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int units = int(bytes.size() / 2);
    if (outSize == 0)
        return units;
    if (units > outSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, bytes.data(), size_t(units) * 2);
    return units;
}

// The reverse direction: input is walked in two-byte units, and the result counts bytes.
int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR *text, int count, char *out, int outSize,
                        const char *defaultChar, BOOL *usedDefault)
{
    const char *name = IconvName(codePage);
    if (!name || !text || count == 0 || count < -1 || outSize < 0 || (outSize > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t length = size_t(count);
    // Counts up to the null and then includes it, so the output is terminated too.
    if (count == -1) {
        length = 0;
        while (text[length])
            ++length;
        ++length;
    }
    std::string bytes;
    bool replaced = false;
    // Only the first byte of defaultChar is used; null or an empty string means "?".
    const std::string replacement = defaultChar && *defaultChar ? std::string(1, *defaultChar) : std::string("?");
    if (!ConvertAll(name, "UTF-16LE", reinterpret_cast<const char *>(text), length * 2, 2, replacement, bytes,
                    &replaced, nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Set before the size is looked at, so a call that only asks for the size, or whose buffer is
    // too small, also learns whether characters would be lost.
    if (usedDefault)
        *usedDefault = replaced ? TRUE : FALSE;
    const int size = int(bytes.size());
    if (outSize == 0)
        return size;
    if (size > outSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, bytes.data(), size_t(size));
    return size;
}

// Converts the text and throws the result away; only the length of the unfinished end is kept. Bad
// bytes before the end are replaced and passed over, so they do not hide the tail. Bad arguments
// give 0 without setting the last error.
int MultiByteTailLength(UINT codePage, const char *text, int count)
{
    const char *name = IconvName(codePage);
    if (!name || !text || count <= 0)
        return 0;
    std::string bytes;
    size_t unconsumed = 0;
    if (!ConvertAll("UTF-16LE", name, text, size_t(count), 1, std::string("?\0", 2), bytes, nullptr, &unconsumed))
        return 0;
    return int(unconsumed);
}

LANGID LanguageOfLocaleName(const std::string &localeName)
{
    for (const LanguageName &entry : kLanguages) {
        const size_t n = std::strlen(entry.prefix);
        // The character after the prefix must not be a letter, so "en" matches "en_US.UTF-8" and
        // "en" alone, but "es" does not match "est". "pt_BR.UTF-8" meets the "pt_BR" row before
        // the "pt" row and gives 0x0416.
        if (localeName.compare(0, n, entry.prefix) == 0 &&
            (localeName.size() == n || !std::isalpha(static_cast<unsigned char>(localeName[n]))))
            return entry.language;
    }
    return 0x0409;
}

HKL GetKeyboardLayout(DWORD)
{
    if (KeyboardLayoutHook)
        return KeyboardLayoutHook();
    const char *name = nullptr;
    // The order is the POSIX one, where LC_ALL overrides LC_CTYPE and that overrides LANG. A
    // variable set to an empty value counts as unset and the search goes on.
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        name = std::getenv(variable);
        if (name && *name)
            break;
    }
    // For ru_RU.UTF-8 the language is 0x0419 and the returned handle 0x04190419.
    const LANGID language = LanguageOfLocaleName(name ? name : "");
    // The device half repeats the language, as for a layout the system installed itself.
    return HKL(language) | (HKL(language) << 16);
}

int GetLanguageLocaleInfoA(LANGID language, DWORD item, char *buffer, int size)
{
    constexpr DWORD kDefaultAnsiCodePage = 0x1004;
    const UINT codePage = item == kDefaultAnsiCodePage ? AnsiCodePageOfPrimaryLanguage(language) : 0;
    // Any other locale item is refused, and so is an unknown language. Primary language 0x37
    // passes although its code page is 0, and its answer is the text "0".
    if (item != kDefaultAnsiCodePage || (codePage == 0 && (language & 0x3FF) != 0x37)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string text = std::to_string(codePage);
    // Counts the null as well: 0x0419 gives "1251", so 5 characters are needed. A smaller buffer
    // is refused, never filled in part.
    const int needed = int(text.size()) + 1;
    if (size == 0)
        return needed;
    if (!buffer || size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), size_t(needed));
    return needed;
}
