#include "skin/SkinGraphics.h"

#if __has_include("graphics/TGraphic.h")
#error "merge: write the picture operations over the drawing layer"
#else
void SkinFreeGraphic(TGraphic *) {}
int32_t SkinGraphicWidth(TGraphic *)
{
    return 0;
}
int32_t SkinGraphicHeight(TGraphic *)
{
    return 0;
}
void SkinSetAlphaInRect(TGraphic *, const TRect &, uint8_t) {}
TGraphic *SkinLoadPictureFile(const AnsiString &, const AnsiString &, int)
{
    return nullptr;
}
#endif
