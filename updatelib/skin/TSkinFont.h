#pragma once
// The font of a part or a state.

#include "framework/SysUtils.h"
#include "skin/SkinValues.h"

#include <cstdint>

class TSkinXmlNode;

class TSkinFont
{
public:
    enum StyleBits : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

    // Attributes Name, Size, Color, Charset and Style; marks the font as read.
    void Read(const TSkinXmlNode &node);

    AnsiString Name;
    int32_t Size = 0;  // 0: not set
    TColor Color = clNone;
    int32_t Charset = 1;  // DEFAULT_CHARSET
    uint8_t Style = 0;
    bool StyleSet = false;
    bool IsRead = false;
};
