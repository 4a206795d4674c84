#pragma once
// A device context: the bitmap selected into it (not owned), a window origin that maps logical
// coordinates to the bitmap's (device = logical - origin), an optional clip rectangle in device
// coordinates and a stretch mode. The blits below read and write pixels through it with fixed
// per-pixel rules so every result can be predicted exactly.

#include "graphics/GraphicsTypes.h"

#include <cstdint>

// Raster operations: copy, AND and OR of the 32-bit pixel values.
constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCPAINT = 0x00EE0086;

// Stretch modes; every mode samples the nearest source pixel here.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

class TDeviceContext
{
public:
    TDeviceContext() = default;
    explicit TDeviceContext(HBITMAP bitmap) : m_bitmap(bitmap) {}

    HBITMAP Bitmap() const { return m_bitmap; }
    // Returns the bitmap selected before.
    HBITMAP SelectObject(HBITMAP bitmap);

    TPoint WindowOrigin() const { return m_origin; }
    // Returns the origin before.
    TPoint SetWindowOrigin(int32_t x, int32_t y);

    // The clip rectangle in device coordinates; without one the whole bitmap is drawable.
    bool HasClip() const { return m_hasClip; }
    TRect ClipRect() const { return m_clip; }
    void SetClipRect(const TRect &deviceRect);
    void ClearClip() { m_hasClip = false; }
    // Narrows the clip to a rectangle given in logical coordinates.
    void IntersectClipRect(const TRect &logicalRect);

    int StretchMode() const { return m_stretchMode; }
    int SetStretchMode(int mode);

    // Pixel at a logical position; 0 outside the bitmap.
    uint32_t Pixel(int32_t x, int32_t y) const;
    // Writes a pixel at a logical position unless it falls outside the bitmap or the clip.
    void SetPixel(int32_t x, int32_t y, uint32_t pixel);
    bool Writable(int32_t deviceX, int32_t deviceY) const;

private:
    HBITMAP m_bitmap = nullptr;
    TPoint m_origin;
    bool m_hasClip = false;
    TRect m_clip;
    int m_stretchMode = BLACKONWHITE;
};

// Nearest-neighbour stretch: destination pixel i of a span of n takes source pixel
// (2i + 1) × sourceSpan / (2n), the source pixel under its centre. Destination pixels whose
// source lies outside the source bitmap are left alone. False when either context has no bitmap
// or a size is negative; an empty size draws nothing and succeeds.
bool StretchBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
                int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                uint32_t rop = SRCCOPY);
bool BitBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
            int32_t sourceX, int32_t sourceY, uint32_t rop = SRCCOPY);
// A bitmap of the screen's kind: 32 bits, device-dependent. The caller owns it.
HBITMAP CreateCompatibleBitmap(int32_t width, int32_t height);
