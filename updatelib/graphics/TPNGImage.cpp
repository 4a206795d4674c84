/*
 * Selects PNG and sends both save methods to SavePNG, with null for the target not in use.
 */
#include "graphics/TPNGImage.h"

TPNGImage::TPNGImage()
{
    SetFormat(TGPImageFormat::PNG);
}

void TPNGImage::SaveToFile(const WideString &fileName)
{
    SavePNG(nullptr, &fileName);
}

void TPNGImage::SaveToStream(TStream &stream)
{
    SavePNG(&stream, nullptr);
}
