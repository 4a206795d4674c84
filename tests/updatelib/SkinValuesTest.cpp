// How skin files spell values: the framework's colour notation, Booleans, integers with their
// defaults and the attribute keyword sets.

#include "skin/SkinValues.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct ColorCase
{
    const char *text;
    TColor expected;
};

TEST(SkinValues, ColoursByNameOrNumber)
{
    // In "$FF8000" blue is FF, green 80 and red 0. Decimal 16711680 is 0xFF0000, pure blue, and -1
    // wraps to all bits set. A text has to be a number from end to end: "12ab" is not read as 12.
    const ColorCase cases[] = {
        {"clRed", 0x0000FF},            // names are laid out 0x00BBGGRR
        {"CLRED", 0x0000FF},            // in any case
        {"clBtnFace", 0xFF00000F},
        {"clNone", clNone},
        {"clDefault", clDefault},
        {"$FF8000", 0xFF8000},          // "$" marks hexadecimal
        {"$1FFFFFFF", clNone},
        {"16711680", 0xFF0000},
        {"-1", 0xFFFFFFFF},
        {"", 0x123456},                 // missing: the default
        {"reddish", 0x123456},          // neither a name nor a number
        {"$", 0x123456},
        {"12ab", 0x123456},
    };
    // The default 0x123456 is not the value of a readable text in the table, so getting it back
    // proves the fallback.
    for (const ColorCase &c : cases)
        EXPECT_EQ(SkinStrToColorDef(c.text, 0x123456), c.expected) << "\"" << c.text << "\"";
}

TEST(SkinValues, IntegersAndBooleansFallBackToTheirDefaults)
{
    // The fallback 7 differs from each number that parses, so a result of 7 can only mean the text
    // was refused.
    EXPECT_EQ(SkinStrToIntDef("42", 7), 42);
    EXPECT_EQ(SkinStrToIntDef("-8", 7), -8);
    EXPECT_EQ(SkinStrToIntDef("$10", 7), 16);
    EXPECT_EQ(SkinStrToIntDef("", 7), 7);
    EXPECT_EQ(SkinStrToIntDef("4x", 7), 7);
    EXPECT_EQ(SkinStrToIntDef("99999999999", 7), 7) << "beyond 32 bits";
    // One more than the largest 32-bit value: it falls back and is neither clamped nor wrapped to
    // a negative number. The smallest value, on the next line, still fits.
    EXPECT_EQ(SkinStrToIntDef("2147483648", 7), 7);
    EXPECT_EQ(SkinStrToIntDef("-2147483648", 7), INT32_MIN);

    struct BoolCase
    {
        const char *text;
        bool fallback;
        bool expected;
    };
    // The readable texts are given the opposite fallback, so the result must come from the text; a
    // number other than 0 is true. "yes" is not a keyword and is tried with both fallbacks to show
    // that it returns whichever it is given.
    const BoolCase bools[] = {{"true", false, true}, {"TRUE", false, true}, {"False", true, false},
                              {"0", true, false},    {"2", false, true},    {"-1", false, true},
                              {"", true, true},      {"yes", false, false}, {"yes", true, true}};
    for (const BoolCase &b : bools)
        EXPECT_EQ(SkinStrToBoolDef(b.text, b.fallback), b.expected) << "\"" << b.text << "\"";

    // A character set may be given by its Windows name or as a number; an unknown name gives the
    // default.
    EXPECT_EQ(SkinStrToCharsetDef("RUSSIAN_CHARSET", 1), 204);
    EXPECT_EQ(SkinStrToCharsetDef("0", 1), 0);
    EXPECT_EQ(SkinStrToCharsetDef("klingon", 1), 1);
}

// One row per keyword, with the parser to call; the set's name only labels a failure.
struct KeywordCase
{
    const char *set;
    // A std::function holds both the lambdas and the plain parser functions, so that all sets fit
    // one table.
    std::function<int(const AnsiString &)> parse;
    const char *text;
    int expected;
};

TEST(SkinValues, KeywordSets)
{
    // These three results are cast to int explicitly, so that they can be compared in the same
    // table as the others.
    auto transparent = [](const AnsiString &t) { return int(SkinTransparentMode(t)); };
    auto fill = [](const AnsiString &t) { return int(SkinFillMode(t)); };
    auto horizontal = [](const AnsiString &t) { return int(SkinArrangeHorizontal(t)); };
    // A missing text and an unknown one can differ: for the shadow "" gives 1 but "soft" gives 0,
    // and for the arrangement "" gives 1 but "diagonal" 0. Some values have two spellings, such as
    // "none" and "False" for fill mode 1.
    const KeywordCase cases[] = {
        {"transparent", transparent, "mask", 1},     {"transparent", transparent, "ALPHA", 2},
        {"transparent", transparent, "other", 0},    {"fill", fill, "none", 1},
        {"fill", fill, "False", 1},                  {"fill", fill, "True", 2},
        {"fill", fill, "Stretch", 2},                {"fill", fill, "center", 3},
        {"fill", fill, "tile", 4},                   {"fill", fill, "hcentertile", 5},
        {"fill", fill, "VCenterTile", 6},            {"fill", fill, "", 0},
        {"state", SkinStateType, "rectangle", 1},    {"state", SkinStateType, "box", 1},
        {"state", SkinStateType, "verticalline", 5}, {"state", SkinStateType, "blob", 0},
        {"shadow", SkinShadowStyle, "", 1},          {"shadow", SkinShadowStyle, "double", 2},
        {"shadow", SkinShadowStyle, "soft", 0},      {"pen", SkinPenStyle, "alternate", 8},
        {"pen", SkinPenStyle, "clear", 5},           {"pen", SkinPenStyle, "wiggly", 0},
        {"brush", SkinBrushStyle, "diagcross", 7},   {"brush", SkinBrushStyle, "clear", 1},
        {"shape", SkinShapeType, "roundrect", 2},    {"shape", SkinShapeType, "Auto", 4},
        {"shape", SkinShapeType, "star", 0},         {"keeping", SkinKeepingSize, "Window", 2},
        {"keeping", SkinKeepingSize, "Client", 1},   {"keeping", SkinKeepingSize, "", 1},
        {"arrange", horizontal, "", 1},              {"arrange", horizontal, "horizontal", 1},
        {"arrange", horizontal, "Vertical", 0},      {"arrange", horizontal, "diagonal", 0},
    };
    for (const KeywordCase &c : cases)
        EXPECT_EQ(c.parse(c.text), c.expected) << c.set << " \"" << c.text << "\"";
}
}
