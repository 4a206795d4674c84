#pragma once
// The picture operations the skin code needs from the drawing layer.

#include "framework/SysUtils.h"
#include "graphics/GraphicsTypes.h"

#include <cstdint>

class TBitmap;
class TGraphic;

void SkinFreeGraphic(TGraphic *graphic);
int32_t SkinGraphicWidth(TGraphic *graphic);
int32_t SkinGraphicHeight(TGraphic *graphic);
// The picture as a framework bitmap, or null for a picture of another kind.
TBitmap *SkinAsBitmap(TGraphic *graphic);
// Only 32-bit framework bitmaps have an alpha byte to set.
void SkinSetAlphaInRect(TGraphic *graphic, const TRect &rect, uint8_t alpha);
// The picture file loaded for LoadSkinImage; null when it does not load. Kind 1: a "bmp" (or
// untyped) file becomes a 24-bit bitmap; other types are read as PNG pictures and, with a
// single frame dimension, become a bitmap of 32 bits when they carry alpha and 24 otherwise.
// Other kinds: an editable picture read from the file opened with writes denied.
TGraphic *SkinLoadPictureFile(const AnsiString &file, const AnsiString &type, int kind);
