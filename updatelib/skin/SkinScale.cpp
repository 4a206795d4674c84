/*
 * Converts a skin size to screen pixels, through the graphics helper where its header exists and
 * otherwise from the logical dots per inch of Qt's primary screen.
 */
#include "skin/SkinScale.h"

#if __has_include("graphics/BitmapUtils.h")
#include "graphics/BitmapUtils.h"

int32_t SkinScaleToScreen(int32_t size)
{
    return ScaleToScreen(size);
}
#else
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

int32_t SkinScaleToScreen(int32_t size)
{
    int dpi = 96;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (QScreen *screen = QGuiApplication::primaryScreen())
            dpi = int(std::lround(screen->logicalDotsPerInch()));
    // Half the divisor, added away from zero, rounds to nearest: 10 at 120 dpi gives 1248 / 96 =
    // 13, and -10 gives -13.
    return int32_t((int64_t(size) * dpi + (size < 0 ? -48 : 48)) / 96);
}
#endif
