/*
 * Decodes picture bytes into frames and encodes the active frame again. FromFile, FromStream and
 * FromBytes all end in Decode, which asks Qt's reader for the format and the frames; for a GIF,
 * giflib reads the bytes a second time for the delays. SelectActiveFrame moves the index that
 * Width, Height, FrameARGB, MakeTransparent and Save work on, so a frame has to be selected before
 * it is measured, changed or saved. Failures leave as EGPException, except in SelectActiveFrame,
 * which returns its status.
 */
#include "graphics/TGPImage.h"

#include "Win32Path.h"
#include "framework/TStream.h"
#include "graphics/TGifEncoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Maps the reader's format name to the picture's format. A readable file of another kind gives
// Undefined and still decodes, but Save refuses Undefined.
TGPImageFormat FormatOfReader(const QByteArray &name)
{
    if (name == "jpeg" || name == "jpg")
        return TGPImageFormat::JPEG;
    if (name == "png")
        return TGPImageFormat::PNG;
    if (name == "gif")
        return TGPImageFormat::GIF;
    if (name == "tif" || name == "tiff")
        return TGPImageFormat::TIFF;
    if (name == "bmp")
        return TGPImageFormat::BMP;
    if (name == "ico")
        return TGPImageFormat::Icon;
    return TGPImageFormat::Undefined;
}

// The format the picture is stored in, as far as the decoder tells it.
TGPPixelFormat PixelFormatOf(QImage::Format format, TGPImageFormat raw)
{
    // The reader may compose GIF frames as 32-bit pixels, so the file format decides here and not
    // the pixel layout.
    if (raw == TGPImageFormat::GIF)
        return TGPPixelFormat::Indexed8;
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return TGPPixelFormat::Indexed1;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8: return TGPPixelFormat::Indexed8;
    case QImage::Format_Grayscale16: return TGPPixelFormat::Gray16;
    case QImage::Format_RGB555: return TGPPixelFormat::RGB555;
    case QImage::Format_RGB16: return TGPPixelFormat::RGB565;
    // Decoders hand 24-bit files over as 32-bit pixels without alpha.
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGB32: return TGPPixelFormat::RGB24;
    case QImage::Format_ARGB32: return TGPPixelFormat::ARGB32;
    case QImage::Format_ARGB32_Premultiplied: return TGPPixelFormat::PARGB32;
    case QImage::Format_RGBX64: return TGPPixelFormat::RGB48;
    case QImage::Format_RGBA64: return TGPPixelFormat::ARGB64;
    case QImage::Format_RGBA64_Premultiplied: return TGPPixelFormat::PARGB64;
    default: return TGPPixelFormat::Undefined;
    }
}

// Makes a zero-filled bitmap in the nearest layout QImage offers, so the layout can differ from
// the requested format. The constructor stores the requested format separately.
QImage BlankImage(int32_t width, int32_t height, TGPPixelFormat format)
{
    QImage image;
    switch (format) {
    case TGPPixelFormat::Indexed1:
        image = QImage(width, height, QImage::Format_Mono);
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        break;
    // QImage has no 4-bit layout, so Indexed4 uses 8-bit pixels with a 16-entry grey table. With
    // 16 entries the grey step is 17 (index 1 gives 17, index 15 gives 255); with 256 entries the
    // grey equals the index.
    case TGPPixelFormat::Indexed4:
    case TGPPixelFormat::Indexed8: {
        image = QImage(width, height, QImage::Format_Indexed8);
        const int count = format == TGPPixelFormat::Indexed4 ? 16 : 256;
        QVector<QRgb> greys;
        for (int i = 0; i < count; ++i)
            greys.push_back(qRgb(i * 255 / (count - 1), i * 255 / (count - 1), i * 255 / (count - 1)));
        image.setColorTable(greys);
        break;
    }
    case TGPPixelFormat::RGB555:
    case TGPPixelFormat::ARGB1555:
    case TGPPixelFormat::Gray16: image = QImage(width, height, QImage::Format_RGB555); break;
    case TGPPixelFormat::RGB565: image = QImage(width, height, QImage::Format_RGB16); break;
    case TGPPixelFormat::RGB24: image = QImage(width, height, QImage::Format_RGB888); break;
    case TGPPixelFormat::RGB32: image = QImage(width, height, QImage::Format_RGB32); break;
    case TGPPixelFormat::PARGB32: image = QImage(width, height, QImage::Format_ARGB32_Premultiplied); break;
    case TGPPixelFormat::RGB48: image = QImage(width, height, QImage::Format_RGBX64); break;
    case TGPPixelFormat::ARGB64:
    case TGPPixelFormat::PARGB64: image = QImage(width, height, QImage::Format_RGBA64); break;
    default: image = QImage(width, height, QImage::Format_ARGB32); break;
    }
    // QImage reports a failed allocation as a null image, not by throwing.
    if (image.isNull())
        throw EGPException(OutOfMemory);
    // A new QImage holds uninitialised memory. For the indexed formats, 0 is the first table
    // entry, black.
    image.fill(0);
    return image;
}

// The frame delays as the file stores them. Qt's reader hands out its own idea of a delay
// (it replaces 0), so the graphic control blocks are read with giflib.
bool ReadGifDelays(const QByteArray &bytes, std::vector<int32_t> &delays)
{
    // Read position handed to giflib through UserData; the bytes are borrowed and must outlive the
    // gif handle.
    struct Cursor
    {
        const QByteArray *bytes;
        int pos;
    } cursor{&bytes, 0};
    auto read = [](GifFileType *gif, GifByteType *out, int count) -> int {
        auto *c = static_cast<Cursor *>(gif->UserData);
        // Clamped to what is left, so a truncated file gives giflib a short count instead of a
        // read past the end.
        const int n = std::max(0, std::min(count, c->bytes->size() - c->pos));
        std::copy(c->bytes->constData() + c->pos, c->bytes->constData() + c->pos + n, reinterpret_cast<char *>(out));
        c->pos += n;
        return n;
    };
    int error = 0;
    GifFileType *gif = DGifOpen(&cursor, read, &error);
    if (!gif)
        return false;
    const bool ok = DGifSlurp(gif) == GIF_OK;
    // The caller's list is touched only after the whole file parsed, so on failure it keeps its
    // contents.
    if (ok) {
        delays.clear();
        for (int i = 0; i < gif->ImageCount; ++i) {
            GraphicsControlBlock gcb;
            // A frame without a graphic control block counts as delay 0. DelayTime is already in
            // hundredths of a second.
            delays.push_back(DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK ? gcb.DelayTime : 0);
        }
    }
    DGifCloseFile(gif, &error);
    return ok;
}

// Reads in 64 KB pieces from the current position until Read returns 0 or less. The stream is left
// where reading stopped.
QByteArray ReadAll(TStream &stream)
{
    QByteArray bytes;
    char buffer[65536];
    for (int32_t n; (n = stream.Read(buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    return bytes;
}

} // namespace

// Builds the image from encoded bytes; the caller owns the result. The failure status is thrown
// both when no reader accepts the bytes and when not even one frame decodes. If a later frame
// fails, the frames read before it are kept.
TGPImage *TGPImage::Decode(const QByteArray &bytes, bool asBitmap, TGPStatus failure)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Pixels and size stay as stored; an orientation tag in the file is not applied.
    reader.setAutoTransform(false);
    if (!reader.canRead())
        throw EGPException(failure);
    // Held by a unique_ptr so that a throw further down frees the half-built image.
    std::unique_ptr<TGPImage> image(new TGPImage);
    image->m_rawFormat = FormatOfReader(reader.format());
    image->m_pixelFormat = PixelFormatOf(reader.imageFormat(), image->m_rawFormat);
    image->m_isBitmap = asBitmap;
    if (image->m_rawFormat == TGPImageFormat::GIF) {
        // Set even for a GIF with a single frame; whether it is animated is judged by the frame
        // count along Time.
        image->m_dimension = TGPFrameDimension::Time;
        image->m_hasDelays = true;
        while (true) {
            QImage frame = reader.read();
            if (frame.isNull())
                break;
            image->m_frames.push_back(frame);
            // Qt gives milliseconds, the list holds hundredths: 100 ms becomes 10. A negative
            // answer becomes 0. One delay is pushed per frame, so both lists keep the same length.
            image->m_delays.push_back(std::max(reader.nextImageDelay(), 0) / 10);
            if (!reader.canRead())
                break;
        }
    } else {
        // A reader that cannot tell its image count returns 0; one read is still tried.
        const int pages = std::max(reader.imageCount(), 1);
        for (int i = 0; i < pages; ++i) {
            // The reader already stands on the first page, so jumping starts with the second.
            if (i > 0 && !reader.jumpToNextImage())
                break;
            QImage frame = reader.read();
            if (frame.isNull())
                break;
            image->m_frames.push_back(frame);
        }
    }
    if (image->m_frames.empty())
        throw EGPException(failure);
    // The file's own delays replace Qt's only when there is one for each decoded frame. With 5
    // delays for 4 frames they could belong to the wrong frames, so Qt's values stay.
    std::vector<int32_t> fileDelays;
    if (image->m_rawFormat == TGPImageFormat::GIF && ReadGifDelays(bytes, fileDelays) &&
        fileDelays.size() == image->m_frames.size())
        image->m_delays = fileDelays;
    const QImage &first = image->m_frames.front();
    // Dots per metre to dots per inch: 3780 * 0.0254 is about 96. The first frame's resolution
    // stands for the whole image.
    image->m_dpiX = first.dotsPerMeterX() * 0.0254;
    image->m_dpiY = first.dotsPerMeterY() * 0.0254;
    image->m_flags = ImageFlagsHasRealPixelSize | ImageFlagsHasRealDPI;
    return image.release();
}

// Goes straight to Decode and keeps no bytes, so LoadedFromStream is false for a picture from a
// file.
TGPImage *TGPImage::FromFile(const WideString &fileName, bool asBitmap)
{
    QFile file(QString::fromStdU16String(PosixPath(fileName)));
    if (!file.exists())
        throw EGPException(FileNotFound);
    if (!file.open(QIODevice::ReadOnly))
        throw EGPException(AccessDenied);
    return Decode(file.readAll(), asBitmap, UnknownImageFormat);
}

TGPImage *TGPImage::FromStream(TStream &stream, bool asBitmap)
{
    return FromBytes(ReadAll(stream), asBitmap, true);
}

// The encoded bytes are attached only after decoding succeeded. Kept bytes are what makes
// LoadedFromStream true.
TGPImage *TGPImage::FromBytes(const QByteArray &bytes, bool asBitmap, bool keepBytes)
{
    TGPImage *image = Decode(bytes, asBitmap, UnknownImageFormat);
    if (keepBytes)
        image->m_streamBytes = bytes;
    return image;
}

// Sizes of 0 or less are refused before any allocation. The raw format stays MemoryBMP.
TGPImage::TGPImage(int32_t width, int32_t height, TGPPixelFormat format)
{
    if (width <= 0 || height <= 0)
        throw EGPException(InvalidParameter);
    m_frames.push_back(BlankImage(width, height, format));
    m_pixelFormat = format;
}

// The format is recorded as the caller states it and is not compared with the layout of the
// pixels.
TGPImage::TGPImage(const QImage &pixels, TGPPixelFormat format)
{
    if (pixels.isNull())
        throw EGPException(InvalidParameter);
    m_frames.push_back(pixels);
    m_pixelFormat = format;
}

int32_t TGPImage::Width() const
{
    return Frame().width();
}

int32_t TGPImage::Height() const
{
    return Frame().height();
}

// Asking along the other dimension gives 0, not an error. A TIFF with three pages has 3 along Page
// and 0 along Time, so it does not count as animated.
int TGPImage::FrameCount(TGPFrameDimension dimension) const
{
    return dimension == m_dimension ? int(m_frames.size()) : 0;
}

// A wrong dimension or index returns InvalidParameter and leaves the active frame as it was.
TGPStatus TGPImage::SelectActiveFrame(TGPFrameDimension dimension, int index)
{
    if (dimension != m_dimension || index < 0 || index >= int(m_frames.size()))
        return InvalidParameter;
    m_active = index;
    return Ok;
}

std::vector<int32_t> TGPImage::FrameDelays() const
{
    if (!m_hasDelays)
        throw EGPException(PropertyNotFound);
    return m_delays;
}

QImage TGPImage::FrameARGB() const
{
    return Frame().convertToFormat(QImage::Format_ARGB32);
}

// Works on a 32-bit copy of the active frame and then stores it back; the other frames are not
// touched.
void TGPImage::MakeTransparent(uint32_t rgb)
{
    QImage argb = FrameARGB();
    for (int y = 0; y < argb.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if ((row[x] & 0xFFFFFFu) == (rgb & 0xFFFFFFu))
                row[x] = 0;
    }
    m_frames[size_t(m_active)] = argb;
    m_pixelFormat = TGPPixelFormat::ARGB32;
}

// Encodes a local copy of the active frame, so conversions and transformations never reach the
// stored picture. The parameters matter for JPEG alone.
QByteArray TGPImage::Save(TGPImageFormat format, const TGPEncoderParams *params) const
{
    QImage frame = Frame();
    if (format == TGPImageFormat::GIF) {
        // The encoder rejects anything but 8-bit indexed frames. Threshold dithering maps colours
        // to the palette without a dither pattern.
        if (frame.format() != QImage::Format_Indexed8)
            frame = frame.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        // Blank bitmaps and other non-GIF pictures have no delays and are written with 0.
        const int delay = m_delays.empty() ? 0 : m_delays[size_t(m_active)];
        const QByteArray bytes = TGifEncoder::Encode({TGifFrame{frame, delay}});
        if (bytes.isEmpty())
            throw EGPException(GenericError);
        return bytes;
    }
    const char *name = nullptr;
    switch (format) {
    case TGPImageFormat::JPEG: name = "jpeg"; break;
    case TGPImageFormat::PNG: name = "png"; break;
    case TGPImageFormat::TIFF: name = "tiff"; break;
    case TGPImageFormat::BMP:
    case TGPImageFormat::MemoryBMP: name = "bmp"; break;
    case TGPImageFormat::Icon: name = "ico"; break;
    default: throw EGPException(UnknownImageFormat);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, name);
    if (format == TGPImageFormat::JPEG && params) {
        // A negative quality leaves the writer's own default in force.
        if (params->Quality >= 0)
            writer.setQuality(params->Quality);
        QTransform t;
        switch (params->Transformation) {
        // Positive angles turn clockwise because y points down. A 40x30 frame rotated by 90 is
        // written as 30x40.
        case TransformRotate90: t.rotate(90); break;
        case TransformRotate180: t.rotate(180); break;
        case TransformRotate270: t.rotate(270); break;
        // A negative scale mirrors; transformed() shifts the result back into view, so no
        // translation is needed.
        case TransformFlipHorizontal: t.scale(-1, 1); break;
        case TransformFlipVertical: t.scale(1, -1); break;
        default: break;
        }
        if (!t.isIdentity())
            frame = frame.transformed(t);
    }
    // A missing format plugin is reported as UnknownImageFormat, every other write failure as
    // Win32Error.
    if (!writer.write(frame))
        throw EGPException(writer.error() == QImageWriter::UnsupportedFormatError ? UnknownImageFormat : Win32Error);
    return bytes;
}
