/*
 * Holds a picture through a reference-counted data object that several pictures may share, and
 * loads, draws, animates, converts and saves it. Loading, resizing and turning editing on put the
 * new image into fresh data, so pictures sharing the old data keep theirs; assigning one picture
 * to another only shares the data. SetData changes the data pointer and first ends this picture's
 * own animation. Saving runs from SaveToFile or SaveToStream through SaveByFormat to a routine
 * that encodes the image to bytes, which Write puts into the stream or the file.
 */
#include "graphics/TGPGraphic.h"

#include "Win32Path.h"
#include "framework/TStream.h"
#include "graphics/BitmapUtils.h"
#include "graphics/ColorBlend.h"
#include "graphics/EInvalidGraphicOperation.h"
#include "graphics/TBitmap.h"
#include "graphics/TCanvas.h"
#include "graphics/TDIBSection.h"
#include "graphics/TDeviceContext.h"
#include "graphics/TGPAnimatorThread.h"
#include "graphics/TGPImageData.h"
#include "graphics/TOctreeQuantizer.h"

#include <QFile>

#include <cmath>
#include <memory>

namespace {

// Collects what a picture writes, for comparing saved forms.
class ByteSink : public TStream
{
public:
    int32_t Read(void *, int32_t) override { return 0; }
    int32_t Write(const void *buffer, int32_t count) override
    {
        bytes.append(static_cast<const char *>(buffer), count);
        return count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return bytes.size(); }
    QByteArray bytes;
};

TGPPixelFormat GPFormatOfBitmap(TBitmap &bitmap)
{
    switch (bitmap.PixelFormat()) {
    case pf1bit: return TGPPixelFormat::Indexed1;
    case pf4bit: return TGPPixelFormat::Indexed4;
    case pf8bit: return TGPPixelFormat::Indexed8;
    case pf15bit: return TGPPixelFormat::RGB555;
    case pf16bit: return TGPPixelFormat::RGB565;
    case pf24bit: return TGPPixelFormat::RGB24;
    default: return TGPPixelFormat::RGB32;
    }
}

// RGB48 drops to 24 bits and Gray16 to pf16bit, while formats not listed here, ARGB1555 and those
// with 8-bit alpha among them, go to 32 bits.
TPixelFormat BitmapFormatOf(TGPPixelFormat format)
{
    switch (format) {
    case TGPPixelFormat::Indexed1: return pf1bit;
    case TGPPixelFormat::Indexed4: return pf4bit;
    case TGPPixelFormat::Indexed8: return pf8bit;
    case TGPPixelFormat::Gray16:
    case TGPPixelFormat::RGB555:
    case TGPPixelFormat::RGB565: return pf16bit;
    case TGPPixelFormat::RGB24:
    case TGPPixelFormat::RGB48: return pf24bit;
    default: return pf32bit;
    }
}

} // namespace

uint8_t PixelFormatCodeOf(TGPPixelFormat format)
{
    switch (format) {
    case TGPPixelFormat::Indexed1: return gpf1bit;
    case TGPPixelFormat::Indexed4: return gpf4bit;
    case TGPPixelFormat::Indexed8: return gpf8bit;
    case TGPPixelFormat::Gray16:
    case TGPPixelFormat::RGB555:
    case TGPPixelFormat::RGB565:
    case TGPPixelFormat::ARGB1555: return gpf16bit;
    case TGPPixelFormat::RGB24: return gpf24bit;
    case TGPPixelFormat::RGB32:
    case TGPPixelFormat::ARGB32:
    case TGPPixelFormat::PARGB32: return gpf32bit;
    default: return gpfOther;
    }
}

// Not an exact inverse of PixelFormatCodeOf: RGB565 becomes gpf16bit and comes back as RGB555, and
// RGB32 comes back as ARGB32. An unknown code gives Undefined, on which NewBlankImage makes no
// image.
TGPPixelFormat PixelFormatOfCode(uint8_t code)
{
    switch (code) {
    case gpf1bit: return TGPPixelFormat::Indexed1;
    case gpf4bit: return TGPPixelFormat::Indexed4;
    case gpf8bit: return TGPPixelFormat::Indexed8;
    case gpf15bit:
    case gpf16bit: return TGPPixelFormat::RGB555;
    case gpf24bit: return TGPPixelFormat::RGB24;
    case gpf32bit: return TGPPixelFormat::ARGB32;
    case gpfOther: return TGPPixelFormat::RGB48;
    default: return TGPPixelFormat::Undefined;
    }
}

TGPGraphic::TGPGraphic()
{
    NewData();
}

TGPGraphic::~TGPGraphic()
{
    // Besides dropping the reference, this stops an animation that would otherwise call
    // FrameChangedThunk with a pointer to the destroyed picture.
    SetData(nullptr);
}

TGPImage *TGPGraphic::Image() const
{
    return m_data ? m_data->Image() : nullptr;
}

TGPImageAnimator *TGPGraphic::Animator() const
{
    return m_data ? m_data->Animator() : nullptr;
}

// StopImageAnimation matches the image and the routine, not the picture. The test of Data is what
// keeps a picture that leaves shared data from stopping an animation that another picture started
// on the same image.
void TGPGraphic::StopOwnAnimation()
{
    // Shared data may outlive this picture; its animator must not call back into it.
    if (m_data && m_data->Image() && m_data->Animator() && m_data->Animator()->OnFrameChanged.Data == this) {
        m_data->SetAnimator(nullptr);
        StopImageAnimation(m_data->Image(), &TGPGraphic::FrameChangedThunk);
    }
}

void TGPGraphic::SetData(TGPImageData *data)
{
    // Setting the same data again must change nothing: going on would stop the running animation,
    // and assigning a picture to itself comes through here.
    if (data == m_data)
        return;
    StopOwnAnimation();
    if (data)
        data->Reference();
    if (m_data)
        m_data->Release();
    m_data = data;
}

void TGPGraphic::NewData()
{
    SetData(new TGPImageData);
}

void TGPGraphic::LoadImage(TGPImage *image)
{
    // Owns the image until SetImage takes it, so a throw from NewData does not leak it.
    std::unique_ptr<TGPImage> owned(image);
    NewData();
    m_data->SetImage(owned.release());
    SetDimensions();
    UpdateAnimation();
}

void TGPGraphic::LoadFromFile(const WideString &fileName)
{
    if (m_useStreamLoading) {
        TGraphic::LoadFromFile(fileName);
        return;
    }
    LoadImage(TGPImage::FromFile(fileName, m_editable));
}

void TGPGraphic::LoadFromStream(TStream &stream)
{
    LoadImage(TGPImage::FromStream(stream, m_editable));
}

void TGPGraphic::SetDimensions()
{
    TGPImage *image = Image();
    if (!image)
        return;
    const uint32_t flags = image->Flags();
    // The size is in screen pixels. An image with a real resolution is scaled to its physical
    // size: 600 pixels at 300 dpi on a 96 dpi screen give 600 × 96 / 300 = 192. Without one, or
    // with a real pixel size, the pixel count is used as it is.
    if ((flags & ImageFlagsHasRealPixelSize) || !(flags & ImageFlagsHasRealDPI)) {
        m_data->Width = image->Width();
        m_data->Height = image->Height();
    } else {
        const int32_t dpi = ScreenDotsPerInch();
        m_data->Width = MulDiv(image->Width(), dpi, int32_t(std::lround(image->HorizontalResolution())));
        m_data->Height = MulDiv(image->Height(), dpi, int32_t(std::lround(image->VerticalResolution())));
    }
    m_pixelFormat = PixelFormatCodeOf(image->PixelFormat());
    // A format already chosen is kept, so loading a file of another kind does not change what
    // saving writes.
    if (m_format == TGPImageFormat::Undefined)
        m_format = image->RawFormat();
}

void TGPGraphic::UpdateAnimation()
{
    TGPImage *image = Image();
    if (!image)
        return;
    if (m_animate) {
        m_data->SetAnimator(StartImageAnimation(image, TFrameChangedHandler{&TGPGraphic::FrameChangedThunk, this}));
    } else {
        m_data->SetAnimator(nullptr);
        StopImageAnimation(image, &TGPGraphic::FrameChangedThunk);
        image->SelectActiveFrame(TGPFrameDimension::Time, 0);
        // LoadImage also comes through here when animation is off, so this call announces the
        // newly loaded picture.
        FrameChanged(nullptr);
    }
}

void TGPGraphic::FrameChangedThunk(void *data, TGPImageAnimator *animator)
{
    static_cast<TGPGraphic *>(data)->FrameChanged(animator);
}

void TGPGraphic::FrameChanged(TGPImageAnimator *animator)
{
    if (animator)
        animator->ApplyFrame();
    if (OnFrameChanged)
        OnFrameChanged(this);
    else
        Changed();
}

void TGPGraphic::SetAnimate(bool value)
{
    if (value == m_animate)
        return;
    // Set before the call, which reads it. Without an image only the flag is kept, and the next
    // load acts on it.
    m_animate = value;
    UpdateAnimation();
}

void TGPGraphic::Draw(TCanvas &canvas, const TRect &rect)
{
    TGPImage *image = Image();
    HDC dc = canvas.Handle();
    if (!image || !dc || rect.IsEmpty())
        return;
    // Failures on a plain canvas are swallowed: a picture that cannot draw leaves it as it was.
    try {
        const Qt::TransformationMode mode =
            m_interpolationMode == InterpolationModeNearestNeighbor ? Qt::FastTransformation : Qt::SmoothTransformation;
        QImage frame = image->FrameARGB();
        // Scaling is skipped at the exact size, leaving the pixels untouched. The smooth scaler
        // may return premultiplied pixels, so the result is converted back to the plain ARGB that
        // the loop reads.
        if (frame.width() != rect.Width() || frame.height() != rect.Height())
            frame = frame.scaled(rect.Width(), rect.Height(), Qt::IgnoreAspectRatio, mode)
                        .convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < frame.height(); ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x) {
                const int32_t px = rect.Left + x, py = rect.Top + y;
                // Positions are logical and the context applies origin and clip. Outside the
                // bitmap Pixel gives 0 and SetPixel does nothing, so the rectangle may hang over
                // the edge.
                dc->SetPixel(px, py, BlendColor(row[x], dc->Pixel(px, py)));
            }
        }
    } catch (...) {
    }
}

// Compares encoded forms, so equal pixels with different save formats or JPEG quality may count as
// different. If either picture is empty, they are equal only when they share one data object: two
// separate empty pictures differ.
bool TGPGraphic::Equals(TGraphic *other)
{
    auto *picture = dynamic_cast<TGPGraphic *>(other);
    if (!picture)
        return false;
    if (Image() && picture->Image())
        return SaveToBytes() == picture->SaveToBytes();
    return m_data == picture->m_data;
}

void TGPGraphic::Assign(TGraphic *source)
{
    if (!source) {
        NewData();
        Changed();
        return;
    }
    if (auto *picture = dynamic_cast<TGPGraphic *>(source)) {
        // No pixels are copied: both pictures now refer to one data object until one of them gets
        // fresh data.
        SetData(picture->m_data);
        m_pixelFormat = picture->m_pixelFormat;
        if (m_format == TGPImageFormat::Undefined)
            m_format = picture->m_format;
        Changed();
        return;
    }
    if (auto *bitmap = dynamic_cast<TBitmap *>(source)) {
        NewData();
        if (!bitmap->Empty()) {
            auto image = std::make_unique<TGPImage>(bitmap->ToImage(), GPFormatOfBitmap(*bitmap));
            if (bitmap->Transparent()) {
                TColor key = bitmap->TransparentColor();
                // Without a colour of its own a bitmap is transparent where its bottom-left pixel is.
                if (key == clDefault || key == clNone)
                    key = PixelToColor(bitmap->Handle()->Pixel(0, bitmap->Height() - 1));
                image->MakeTransparent(ColorToPixel(key, 0) & 0xFFFFFFu);
            }
            m_data->Width = bitmap->Width();
            m_data->Height = bitmap->Height();
            // Must be read before release() empties the pointer on the next line.
            m_pixelFormat = PixelFormatCodeOf(image->PixelFormat());
            m_data->SetImage(image.release());
        }
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

void TGPGraphic::AssignTo(TGraphic *dest)
{
    if (auto *bitmap = dynamic_cast<TBitmap *>(dest)) {
        TGPImage *image = Image();
        if (!image) {
            bitmap->SetHandle(nullptr);
            return;
        }
        bitmap->LoadFromImage(image->FrameARGB(), BitmapFormatOf(image->PixelFormat()));
        return;
    }
    TGraphic::AssignTo(dest);
}

int32_t TGPGraphic::Width() const
{
    return m_data ? m_data->Width : 0;
}

int32_t TGPGraphic::Height() const
{
    return m_data ? m_data->Height : 0;
}

bool TGPGraphic::Empty() const
{
    return !Image();
}

void TGPGraphic::SetWidth(int32_t value)
{
    SetSize(value, Height());
}

void TGPGraphic::SetHeight(int32_t value)
{
    SetSize(Width(), value);
}

// Resizing gives a blank image, not a scaled one. On an empty picture with a pixel format set,
// SetWidth(40) stores 40 × 0 and makes nothing; SetHeight(30) then sees both sizes and creates a
// 40 × 30 image.
void TGPGraphic::SetSize(int32_t width, int32_t height)
{
    if (!m_editable && !Empty())
        throw EInvalidGraphicOperation("Cannot change the size of This image type");
    if (width == Width() && height == Height() && !Empty())
        return;
    // Shared data must not have its size changed under the other pictures. An empty, unshared
    // object is reused, and both sizes are set anew either way.
    if (!Empty() || m_data->RefCount() > 1)
        NewData();
    m_data->Width = width;
    m_data->Height = height;
    NewBlankImage();
}

void TGPGraphic::NewBlankImage()
{
    // With a size or the format code still missing nothing is made, but the sizes stay, so a later
    // call can create the image.
    if (m_data->Width <= 0 || m_data->Height <= 0 || m_pixelFormat == 0)
        return;
    const TGPPixelFormat format = PixelFormatOfCode(m_pixelFormat);
    if (format == TGPPixelFormat::Undefined)
        return;
    const int32_t w = m_data->Width, h = m_data->Height;
    NewData();
    m_data->Width = w;
    m_data->Height = h;
    m_data->SetImage(new TGPImage(w, h, format));
    Changed();
}

void TGPGraphic::SetEditable(bool value)
{
    if (value == m_editable)
        return;
    m_editable = value;
    if (!value)
        return;
    if (TGPImage *image = Image()) {
        // The picture's own pixels become the bitmap: turning editing on must not lose them.
        auto bitmap = std::make_unique<TGPImage>(image->Frame(), image->PixelFormat());
        const int32_t w = m_data->Width, h = m_data->Height;
        // The copy is made before this call, which may free the old image. The sizes are carried
        // over so that a picture scaled by its resolution keeps them.
        NewData();
        m_data->Width = w;
        m_data->Height = h;
        m_data->SetImage(bitmap.release());
        Changed();
    } else {
        NewBlankImage();
    }
}

// The callers encode before calling, so an encoder that throws leaves an existing file untouched.
// A file name takes precedence over the stream; a file that cannot be opened or fully written
// raises an exception. Empty bytes write nothing to a stream but still create an empty file.
void TGPGraphic::Write(const QByteArray &bytes, TStream *stream, const WideString *fileName)
{
    if (fileName) {
        QFile file(QString::fromStdU16String(PosixPath(*fileName)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            throw EGPException(Win32Error);
        return;
    }
    if (stream && !bytes.isEmpty())
        stream->WriteBuffer(bytes.constData(), bytes.size());
}

void TGPGraphic::SaveJPEG(TStream *stream, const WideString *fileName)
{
    TGPImage *image = Image();
    if (!image)
        return;
    TGPEncoderParams params;
    params.Quality = m_quality;
    params.Transformation = m_transformation;
    Write(image->Save(TGPImageFormat::JPEG, &params), stream, fileName);
}

void TGPGraphic::SavePNG(TStream *stream, const WideString *fileName)
{
    if (TGPImage *image = Image())
        Write(image->Save(TGPImageFormat::PNG), stream, fileName);
}

void TGPGraphic::SaveTIFF(TStream *stream, const WideString *fileName)
{
    if (TGPImage *image = Image())
        Write(image->Save(TGPImageFormat::TIFF), stream, fileName);
}

void TGPGraphic::SaveGIF(TStream *stream, const WideString *fileName)
{
    TGPImage *image = Image();
    if (!image)
        return;
    // A GIF read from a stream goes out as it came in, every frame and delay kept.
    if (image->LoadedFromStream() && image->RawFormat() == TGPImageFormat::GIF) {
        Write(image->StreamBytes(), stream, fileName);
        return;
    }
    QByteArray bytes;
    try {
        TOctreeQuantizer quantizer(255, 8);
        std::unique_ptr<TGPImage> indexed(quantizer.Quantize(*image));
        bytes = indexed->Save(TGPImageFormat::GIF);
    } catch (...) {
        // Nothing was written yet, so the stream is where it was: save the picture unreduced.
        bytes = image->Save(TGPImageFormat::GIF);
    }
    // Outside the try, so a failed write is passed on to the caller and does not start a second
    // attempt.
    Write(bytes, stream, fileName);
}

void TGPGraphic::SaveByFormat(TStream *stream, const WideString *fileName)
{
    TGPImage *image = Image();
    if (!image)
        return;
    // The chosen format wins over the image's own. For an image made in memory with no format
    // chosen this gives MemoryBMP, which falls to the default case and is saved as BMP.
    const TGPImageFormat format = m_format == TGPImageFormat::Undefined ? image->RawFormat() : m_format;
    switch (format) {
    case TGPImageFormat::JPEG: SaveJPEG(stream, fileName); break;
    case TGPImageFormat::PNG: SavePNG(stream, fileName); break;
    case TGPImageFormat::GIF: SaveGIF(stream, fileName); break;
    case TGPImageFormat::TIFF: SaveTIFF(stream, fileName); break;
    case TGPImageFormat::BMP:
    case TGPImageFormat::Icon: Write(image->Save(format), stream, fileName); break;
    default: {
        // Any other format: the image's own encoder; a bitmap made in memory goes out as BMP.
        const TGPImageFormat raw = image->RawFormat();
        if (raw == TGPImageFormat::GIF)
            SaveGIF(stream, fileName);
        else
            Write(image->Save(raw == TGPImageFormat::MemoryBMP ? TGPImageFormat::BMP : raw), stream, fileName);
    }
    }
}

void TGPGraphic::SaveToFile(const WideString &fileName)
{
    SaveByFormat(nullptr, &fileName);
}

void TGPGraphic::SaveToStream(TStream &stream)
{
    SaveByFormat(&stream, nullptr);
}

QByteArray TGPGraphic::SaveToBytes()
{
    ByteSink sink;
    // Virtual, so a derived picture such as TGIFImage is compared in the form it really saves.
    SaveToStream(sink);
    return sink.bytes;
}
