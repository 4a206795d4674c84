// The picture classes: loading, drawing, saving and reloading each format, sizes, sharing and
// the format table. Every picture is drawn here, pixel by pixel.

#include "TempFolder.h"

#include "framework/SysUtils.h"
#include "framework/TStream.h"
#include "graphics/ColorBlend.h"
#include "graphics/EGPException.h"
#include "graphics/EInvalidGraphicOperation.h"
#include "graphics/TBitmap.h"
#include "graphics/TCanvas.h"
#include "graphics/TDIBSection.h"
#include "graphics/TDeviceContext.h"
#include "graphics/TFileFormatsList.h"
#include "graphics/TGIFImage.h"
#include "graphics/TGPImageData.h"
#include "graphics/TGifEncoder.h"
#include "graphics/TJPEGImage.h"
#include "graphics/TPNGImage.h"
#include "graphics/TTIFImage.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A stream over bytes in memory that remembers what was written.
class BytesStream : public TStream
{
public:
    explicit BytesStream(QByteArray bytes = QByteArray()) : m_bytes(std::move(bytes)) {}
    int32_t Read(void *buffer, int32_t count) override
    {
        const int64_t n = std::min<int64_t>(count, m_bytes.size() - m_pos);
        if (n <= 0)
            return 0;
        std::copy(m_bytes.constData() + m_pos, m_bytes.constData() + m_pos + n, static_cast<char *>(buffer));
        m_pos += n;
        return int32_t(n);
    }
    int32_t Write(const void *buffer, int32_t count) override
    {
        if (m_pos > m_bytes.size())
            m_bytes.resize(int(m_pos));
        m_bytes.replace(int(m_pos), std::min<int>(count, m_bytes.size() - int(m_pos)),
                        QByteArray(static_cast<const char *>(buffer), count));
        m_pos += count;
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? m_pos : m_bytes.size();
        m_pos = std::max<int64_t>(0, base + offset);
        return m_pos;
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    int64_t m_pos = 0;
};

// Four quadrants of clearly different colours, the top-right one half transparent.
QImage Quadrants(int w = 8, int h = 6)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            QRgb c = !right && !bottom ? qRgba(255, 0, 0, 255)
                     : right && !bottom ? qRgba(0, 0, 255, 128)
                     : !right           ? qRgba(0, 255, 0, 255)
                                        : qRgba(255, 255, 0, 255);
            image.setPixel(x, y, c);
        }
    return image;
}

QByteArray Encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

// Frames of solid colours for an animated GIF.
QByteArray AnimatedGif(const std::vector<QRgb> &colors, const std::vector<int> &delays)
{
    std::vector<TGifFrame> frames;
    for (size_t i = 0; i < colors.size(); ++i) {
        QImage frame(4, 3, QImage::Format_Indexed8);
        frame.setColorTable({colors[i], qRgb(0, 0, 0)});
        frame.fill(0);
        frames.push_back(TGifFrame{frame, delays[i]});
    }
    return TGifEncoder::Encode(frames);
}

WideString W(const std::string &path)
{
    return AnsiToWide(path);
}

int Diff(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

TEST(GraphicsPicture, LoadsAPngWithItsSizeFormatAndPixels)
{
    TPNGImage picture;
    BytesStream stream(Encode(Quadrants(), "png"));
    picture.LoadFromStream(stream);
    ASSERT_FALSE(picture.Empty());
    EXPECT_EQ(picture.Width(), 8);
    EXPECT_EQ(picture.Height(), 6);
    EXPECT_EQ(picture.PixelFormatCode(), 7) << "a PNG with alpha is 32-bit ARGB";
    EXPECT_EQ(picture.Image()->RawFormat(), TGPImageFormat::PNG);
    EXPECT_EQ(picture.Image()->FrameARGB().pixel(6, 1), qRgba(0, 0, 255, 128));
}

TEST(GraphicsPicture, DrawsBlendedIntoTheRectangleOfACanvas)
{
    TPNGImage picture;
    BytesStream stream(Encode(Quadrants(), "png"));
    picture.LoadFromStream(stream);
    TDIBSection surface(10, 8);
    surface.Fill(0xFFFFFFFF);
    TDeviceContext dc(&surface);
    TCanvas canvas(&dc);
    picture.Draw(canvas, Bounds(1, 1, 8, 6));
    EXPECT_EQ(surface.Pixel(0, 0), 0xFFFFFFFFu) << "outside the rectangle";
    EXPECT_EQ(surface.Pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(surface.Pixel(1, 6), 0xFF00FF00u);
    // Half-transparent blue over white, by the blend rule of the pixel layer.
    EXPECT_EQ(surface.Pixel(7, 2), BlendColor(0x800000FFu, 0xFFFFFFFFu));
    picture.Draw(canvas, TRect{});
    EXPECT_EQ(surface.Pixel(9, 7), 0xFFFFFFFFu);
}
