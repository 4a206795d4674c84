/*
 * Loads skin pictures from files and gives skin code simple functions over them. The loaders hold
 * each picture in a unique_ptr until it is complete, so an exception halfway frees it. The caller
 * then owns the raw pointer and hands it to SkinFreeGraphic at the end. The size and alpha
 * functions accept null.
 */
#include "skin/SkinGraphics.h"

#include "base/TWideFileStream.h"
#include "graphics/BitmapUtils.h"
#include "graphics/TBitmap.h"
#include "graphics/TGPGraphic.h"
#include "graphics/TPNGImage.h"
#include "skin/SkinValues.h"

#include <memory>

namespace {
TGraphic *LoadBitmap(const WideString &file, const AnsiString &type)
{
    if (type.empty() || SkinSameText(type, "bmp")) {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->LoadFromFile(file);
        bitmap->SetPixelFormat(pf24bit);
        return bitmap.release();
    }
    auto picture = std::make_unique<TPNGImage>();
    picture->LoadFromFile(file);
    TGPImage *image = picture->Image();
    if (!image)
        return nullptr;
    // A picture with several frame dimensions stays as it is, because the bitmap below would take
    // just one frame.
    if (image->FrameDimensionsCount() != 1)
        return picture.release();
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromImage(image->FrameARGB(), IsAlphaPixelFormat(image->PixelFormat()) ? pf32bit : pf24bit);
    return bitmap.release();
}
}

void SkinFreeGraphic(TGraphic *graphic)
{
    delete graphic;
}

int32_t SkinGraphicWidth(TGraphic *graphic)
{
    return graphic ? graphic->Width() : 0;
}

int32_t SkinGraphicHeight(TGraphic *graphic)
{
    return graphic ? graphic->Height() : 0;
}

TBitmap *SkinAsBitmap(TGraphic *graphic)
{
    // The cast also gives null for a null picture, which SkinSetAlphaInRect relies on to do
    // nothing.
    return dynamic_cast<TBitmap *>(graphic);
}

void SkinSetAlphaInRect(TGraphic *graphic, const TRect &rect, uint8_t alpha)
{
    if (TBitmap *bitmap = SkinAsBitmap(graphic))
        SetAlphaInRect(*bitmap, rect, alpha);
}

TGraphic *SkinLoadPictureFile(const AnsiString &file, const AnsiString &type, int kind)
{
    try {
        const WideString name = AnsiToWide(file);
        // The type matters for kind 1 only; other kinds ignore it.
        if (kind == 1)
            return LoadBitmap(name, type);
        TWideFileStream stream(name, fmOpenRead | fmShareDenyWrite);
        auto picture = std::make_unique<TGPGraphic>();
        picture->SetEditable(true);
        picture->LoadFromStream(stream);
        return picture.release();
    } catch (...) {
        // Every exception ends here, a file that cannot be opened included, so callers need to
        // test only for null.
        return nullptr;
    }
}
