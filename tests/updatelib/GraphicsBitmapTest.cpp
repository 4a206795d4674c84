// DPI scaling and the bitmap helpers.

#include "graphics/BitmapUtils.h"
#include "graphics/TBitmap.h"
#include "framework/TStream.h"
#include "graphics/EInvalidGraphic.h"
#include "graphics/TDIBSection.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

struct ScaleCase
{
    // The size is given in pixels at 96 dots per inch, and scaled is the size expected at dpi.
    int dpi;
    int size;
    int scaled;
};

TEST(ScaleToScreen, ScalesFrom96DotsPerInchWithRounding)
{
    // The factor is dpi / 96, so 16 at 120 is 16 * 1.25 = 20. Halves round away from zero on both
    // sides: 2.5 becomes 3 and -2.5 becomes -3.
    const ScaleCase cases[] = {
        {96, 16, 16}, {96, -7, -7},
        {120, 16, 20}, {120, 1, 1} /* 1.25 */, {120, 2, 3} /* 2.5 rounds up */, {120, -2, -3},
        {144, 16, 24}, {144, 3, 5} /* 4.5 */, {144, 0, 0},
    };
    for (const ScaleCase &c : cases) {
        SetScreenDotsPerInchForTests(c.dpi);
        EXPECT_EQ(ScaleToScreen(c.size), c.scaled) << c.size << " at " << c.dpi;
        int32_t inPlace = c.size;
        ScaleToScreenInPlace(inPlace);
        EXPECT_EQ(inPlace, c.scaled);
    }
    // Zero lifts the override again; the next test relies on that to see the real screen.
    SetScreenDotsPerInchForTests(0);
}

TEST(ScaleToScreen, WithoutAnApplicationTheScreenIs96AndWithOneItsScreenCounts)
{
    SetScreenDotsPerInchForTests(0);
    // The fallback can be seen only while no application object is alive, so it is checked before
    // the QGuiApplication below is made. The platform variable is also set before that, because Qt
    // reads it when the application is constructed.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(ScreenDotsPerInch(), 96);
    EXPECT_EQ(ScaleToScreen(16), 16);

    // The offscreen platform's screen reports its own resolution.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "tests";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    // Adding 0.5 before the cast rounds the resolution to the nearest whole number. Scaling 96
    // must then give the resolution itself, since 96 * dpi / 96 = dpi.
    const int dpi = int(QGuiApplication::primaryScreen()->logicalDotsPerInchY() + 0.5);
    EXPECT_EQ(ScreenDotsPerInch(), dpi);
    EXPECT_EQ(ScaleToScreen(96), dpi);
}

TEST(SetAlphaInRect, SetsTheAlphaOfThe32BitRectangleOnly)
{
    TDIBSection bits(4, 3);
    bits.Fill(0x00123456);
    // The rectangle reaches far beyond the 4 x 3 bitmap, which leaves columns 1 to 3 and rows 1 to
    // 2. The top byte changes and the colour 123456 stays.
    SetAlphaInRect(&bits, Rect(1, 1, 9, 9), 0xFF);
    EXPECT_EQ(bits.Pixel(0, 0), 0x00123456u);
    EXPECT_EQ(bits.Pixel(1, 1), 0xFF123456u);
    EXPECT_EQ(bits.Pixel(3, 2), 0xFF123456u) << "clipped to the bitmap, no write beyond it";
    EXPECT_EQ(bits.Pixel(0, 2), 0x00123456u);

    TDIBSection rgb(2, 2, 24);
    rgb.Fill(0x00ABCDEF);
    SetAlphaInRect(&rgb, Rect(0, 0, 2, 2), 0x80);
    EXPECT_EQ(rgb.Pixel(1, 1), 0x00ABCDEFu) << "other depths are left alone";
}

TEST(CopyBitmapRect, CopiesTheRectangleAtTheSourceFormat)
{
    TBitmap source;
    source.SetPixelFormat(pf32bit);
    source.SetSize(5, 4);
    // The low byte reads as row and column in hex: row 2, column 1 is 0x21. A copied pixel
    // therefore tells where it came from.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            source.ScanLine(y)[x] = 0x80000000u + uint32_t(y * 16 + x);
    TBitmap dest;
    dest.SetPixelFormat(pf24bit);
    // Right and bottom are exclusive, so columns 1 to 3 and rows 2 to 3 are copied, 3 x 2 pixels.
    // The first is source 0x21 and the last 0x33. The destination starts as 24-bit to show that it
    // takes over the source's format.
    ASSERT_TRUE(CopyBitmapRect(source, Rect(1, 2, 4, 4), dest));
    EXPECT_EQ(dest.PixelFormat(), pf32bit);
    EXPECT_EQ(dest.Width(), 3);
    EXPECT_EQ(dest.Height(), 2);
    EXPECT_EQ(dest.ScanLine(0)[0], 0x80000021u);
    EXPECT_EQ(dest.ScanLine(1)[2], 0x80000033u);

    EXPECT_FALSE(CopyBitmapRect(source, Rect(5, 0, 8, 2), dest)) << "nothing of the rectangle in the source";
    EXPECT_EQ(dest.Width(), 3) << "a refused copy leaves the destination";

    TBitmap device;
    device.SetPixelFormat(pfDevice);
    device.SetSize(2, 2);
    EXPECT_FALSE(CopyBitmapRect(device, Rect(0, 0, 1, 1), dest)) << "device-dependent";
}

// A stream over bytes in memory.
class MemoryStream : public TStream
{
public:
    int32_t Read(void *buffer, int32_t count) override
    {
        const int n = std::max(0, std::min<int>(count, int(bytes.size()) - pos));
        std::copy(bytes.begin() + pos, bytes.begin() + pos + n, static_cast<char *>(buffer));
        pos += n;
        return n;
    }
    int32_t Write(const void *buffer, int32_t count) override
    {
        // Bytes are appended at the end whatever pos is, which suits a writer that goes straight
        // from front to back.
        bytes.insert(bytes.end(), static_cast<const char *>(buffer), static_cast<const char *>(buffer) + count);
        pos += count;
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        pos = int(origin == TSeekOrigin::soBeginning ? offset : origin == TSeekOrigin::soCurrent ? pos + offset : int64_t(bytes.size()) + offset);
        return pos;
    }
    std::string bytes;
    int pos = 0;
};

TEST(Bitmap, SavesAndReloadsAsBmpKeepingDepthAndPixels)
{
    struct Case
    {
        TPixelFormat format;
        uint32_t pixel;    // written
        uint32_t reloaded; // read back: below 32 bits without alpha
    } cases[] = {
        {pf24bit, 0x00A0B0C0, 0x00A0B0C0},
        {pf32bit, 0x80A0B0C0, 0x80A0B0C0},
    };
    for (const Case &c : cases) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(c.format);
        bitmap.SetSize(3, 2);
        // The one marked pixel is the last of the second row. Rows in the wrong order or wrongly
        // padded would move it: three 24-bit pixels are 9 bytes, and a BMP row is padded to 12.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                bitmap.ScanLine(y)[x] = x == 2 && y == 1 ? c.pixel : 0xFF000000u;
        MemoryStream stream;
        bitmap.SaveToStream(stream);
        ASSERT_EQ(stream.bytes.substr(0, 2), "BM");
        // Saving left the position at the end, so without rewinding the load would find nothing.
        stream.pos = 0;
        TBitmap back;
        back.LoadFromStream(stream);
        EXPECT_EQ(back.PixelFormat(), c.format);
        EXPECT_EQ(back.Width(), 3);
        EXPECT_EQ(back.ScanLine(1)[2], c.reloaded) << "format " << int(c.format);
    }
    MemoryStream garbage;
    // The signature is right, but 19 bytes cannot hold the 14-byte file header and an info header
    // after it, so the load must fail beyond the signature check.
    garbage.bytes = "BM but nothing else";
    TBitmap bad;
    EXPECT_THROW(bad.LoadFromStream(garbage), EInvalidGraphic);
}

} // namespace
