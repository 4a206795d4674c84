#pragma once
// How skin files spell their values: colours in the framework's notation (a name of its colour
// table, or an integer where a leading "$" marks hexadecimal, laid out 0x00BBGGRR), Booleans
// as words or numbers, integers that fall back to a default, and the keyword sets of the
// attributes. Every keyword compares without regard to case.

#include "framework/SysUtils.h"
#include "graphics/GraphicsTypes.h"

#include <cstdint>

// Neither of the two "not set" markers, clNone and clDefault.
bool SkinColorIsSet(TColor color);

bool SkinSameText(const AnsiString &a, const AnsiString &b);
bool SkinContainsText(const AnsiString &text, const AnsiString &part);

// False when the text is not an integer (decimal, "$" or "0x" hexadecimal, optional sign).
bool SkinTryStrToInt(const AnsiString &text, int32_t &value);
int32_t SkinStrToIntDef(const AnsiString &text, int32_t defaultValue);
// "true"/"false" or a number (0 false); anything else gives the default.
bool SkinStrToBoolDef(const AnsiString &text, bool defaultValue);
TColor SkinStrToColorDef(const AnsiString &text, TColor defaultValue);
// A charset identifier ("ANSI_CHARSET", ...) or a number.
int SkinStrToCharsetDef(const AnsiString &text, int defaultValue);

// Keyword sets; each returns the value for text not among its keywords as the table says.
uint8_t SkinTransparentMode(const AnsiString &text);
uint8_t SkinFillMode(const AnsiString &text);
int SkinStateType(const AnsiString &text);
int SkinShadowStyle(const AnsiString &text);
int SkinPenStyle(const AnsiString &text);
int SkinBrushStyle(const AnsiString &text);
int SkinShapeType(const AnsiString &text);
int SkinKeepingSize(const AnsiString &text);
// True for a missing text or "Horizontal".
bool SkinArrangeHorizontal(const AnsiString &text);
