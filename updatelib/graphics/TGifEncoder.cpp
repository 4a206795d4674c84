/*
 * Writes 8-bit indexed frames as a GIF into a byte array. Encode checks the frames, then emits the
 * screen descriptor, a loop block for animations and each frame's control block, descriptor and
 * lines, in the order the format demands. The first failure stops the writing, and the caller gets
 * an empty array instead of partial data.
 */
#include "graphics/TGifEncoder.h"

#include <gif_lib.h>

#include <cstring>
#include <memory>

namespace {

int WriteToArray(GifFileType *gif, const GifByteType *bytes, int count)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(bytes), count);
    // giflib takes any other count as a write error.
    return count;
}

struct MapDeleter
{
    void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};

std::unique_ptr<ColorMapObject, MapDeleter> MakeMap(const QImage &image, int &transparent)
{
    // giflib wants a power of two; unused entries stay black.
    GifColorType colors[256];
    std::memset(colors, 0, sizeof colors);
    const QVector<QRgb> table = image.colorTable();
    // The first entry with alpha 0 becomes the transparent index; -1 means none. GIF allows just
    // one per frame.
    transparent = -1;
    for (int i = 0; i < table.size() && i < 256; ++i) {
        colors[i].Red = GifByteType(qRed(table[i]));
        colors[i].Green = GifByteType(qGreen(table[i]));
        colors[i].Blue = GifByteType(qBlue(table[i]));
        if (transparent < 0 && qAlpha(table[i]) == 0)
            transparent = i;
    }
    return std::unique_ptr<ColorMapObject, MapDeleter>(GifMakeMapObject(256, colors));
}

} // namespace

QByteArray TGifEncoder::Encode(const std::vector<TGifFrame> &frames)
{
    if (frames.empty())
        return QByteArray();
    // All frames are checked before anything is written.
    for (const TGifFrame &f : frames)
        if (f.Image.format() != QImage::Format_Indexed8 || f.Image.colorCount() > 256 || f.Image.isNull())
            return QByteArray();

    QByteArray out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, &WriteToArray, &error);
    if (!gif)
        return QByteArray();
    bool ok = true;
    // Extension blocks need GIF89, and the version goes out with the screen descriptor, so it is
    // set first.
    EGifSetGifVersion(gif, true);
    int transparent = -1;
    auto global = MakeMap(frames[0].Image, transparent);
    // The first frame's size becomes the screen size.
    ok = global && EGifPutScreenDesc(gif, frames[0].Image.width(), frames[0].Image.height(), 8, 0, global.get()) == GIF_OK;
    if (ok && frames.size() > 1) {
        static const GifByteType kLoopName[] = "NETSCAPE2.0";
        // Sub-block 1 followed by a 16-bit loop count; 0 repeats forever.
        const GifByteType loop[3] = {1, 0, 0};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, 11, kLoopName) == GIF_OK &&
             EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    for (size_t n = 0; ok && n < frames.size(); ++n) {
        const QImage &image = frames[n].Image;
        auto local = MakeMap(image, transparent);
        GraphicsControlBlock gcb;
        // In animations each frame is cleared before the next, so transparent pixels don't show
        // the previous one.
        gcb.DisposalMode = frames.size() > 1 ? DISPOSE_BACKGROUND : DISPOSAL_UNSPECIFIED;
        gcb.UserInputFlag = false;
        gcb.DelayTime = frames[n].Delay;
        gcb.TransparentColor = transparent >= 0 ? transparent : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&gcb, extension);
        // The control block must precede the image it applies to. Frame 0 uses the global map;
        // later frames carry their own.
        ok = local && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, n == 0 ? nullptr : local.get()) == GIF_OK;
        for (int y = 0; ok && y < image.height(); ++y)
            ok = EGifPutLine(gif, const_cast<GifPixelType *>(image.constScanLine(y)), image.width()) == GIF_OK;
    }
    // Closing writes the trailer and frees the handle, so it runs after a failure too.
    if (EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    return ok ? out : QByteArray();
}
