#include "graphics/BitmapUtils.h"

#include "graphics/TBitmap.h"
#include "graphics/TDIBSection.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {
int32_t g_testDpi = 0;
// Without an application there is no screen to ask; the platform's default resolution stands.
constexpr int32_t kDefaultDpi = 96;
}

int32_t ScreenDotsPerInch()
{
    if (g_testDpi > 0)
        return g_testDpi;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (QScreen *screen = QGuiApplication::primaryScreen())
            return int32_t(std::lround(screen->logicalDotsPerInchY()));
    }
    return kDefaultDpi;
}

void SetScreenDotsPerInchForTests(int32_t dpi)
{
    g_testDpi = dpi;
}

int32_t ScaleToScreen(int32_t size)
{
    return MulDiv(size, ScreenDotsPerInch(), 96);
}

void ScaleToScreenInPlace(int32_t &size)
{
    size = ScaleToScreen(size);
}

void SetAlphaInRect(HBITMAP bitmap, const TRect &rect, uint8_t alpha)
{
    if (!bitmap || bitmap->BitsPerPixel() != 32)
        return;
    const TRect r = IntersectRect(rect, TRect{0, 0, bitmap->Width(), bitmap->Height()});
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        uint32_t *row = bitmap->ScanLine(y);
        for (int32_t x = r.Left; x < r.Right; ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
    }
}

void SetAlphaInRect(TBitmap &bitmap, const TRect &rect, uint8_t alpha)
{
    SetAlphaInRect(bitmap.Handle(), rect, alpha);
}

bool CopyBitmapRect(TBitmap &source, const TRect &rect, TBitmap &dest)
{
    const TPixelFormat format = source.PixelFormat();
    if (format == pfDevice || format == pfCustom || !source.Handle())
        return false;
    const TRect r = IntersectRect(rect, TRect{0, 0, source.Width(), source.Height()});
    if (r.IsEmpty())
        return false;
    auto *copy = new TDIBSection(r.Width(), r.Height(), source.Handle()->BitsPerPixel());
    copy->Palette() = source.Handle()->Palette();
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        const uint32_t *in = source.Handle()->ScanLine(y) + r.Left;
        std::copy(in, in + r.Width(), copy->ScanLine(y - r.Top));
    }
    dest.SetHandle(copy);
    return true;
}
