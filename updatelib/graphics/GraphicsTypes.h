#pragma once
// Small value types of the drawing layer: points, rectangles, colours and the handle types that
// stand in for device contexts and bitmaps.

#include <cstdint>

class TDeviceContext;
class TDIBSection;

// A device context and a bitmap are objects of ours; the handle is the object's address.
typedef TDeviceContext *HDC;
typedef TDIBSection *HBITMAP;

// A colour in the framework's notation: 0x00BBGGRR. Pixels of surfaces are 0xAARRGGBB instead.
typedef uint32_t TColor;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clFuchsia = 0xFF00FF;

// The RGB of a framework colour as a pixel of the given alpha, and back (alpha dropped).
constexpr uint32_t ColorToPixel(TColor color, uint32_t alpha = 0xFF)
{
    return (alpha << 24) | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}
constexpr TColor PixelToColor(uint32_t pixel)
{
    return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
}

struct TPoint
{
    int32_t X = 0;
    int32_t Y = 0;
};

struct TRect
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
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
inline TRect Bounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    return TRect{left, top, left + width, top + height};
}
// The overlap of two rectangles; empty (all zero) when they do not overlap.
TRect IntersectRect(const TRect &a, const TRect &b);

// a * b / c rounded half away from zero, computed in 64 bits; -1 when c is 0 or the result
// does not fit in 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
