/*
 * Fixes the format to GIF and sends both saves straight to SaveGIF.
 */
#include "graphics/TGIFImage.h"

TGIFImage::TGIFImage()
{
    SetFormat(TGPImageFormat::GIF);
}

void TGIFImage::SaveToFile(const WideString &fileName)
{
    SaveGIF(nullptr, &fileName);
}

void TGIFImage::SaveToStream(TStream &stream)
{
    SaveGIF(&stream, nullptr);
}
