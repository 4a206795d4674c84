/*
 * Turns the text of skin attributes into colours, numbers, Booleans and small keyword codes. Words
 * are matched through SkinSameText and numbers are read by SkinTryStrToInt; colours and charsets
 * try their name table first and then a number. Text that fits neither ends as the caller's
 * default or as the fallback code of the keyword set, without an error. No state is kept between
 * calls.
 */
#include "skin/SkinValues.h"

#include <cctype>
#include <cstddef>

namespace {

struct NamedValue
{
    const char *name;
    int32_t value;
};

// System colours are the system colour index with the high byte set.
constexpr int32_t kSys = int32_t(0xFF000000);

// Plain colours hold red in the low byte, so clMaroon, 0x000080, is half-strength red. System
// colours carry an index instead: clBtnFace is 0xFF00000F, a negative number as int32_t.
const NamedValue kColors[] = {
    {"clBlack", 0x000000},        {"clMaroon", 0x000080},       {"clGreen", 0x008000},
    {"clOlive", 0x008080},        {"clNavy", 0x800000},         {"clPurple", 0x800080},
    {"clTeal", 0x808000},         {"clGray", 0x808080},         {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},          {"clLime", 0x00FF00},         {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},         {"clFuchsia", 0xFF00FF},      {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},        {"clMoneyGreen", 0xC0DCC0},   {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},        {"clMedGray", 0xA4A0A0},      {"clNone", int32_t(clNone)},
    {"clDefault", int32_t(clDefault)},
    {"clScrollBar", kSys | 0},    {"clBackground", kSys | 1},   {"clActiveCaption", kSys | 2},
    {"clInactiveCaption", kSys | 3}, {"clMenu", kSys | 4},      {"clWindow", kSys | 5},
    {"clWindowFrame", kSys | 6},  {"clMenuText", kSys | 7},     {"clWindowText", kSys | 8},
    {"clCaptionText", kSys | 9},  {"clActiveBorder", kSys | 10}, {"clInactiveBorder", kSys | 11},
    {"clAppWorkSpace", kSys | 12}, {"clHighlight", kSys | 13},  {"clHighlightText", kSys | 14},
    {"clBtnFace", kSys | 15},     {"clBtnShadow", kSys | 16},   {"clGrayText", kSys | 17},
    {"clBtnText", kSys | 18},     {"clInactiveCaptionText", kSys | 19},
    {"clBtnHighlight", kSys | 20}, {"cl3DDkShadow", kSys | 21}, {"cl3DLight", kSys | 22},
    {"clInfoText", kSys | 23},    {"clInfoBk", kSys | 24},      {"clHotLight", kSys | 26},
    {"clGradientActiveCaption", kSys | 27}, {"clGradientInactiveCaption", kSys | 28},
    {"clMenuHighlight", kSys | 29}, {"clMenuBar", kSys | 30},
};

const NamedValue kCharsets[] = {
    {"ANSI_CHARSET", 0},         {"DEFAULT_CHARSET", 1},    {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},         {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},      {"GB2312_CHARSET", 134},   {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},      {"TURKISH_CHARSET", 162},  {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},     {"ARABIC_CHARSET", 178},   {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204},    {"THAI_CHARSET", 222},     {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
};

// The first entry that matches wins. On a miss the value is left untouched, so a caller can go on
// to try the text as a number.
template <size_t N>
bool Lookup(const NamedValue (&table)[N], const AnsiString &text, int32_t &value)
{
    for (const NamedValue &entry : table)
        if (SkinSameText(text, entry.name)) {
            value = entry.value;
            return true;
        }
    return false;
}

// Gives the position of the text in the list, or -1. Callers build their codes from that position,
// so reordering the words changes the results.
int KeywordIndex(const AnsiString &text, std::initializer_list<const char *> words)
{
    int i = 0;
    for (const char *word : words) {
        if (SkinSameText(text, word))
            return i;
        ++i;
    }
    return -1;
}

int Lower(char c)
{
    // The cast matters for bytes above 127: a negative char passed to tolower is undefined
    // behaviour.
    return std::tolower(static_cast<unsigned char>(c));
}
}

bool SkinColorIsSet(TColor color)
{
    return color != clNone && color != clDefault;
}

bool SkinSameText(const AnsiString &a, const AnsiString &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

bool SkinContainsText(const AnsiString &text, const AnsiString &part)
{
    // An empty part counts as contained, even in an empty text.
    if (part.empty())
        return true;
    // Adding to i, rather than subtracting the sizes, keeps the unsigned arithmetic from wrapping
    // when the part is longer than the text.
    for (size_t i = 0; i + part.size() <= text.size(); ++i)
        if (SkinSameText(text.substr(i, part.size()), part))
            return true;
    return false;
}

// Reads optional spaces, one sign, an optional hexadecimal prefix and then digits up to the end of
// the text; a trailing space makes it fail. The value is written only on success. The sign comes
// before the prefix, so "-$10" gives -16.
bool SkinTryStrToInt(const AnsiString &text, int32_t &value)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches an empty text as well as a sign or prefix with no digits after it, such as "-", "$"
    // or "0x".
    if (i >= text.size())
        return false;
    // Hexadecimal spans the whole 32 bits ("$FFFFFFFF" is -1); decimal must fit a signed value.
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int c = Lower(text[i]);
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        magnitude = magnitude * uint64_t(base) + uint64_t(digit);
        // Checking after every digit keeps the 64-bit sum from overflowing, however long the text
        // is.
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    // The negative side reaches one further: "-2147483648" is accepted, while "2147483648" is
    // refused.
    if (base == 10 && magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return false;
    const uint32_t bits = uint32_t(magnitude);
    // Negating as unsigned avoids signed overflow for the lowest value: 0u - 0x80000000 is
    // 0x80000000 again, which converts to -2147483648.
    value = int32_t(negative ? 0u - bits : bits);
    return true;
}

int32_t SkinStrToIntDef(const AnsiString &text, int32_t defaultValue)
{
    int32_t value;
    return SkinTryStrToInt(text, value) ? value : defaultValue;
}

bool SkinStrToBoolDef(const AnsiString &text, bool defaultValue)
{
    if (SkinSameText(text, "true"))
        return true;
    if (SkinSameText(text, "false"))
        return false;
    int32_t value;
    // A nonzero number is true, so "2" and "-1" both count, while a word such as "yes" gives the
    // default.
    return SkinTryStrToInt(text, value) ? value != 0 : defaultValue;
}

TColor SkinStrToColorDef(const AnsiString &text, TColor defaultValue)
{
    int32_t value;
    // Names and numbers meet in the same layout: "clRed" and "$FF" both give 0x0000FF.
    if (Lookup(kColors, text, value) || SkinTryStrToInt(text, value))
        return TColor(value);
    return defaultValue;
}

int SkinStrToCharsetDef(const AnsiString &text, int defaultValue)
{
    int32_t value;
    if (Lookup(kCharsets, text, value) || SkinTryStrToInt(text, value))
        return value;
    return defaultValue;
}

uint8_t SkinTransparentMode(const AnsiString &text)
{
    // An unknown text has index -1 and so becomes 0; "Mask" gives 1 and "Alpha" 2.
    return uint8_t(KeywordIndex(text, {"Mask", "Alpha"}) + 1);
}

uint8_t SkinFillMode(const AnsiString &text)
{
    // Runs parallel to the word list below, so both must change together. "stretch" and "True"
    // share code 2, and "tile", at index 5, gives 4. Code 0 is left for unknown text, apart from
    // "none", which is 1.
    static constexpr uint8_t values[] = {1, 1, 2, 2, 3, 4, 5, 6};
    const int i = KeywordIndex(text, {"none", "False", "stretch", "True", "center", "tile", "HCenterTile",
                                      "VCenterTile"});
    return i < 0 ? 0 : values[i];
}

int SkinStateType(const AnsiString &text)
{
    // Parallel to the word list: "box" and "rectangle" share code 1, so "roundrect", at index 3,
    // gives 2. Unknown text counts as "image".
    static constexpr int values[] = {0, 1, 1, 2, 3, 4, 5};
    const int i = KeywordIndex(text, {"image", "box", "rectangle", "roundrect", "ellipse", "horizontalline",
                                      "verticalline"});
    return i < 0 ? 0 : values[i];
}

int SkinShadowStyle(const AnsiString &text)
{
    // A missing text means "offset", but an unknown word gives 0 instead.
    if (text.empty() || SkinSameText(text, "offset"))
        return 1;
    return SkinSameText(text, "double") ? 2 : 0;
}

int SkinPenStyle(const AnsiString &text)
{
    const int i = KeywordIndex(text, {"solid", "dash", "dot", "dashdot", "dashdotdot", "clear", "insideframe",
                                      "userstyle", "alternate"});
    // The code is the position in the list, and unknown text falls back to "solid".
    return i < 0 ? 0 : i;
}

int SkinBrushStyle(const AnsiString &text)
{
    const int i = KeywordIndex(text, {"solid", "clear", "horizontal", "vertical", "fdiagonal", "bdiagonal",
                                      "cross", "diagcross"});
    // Unknown text becomes 0, the same as "solid".
    return i < 0 ? 0 : i;
}

int SkinShapeType(const AnsiString &text)
{
    // Codes run from 1 for "Rect" to 4 for "Auto", with 0 for unknown text.
    return KeywordIndex(text, {"Rect", "RoundRect", "Ellipse", "Auto"}) + 1;
}

int SkinKeepingSize(const AnsiString &text)
{
    return SkinSameText(text, "Window") ? 2 : 1;
}

bool SkinArrangeHorizontal(const AnsiString &text)
{
    return text.empty() || SkinSameText(text, "Horizontal");
}
