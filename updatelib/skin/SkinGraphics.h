#pragma once
// The picture operations the skin code needs from the drawing layer.

#include "framework/SysUtils.h"
#include "skin/SkinGraphicsTypes.h"

#include <cstdint>

class TGraphic;

void SkinFreeGraphic(TGraphic *graphic);
int32_t SkinGraphicWidth(TGraphic *graphic);
int32_t SkinGraphicHeight(TGraphic *graphic);
// Only 32-bit framework bitmaps have an alpha byte to set.
void SkinSetAlphaInRect(TGraphic *graphic, const TRect &rect, uint8_t alpha);
// The picture file loaded for LoadSkinImage; null when it does not load.
TGraphic *SkinLoadPictureFile(const AnsiString &file, const AnsiString &type, int kind);
