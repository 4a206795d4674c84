#include "graphics/GPGraphics.h"

#include "StavixUnits.h"
#include "graphics/TFileFormatsList.h"
#include "graphics/TGIFImage.h"
#include "graphics/TGPAnimatorThread.h"
#include "graphics/TJPEGImage.h"
#include "graphics/TPNGImage.h"
#include "graphics/TTIFImage.h"

namespace {
bool g_started = false;

void InitGPGraphics()
{
    StartGdiPlus();
    RegisterFileFormat("jfif", "JPEG Image File", &TJPEGImage::Create);
    RegisterFileFormat("jpeg", "JPEG Image File", &TJPEGImage::Create);
    RegisterFileFormat("jpg", "JPEG Image File", &TJPEGImage::Create);
    RegisterFileFormat("png", "Portable Network Graphics", &TPNGImage::Create);
    RegisterFileFormat("gif", "GIF CompuServe GIF", &TGIFImage::Create);
    RegisterFileFormat("tif", "Tag Image File Format", &TTIFImage::Create);
    RegisterFileFormat("tiff", "Tag Image File Format", &TTIFImage::Create);
}

void DoneGPGraphics()
{
    UnregisterGraphicClass(&TTIFImage::Create);
    UnregisterGraphicClass(&TGIFImage::Create);
    UnregisterGraphicClass(&TPNGImage::Create);
    UnregisterGraphicClass(&TJPEGImage::Create);
    StopGdiPlus(false);
}
}

STAVIX_UNIT(GPGraphics, 720, &InitGPGraphics, &DoneGPGraphics);

void StartGdiPlus()
{
    // Qt's image classes need no start-up; the flag keeps the layer's life cycle visible.
    if (!g_started)
        g_started = true;
}

void StopGdiPlus(bool keepRunning)
{
    g_started = false;
    if (!keepRunning)
        StopAnimatorThread();
}

bool GdiPlusStarted()
{
    return g_started;
}
