#pragma once
// The picture object the picture classes stand on: all frames of a decoded file (or one blank
// bitmap), the file's format, the pixel format it was stored in, its frame delays and which
// frame is active. Decoding and encoding go through Qt's image readers and writers, GIF
// writing through giflib. Failures raise EGPException with the status.

#include "framework/SysUtils.h"
#include "graphics/EGPException.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

class TStream;

enum class TGPImageFormat { Undefined, MemoryBMP, BMP, EMF, WMF, JPEG, PNG, GIF, TIFF, EXIF, Icon };

enum class TGPPixelFormat {
    Undefined, Indexed1, Indexed4, Indexed8, Gray16, RGB555, RGB565, ARGB1555,
    RGB24, RGB32, ARGB32, PARGB32, RGB48, ARGB64, PARGB64,
};

// Formats whose pixels carry alpha.
constexpr bool IsAlphaPixelFormat(TGPPixelFormat format)
{
    return format == TGPPixelFormat::ARGB1555 || format == TGPPixelFormat::ARGB32 || format == TGPPixelFormat::PARGB32 ||
           format == TGPPixelFormat::ARGB64 || format == TGPPixelFormat::PARGB64;
}

// Frames of an animation run along time; the pages of a TIFF file along the page dimension.
enum class TGPFrameDimension { Time, Page };

constexpr uint32_t ImageFlagsHasRealDPI = 0x1000;
constexpr uint32_t ImageFlagsHasRealPixelSize = 0x2000;
// The property that holds the frame delays, in hundredths of a second.
constexpr uint32_t PropertyTagFrameDelay = 0x5100;

// JPEG transformations: rotations clockwise and flips.
enum TGPTransformation {
    TransformRotate90 = 13, TransformRotate180 = 14, TransformRotate270 = 15,
    TransformFlipHorizontal = 16, TransformFlipVertical = 17,
};

struct TGPEncoderParams
{
    int Quality = -1;         // JPEG quality 0..100; -1 for the encoder's default
    int Transformation = 0;   // a TGPTransformation or 0
};

class TGPImage
{
public:
    // A bitmap is an image whose pixels may be changed (and resized by replacing it).
    static TGPImage *FromFile(const WideString &fileName, bool asBitmap);
    // The bytes from the stream's position to its end; they are kept for saving unchanged.
    static TGPImage *FromStream(TStream &stream, bool asBitmap);
    static TGPImage *FromBytes(const QByteArray &bytes, bool asBitmap, bool keepBytes);
    // A blank bitmap, every pixel 0.
    TGPImage(int32_t width, int32_t height, TGPPixelFormat format);
    // A bitmap of these pixels.
    TGPImage(const QImage &pixels, TGPPixelFormat format);

    TGPImage(const TGPImage &) = delete;
    TGPImage &operator=(const TGPImage &) = delete;

    int32_t Width() const;
    int32_t Height() const;
    TGPPixelFormat PixelFormat() const { return m_pixelFormat; }
    TGPImageFormat RawFormat() const { return m_rawFormat; }
    uint32_t Flags() const { return m_flags; }
    double HorizontalResolution() const { return m_dpiX; }
    double VerticalResolution() const { return m_dpiY; }
    bool IsBitmap() const { return m_isBitmap; }

    int FrameDimensionsCount() const { return 1; }
    TGPFrameDimension FrameDimension() const { return m_dimension; }
    // Frames along a dimension: the frame count along this image's own, 0 along the other.
    int FrameCount(TGPFrameDimension dimension) const;
    TGPStatus SelectActiveFrame(TGPFrameDimension dimension, int index);
    int ActiveFrame() const { return m_active; }

    // Frame delays in hundredths of a second; throws PropertyNotFound when the file had none.
    std::vector<int32_t> FrameDelays() const;
    bool HasFrameDelays() const { return m_hasDelays; }

    // The active frame as stored, and as 32-bit ARGB.
    const QImage &Frame() const { return m_frames[size_t(m_active)]; }
    QImage FrameARGB() const;
    // Every pixel of the colour (RGB, alpha ignored) becomes transparent; the image is 32-bit after.
    void MakeTransparent(uint32_t rgb);

    bool LoadedFromStream() const { return !m_streamBytes.isEmpty(); }
    const QByteArray &StreamBytes() const { return m_streamBytes; }

    // Encodes the active frame. GIF wants an 8-bit indexed frame; others are reduced by Qt.
    QByteArray Save(TGPImageFormat format, const TGPEncoderParams *params = nullptr) const;

private:
    TGPImage() = default;
    static TGPImage *Decode(const QByteArray &bytes, bool asBitmap, TGPStatus failure);

    std::vector<QImage> m_frames;
    std::vector<int32_t> m_delays;
    bool m_hasDelays = false;
    int m_active = 0;
    TGPFrameDimension m_dimension = TGPFrameDimension::Page;
    TGPPixelFormat m_pixelFormat = TGPPixelFormat::Undefined;
    TGPImageFormat m_rawFormat = TGPImageFormat::MemoryBMP;
    uint32_t m_flags = ImageFlagsHasRealPixelSize;
    double m_dpiX = 96;
    double m_dpiY = 96;
    bool m_isBitmap = true;
    QByteArray m_streamBytes;
};
