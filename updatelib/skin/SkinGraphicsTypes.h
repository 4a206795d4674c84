/*
 * Takes the drawing layer's header when the compiler finds it, and otherwise declares a colour
 * type and a rectangle itself. Only one branch is compiled, so the names do not clash.
 */
#pragma once
// The drawing layer's value types, for skin code that must build before that layer is merged.

#if __has_include("graphics/GraphicsTypes.h")
#include "graphics/GraphicsTypes.h"
#else
#include <cstdint>

typedef uint32_t TColor;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

struct TRect
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    // Right and Bottom lie just outside: Rect(2, 3, 10, 8) is 8 wide and 5 high.
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    // Also true for a rectangle turned inside out, whose width or height is negative.
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool operator==(const TRect &o) const
    {
        return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
    }
    bool operator!=(const TRect &o) const { return !(*this == o); }
};

inline TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return TRect{left, top, right, bottom};
}
#endif
