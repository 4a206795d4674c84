/*
 * Selects TIFF and sends both save methods to SaveTIFF, with null for the target not in use.
 */
#include "graphics/TTIFImage.h"

TTIFImage::TTIFImage()
{
    SetFormat(TGPImageFormat::TIFF);
}

void TTIFImage::SaveToFile(const WideString &fileName)
{
    SaveTIFF(nullptr, &fileName);
}

void TTIFImage::SaveToStream(TStream &stream)
{
    SaveTIFF(&stream, nullptr);
}
