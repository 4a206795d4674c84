/*
 * Selects JPEG at quality 90 and routes both save methods to SaveJPEG, passing null for whichever
 * target, stream or file name, is not used.
 */
#include "graphics/TJPEGImage.h"

TJPEGImage::TJPEGImage()
{
    SetFormat(TGPImageFormat::JPEG);
    SetQuality(90);
    SetTransformation(0);
}

void TJPEGImage::SaveToFile(const WideString &fileName)
{
    SaveJPEG(nullptr, &fileName);
}

void TJPEGImage::SaveToStream(TStream &stream)
{
    SaveJPEG(&stream, nullptr);
}
