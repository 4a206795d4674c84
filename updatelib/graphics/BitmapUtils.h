#pragma once
// Sizes scaled to the screen's resolution and small helpers on bitmaps.

#include "graphics/GraphicsTypes.h"

#include <cstdint>

class TBitmap;

// The screen's dots per inch: the running application's primary screen, else 96.
int32_t ScreenDotsPerInch();
// For tests: a fixed resolution, or 0 to ask the screen again.
void SetScreenDotsPerInchForTests(int32_t dpi);

// A size given at 96 dots per inch, at the screen's resolution (MulDiv rounding).
int32_t ScaleToScreen(int32_t size);
void ScaleToScreenInPlace(int32_t &size);

// Sets the alpha byte of every pixel of the rectangle (clipped to the bitmap) in a 32-bit
// bitmap; bitmaps of other depths are left alone.
void SetAlphaInRect(HBITMAP bitmap, const TRect &rect, uint8_t alpha);
void SetAlphaInRect(TBitmap &bitmap, const TRect &rect, uint8_t alpha);

// Gives dest the pixel format of source and the rectangle's size (the rectangle clipped to the
// source) and copies the rectangle's rows. False for a device-dependent or custom pixel format
// or an empty rectangle; dest is left as it was then.
bool CopyBitmapRect(TBitmap &source, const TRect &rect, TBitmap &dest);
