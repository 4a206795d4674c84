/*
 * Keeps a named picture and frees its bitmap when destroyed.
 */
#include "skin/TSkinImage.h"

#include "skin/SkinGraphics.h"

TSkinImage::TSkinImage(TFSSkinEngine *engine, const AnsiString &name, TGraphic *bitmap)
    : Engine(engine), Name(name), Bitmap(bitmap)
{
}

TSkinImage::~TSkinImage()
{
    SkinFreeGraphic(Bitmap);
}
