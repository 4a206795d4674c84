// The picture classes: loading, drawing, saving and reloading each format, sizes, sharing and
// the format table. Every picture is drawn here, pixel by pixel.

#include "TempFolder.h"

#include "framework/SysUtils.h"
#include "framework/TStream.h"
#include "graphics/ColorBlend.h"
#include "graphics/EGPException.h"
#include "graphics/EInvalidGraphic.h"
#include "graphics/EInvalidGraphicOperation.h"
#include "graphics/TBitmap.h"
#include "graphics/TCanvas.h"
#include "graphics/TDIBSection.h"
#include "graphics/TDeviceContext.h"
#include "graphics/TFileFormatsList.h"
#include "graphics/TGPGraphic.h"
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
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

// A stream over bytes in memory that remembers what was written.
class BytesStream : public TStream
{
public:
    // The position starts at 0 even when bytes are given, so a stream made from a picture can be
    // read at once.
    explicit BytesStream(QByteArray bytes = QByteArray()) : m_bytes(std::move(bytes)) {}
    int32_t Read(void *buffer, int32_t count) override
    {
        // Seek allows a position beyond the end. The rest is then negative, and the read gives 0
        // instead of copying.
        const int64_t n = std::min<int64_t>(count, m_bytes.size() - m_pos);
        if (n <= 0)
            return 0;
        std::copy(m_bytes.constData() + m_pos, m_bytes.constData() + m_pos + n, static_cast<char *>(buffer));
        m_pos += n;
        return int32_t(n);
    }
    int32_t Write(const void *buffer, int32_t count) override
    {
        // A write beyond the end first grows the data up to the position. After that the overlap
        // is replaced and the remainder appended: with 10 bytes, position 8 and a count of 4, two
        // bytes are overwritten and the length becomes 12.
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
        // A target before the start becomes 0, while one beyond the end is kept for Read and Write
        // to deal with.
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
    // The format keeps colour and alpha apart, so the half-transparent blue stays 255 with alpha
    // 128 and can be compared exactly after a lossless round trip. At the default size the right
    // half starts at column 4 and the bottom half at row 3.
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

// Qt's own writer makes the input, so the loading code is tested on files that the picture classes
// did not write themselves. A failed write is reported, but the test goes on with whatever was
// written.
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
        // The frames are filled with index 0, so the black second entry of the palette is not
        // used.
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

// The largest difference of the three colour channels. Alpha is not counted, so a caller that
// cares about it has to compare it separately.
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
    // Column 6, row 1 lies in the top-right quadrant, so this shows that alpha 128 survives
    // loading and that the blue is not scaled down by it.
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
    // The rectangle has the picture's own size, so picture pixel (x, y) lands on (x + 1, y + 1).
    // Surface pixel (1, 6) is the green (0, 5), and (7, 2) is the half-transparent (6, 1).
    picture.Draw(canvas, Bounds(1, 1, 8, 6));
    EXPECT_EQ(surface.Pixel(0, 0), 0xFFFFFFFFu) << "outside the rectangle";
    EXPECT_EQ(surface.Pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(surface.Pixel(1, 6), 0xFF00FF00u);
    // Half-transparent blue over white, by the blend rule of the pixel layer.
    EXPECT_EQ(surface.Pixel(7, 2), BlendColor(0x800000FFu, 0xFFFFFFFFu));
    picture.Draw(canvas, TRect{});
    EXPECT_EQ(surface.Pixel(9, 7), 0xFFFFFFFFu);
}

namespace {

QImage Opaque(QImage image)
{
    // The image comes by value, so the caller's copy keeps its alpha. Setting the top byte leaves
    // the colour as it is: the half-transparent blue becomes full blue.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, image.pixel(x, y) | 0xFF000000u);
    return image;
}

struct FormatCase
{
    const char *name;
    // A function that creates an empty picture of the class; the caller owns the result.
    TGraphicClass kind;
    TGPImageFormat raw;
    int tolerance; // per channel, after the round trip
    bool keepsAlpha;
};

} // namespace

TEST(GraphicsPicture, EachFormatSavesAndReloadsItsPixels)
{
    // PNG and TIFF lose nothing. GIF is exact too because four colours fit its palette, but it
    // gets the opaque picture. JPEG is lossy and may be off by up to 40 in a channel.
    const FormatCase cases[] = {
        {"PNG", &TPNGImage::Create, TGPImageFormat::PNG, 0, true},
        {"TIFF", &TTIFImage::Create, TGPImageFormat::TIFF, 0, true},
        {"GIF", &TGIFImage::Create, TGPImageFormat::GIF, 0, false},
        {"JPEG", &TJPEGImage::Create, TGPImageFormat::JPEG, 40, false},
    };
    const QImage original = Quadrants(16, 12);
    for (const FormatCase &c : cases) {
        std::unique_ptr<TGraphic> kind(c.kind());
        auto *picture = static_cast<TGPGraphic *>(kind.get());
        // The input is a PNG for each class, so what SaveToStream writes is decided by the class
        // and not by the format that was loaded.
        BytesStream in(Encode(c.keepsAlpha ? original : Opaque(original), "png"));
        picture->LoadFromStream(in);
        BytesStream out;
        picture->SaveToStream(out);

        // The base class is used for reloading because it starts without a format of its own and
        // must learn it from the bytes.
        TGPGraphic reloaded;
        BytesStream back(out.bytes());
        reloaded.LoadFromStream(back);
        ASSERT_FALSE(reloaded.Empty()) << c.name;
        EXPECT_EQ(reloaded.Image()->RawFormat(), c.raw) << c.name;
        EXPECT_EQ(reloaded.Format(), c.raw) << c.name << ": an undefined format takes the file's";
        EXPECT_EQ(reloaded.Width(), 16) << c.name;
        EXPECT_EQ(reloaded.Height(), 12) << c.name;
        const QImage pixels = reloaded.Image()->FrameARGB();
        // One point in each quadrant, the borders being at column 8 and row 6. The points keep at
        // least two pixels away from them, where JPEG would mix neighbouring colours.
        for (const auto &p : {std::make_pair(2, 2), std::make_pair(13, 2), std::make_pair(2, 9), std::make_pair(13, 9)}) {
            const QRgb want = c.keepsAlpha ? original.pixel(p.first, p.second) : original.pixel(p.first, p.second) | 0xFF000000u;
            EXPECT_LE(Diff(pixels.pixel(p.first, p.second), want), c.tolerance) << c.name << " at " << p.first << "," << p.second;
            if (c.keepsAlpha)
                EXPECT_EQ(qAlpha(pixels.pixel(p.first, p.second)), qAlpha(want)) << c.name;
        }
    }
}

TEST(GraphicsPicture, SavingAsGifReducesToAnIndexedPalette)
{
    TGIFImage picture;
    BytesStream in(Encode(Opaque(Quadrants()), "png"));
    picture.LoadFromStream(in);
    const QByteArray gif = picture.SaveToBytes();
    ASSERT_TRUE(gif.startsWith("GIF89a"));
    // Qt's reader decodes the result, so an error shared by the library's own saving and loading
    // would not go unnoticed.
    QImage decoded = QImage::fromData(gif, "GIF");
    ASSERT_FALSE(decoded.isNull());
    // Four colours fit, so each comes back exactly.
    EXPECT_EQ(decoded.pixel(0, 0) | 0xFF000000u, qRgb(255, 0, 0));
    EXPECT_EQ(decoded.pixel(7, 0) | 0xFF000000u, qRgb(0, 0, 255));
    EXPECT_EQ(decoded.pixel(7, 5) | 0xFF000000u, qRgb(255, 255, 0));
}

TEST(GraphicsPicture, AnAnimatedGifFromAStreamKeepsItsFramesAndDelays)
{
    const QByteArray gif = AnimatedGif({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}, {10, 0, 30});
    ASSERT_FALSE(gif.isEmpty());
    TGIFImage picture;
    BytesStream in(gif);
    picture.LoadFromStream(in);
    TGPImage *image = picture.Image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->FrameCount(TGPFrameDimension::Time), 3);
    // The image reports the delays as stored, with the 0 kept. Reading it as 10 is left to the
    // animator, so that saving does not alter the file.
    EXPECT_EQ(image->FrameDelays(), (std::vector<int32_t>{10, 0, 30}));
    EXPECT_EQ(picture.PixelFormatCode(), 3) << "GIF is 8-bit indexed";
    // The choice of frame affects what FrameARGB returns, but not what is saved: the bytes
    // compared next are the whole file although the third frame is active.
    ASSERT_EQ(image->SelectActiveFrame(TGPFrameDimension::Time, 2), Ok);
    EXPECT_EQ(image->FrameARGB().pixel(1, 1), qRgb(0, 0, 255));

    // Saved as it came: not reduced again, every frame kept.
    EXPECT_EQ(picture.SaveToBytes(), gif);
    TGPGraphic reloaded;
    BytesStream back(picture.SaveToBytes());
    reloaded.LoadFromStream(back);
    EXPECT_EQ(reloaded.Image()->FrameCount(TGPFrameDimension::Time), 3);
}

TEST(GraphicsPicture, JpegQualityAndTransformationReachTheEncoder)
{
    // Strong changes from pixel to pixel give the encoder much to drop at low quality. A flat
    // picture would come out at nearly the same size for both settings, and the comparison would
    // prove little.
    QImage noisy(32, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 53) & 0xFF, (x * y * 7) & 0xFF));
    TJPEGImage picture;
    EXPECT_EQ(picture.Quality(), 90);
    BytesStream in(Encode(noisy, "png"));
    picture.LoadFromStream(in);
    const int fine = picture.SaveToBytes().size();
    // The quality can be changed after loading, since it is applied when the picture is encoded
    // for saving.
    picture.SetQuality(10);
    const int coarse = picture.SaveToBytes().size();
    EXPECT_LT(coarse, fine);

    // A quarter turn swaps the sides, so 32 x 16 must come back as 16 x 32.
    picture.SetTransformation(TransformRotate90);
    TGPGraphic rotated;
    BytesStream back(picture.SaveToBytes());
    rotated.LoadFromStream(back);
    EXPECT_EQ(rotated.Width(), 16);
    EXPECT_EQ(rotated.Height(), 32);
}

TEST(GraphicsPicture, OnlyEditableOrEmptyPicturesChangeSize)
{
    TJPEGImage jpeg;
    BytesStream in(Encode(Opaque(Quadrants(16, 12)), "jpeg"));
    jpeg.LoadFromStream(in);
    EXPECT_EQ(jpeg.PixelFormatCode(), 6) << "JPEG is 24-bit";
    try {
        // The picture is loaded and not editable, so this must throw. If it returns, FAIL ends the
        // test at once.
        jpeg.SetSize(4, 4);
        FAIL() << "a loaded, non-editable picture was resized";
    } catch (const EInvalidGraphicOperation &e) {
        EXPECT_EQ(e.Message(), "Cannot change the size of This image type");
    }
    // The refused call must leave the old picture in place.
    EXPECT_EQ(jpeg.Width(), 16);

    // Turning editing on keeps the picture; then it may be resized (to a blank bitmap).
    jpeg.SetEditable(true);
    ASSERT_FALSE(jpeg.Empty());
    // The content is checked before resizing, because SetSize replaces it by a blank bitmap. The
    // tolerance of 40 allows for the loss of JPEG.
    EXPECT_LE(Diff(jpeg.Image()->FrameARGB().pixel(2, 2), qRgb(255, 0, 0)), 40);
    jpeg.SetSize(5, 3);
    EXPECT_EQ(jpeg.Image()->Width(), 5);
    EXPECT_EQ(jpeg.Image()->Height(), 3);
    // The blank bitmap keeps the 24-bit format of the picture it replaces and does not fall back
    // to the 32-bit default seen below.
    EXPECT_EQ(jpeg.Image()->PixelFormat(), TGPPixelFormat::RGB24);

    // An empty picture gets its bitmap once both sides are set, at the 32-bit default.
    TGPGraphic blank;
    // A width alone is not enough for a bitmap. It is remembered, and setting the height then
    // creates one of 7 x 2, whose last pixel (6, 1) is read at the end.
    blank.SetWidth(7);
    EXPECT_TRUE(blank.Empty());
    blank.SetHeight(2);
    ASSERT_FALSE(blank.Empty());
    EXPECT_EQ(blank.Image()->PixelFormat(), TGPPixelFormat::ARGB32);
    EXPECT_EQ(blank.Image()->FrameARGB().pixel(6, 1), 0u) << "blank bitmaps start transparent";
}

TEST(GraphicsPicture, AssignedPicturesShareTheirDataAndCompareBySavedForm)
{
    const QByteArray png = Encode(Quadrants(), "png");
    // a and b are loaded separately and hold separate data, so they can be equal only by what they
    // save. c is assigned and shares the data of a, which makes two references.
    TPNGImage a, b, c;
    BytesStream s1(png), s2(png);
    a.LoadFromStream(s1);
    b.LoadFromStream(s2);
    EXPECT_TRUE(a.Equals(&b)) << "same pixels, same saved form";
    c.Assign(&a);
    EXPECT_EQ(c.Data(), a.Data());
    EXPECT_EQ(a.Data()->RefCount(), 2);
    EXPECT_EQ(c.Width(), 8);

    // Here the picture differs in nothing but the alpha of one quadrant, and that must be enough
    // to make it unequal.
    TPNGImage other;
    BytesStream s3(Encode(Opaque(Quadrants()), "png"));
    other.LoadFromStream(s3);
    EXPECT_FALSE(a.Equals(&other));

    TGPGraphic empty1, empty2;
    EXPECT_FALSE(empty1.Equals(&empty2)) << "two empty pictures are equal only when they share data";
    empty2.Assign(&empty1);
    EXPECT_TRUE(empty1.Equals(&empty2));

    // The persisted form: a byte count, then the picture.
    BytesStream persisted;
    // The count is a 32-bit number that does not include its own four bytes, hence the size minus
    // 4. It tells a reader where the picture ends when other data follows.
    a.WriteData(persisted);
    int32_t count = 0;
    std::memcpy(&count, persisted.bytes().constData(), 4);
    EXPECT_EQ(count, persisted.bytes().size() - 4);
    TPNGImage restored;
    // Writing left the position at the end, and ReadData starts at the current position, so it has
    // to be set back to the count.
    persisted.SetPosition(0);
    restored.ReadData(persisted);
    EXPECT_TRUE(restored.Equals(&a));
}

TEST(GraphicsPicture, BitmapsConvertBothWays)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bitmap.ScanLine(y)[x] = x == 1 ? 0xFF00FF : 0x102030;
    // Column 1 was filled with fuchsia, the colour named as transparent below, so the conversion
    // has to turn exactly that column transparent.
    bitmap.SetTransparent(true);
    bitmap.SetTransparentColor(clFuchsia);

    TGPGraphic picture;
    picture.Assign(&bitmap);
    ASSERT_FALSE(picture.Empty());
    EXPECT_EQ(picture.Width(), 3);
    const QImage pixels = picture.Image()->FrameARGB();
    EXPECT_EQ(qAlpha(pixels.pixel(1, 0)), 0) << "the transparent colour became transparent";
    // The bitmap's pixels were written with a zero top byte, but 24-bit pixels have no alpha. The
    // others therefore become fully opaque: 0x102030 turns into 0xFF102030.
    EXPECT_EQ(pixels.pixel(0, 1), 0xFF102030u);

    // Back: a picture with alpha gives a 32-bit bitmap, one without a 24-bit one.
    TBitmap alpha;
    // The transparency must come back as alpha in the top byte of the pixels, which needs the
    // 32-bit format. The JPEG below has none and gets by with 24 bits.
    alpha.Assign(&picture);
    EXPECT_EQ(alpha.PixelFormat(), pf32bit);
    EXPECT_EQ(alpha.ScanLine(0)[1] >> 24, 0u);
    EXPECT_EQ(alpha.ScanLine(1)[0], 0xFF102030u);

    TJPEGImage jpeg;
    BytesStream in(Encode(Opaque(Quadrants()), "jpeg"));
    jpeg.LoadFromStream(in);
    TBitmap rgb;
    rgb.Assign(&jpeg);
    EXPECT_EQ(rgb.PixelFormat(), pf24bit);
    EXPECT_EQ(rgb.Width(), 8);
}

TEST(GraphicsPicture, FilesOpenByTheirExtensionThroughTheFormatTable)
{
    TempFolder tmp;
    TPNGImage png;
    BytesStream in(Encode(Quadrants(), "png"));
    png.LoadFromStream(in);
    png.SaveToFile(W(tmp.file("saved.png")));
    // The extension decides the kind, whatever the bytes are.
    png.SaveToFile(W(tmp.file("saved.TIFF")));

    // LoadPictureFile returns a new object that the caller has to free. The dynamic_cast checks
    // the class it chose, which the base pointer does not show. The upper-case TIFF below must
    // find its class just like a lower-case one.
    std::unique_ptr<TGraphic> opened(LoadPictureFile(W(tmp.file("saved.png"))));
    ASSERT_TRUE(dynamic_cast<TPNGImage *>(opened.get()));
    EXPECT_EQ(opened->Width(), 8);
    std::unique_ptr<TGraphic> tiff(LoadPictureFile(W(tmp.file("saved.TIFF"))));
    EXPECT_TRUE(dynamic_cast<TTIFImage *>(tiff.get()));
    // No kind is registered for this extension, so there is no class to create.
    EXPECT_THROW(LoadPictureFile(W(tmp.file("saved.bmpx"))), EInvalidGraphic);

    TGPGraphic viaStream;
    // The flag has to be set before loading, and the image remembers which way it came. Without it
    // a file is opened directly.
    viaStream.SetUseStreamLoading(true);
    viaStream.LoadFromFile(W(tmp.file("saved.png")));
    EXPECT_TRUE(viaStream.Image()->LoadedFromStream());
    TGPGraphic direct;
    direct.LoadFromFile(W(tmp.file("saved.png")));
    EXPECT_FALSE(direct.Image()->LoadedFromStream());
}

// The library names files with "\" like everything else it does: each way in and out of a file
// takes that form. The folder's name has a dot, which must not be taken for the extension.
TEST(GraphicsPicture, FilesTakeTheLibrarysBackslashPaths)
{
    const struct
    {
        const char *file;
        TGraphicClass kind;
    } cases[] = {
        {"saved.png", &TPNGImage::Create},
        {"saved.jpg", &TJPEGImage::Create},
        {"saved.gif", &TGIFImage::Create},
        {"saved.tif", &TTIFImage::Create},
    };
    TempFolder tmp;
    // The folder has to exist before the pictures are saved into it.
    tmp.makeFolder("pics.v1");
    for (const auto &c : cases) {
        const std::string name = std::string("pics.v1/") + c.file;
        std::unique_ptr<TGraphic> kind(c.kind());
        BytesStream in(Encode(Opaque(Quadrants()), "png"));
        kind->LoadFromStream(in);
        // dosPath and file name the same place in two forms. Saving uses the library's form and
        // the check after it the other, so a file created with the backslashes in its name would
        // be noticed.
        kind->SaveToFile(W(tmp.dosPath(name)));
        ASSERT_TRUE(TempFolder::exists(tmp.file(name))) << c.file << " was not written where its path points";

        std::unique_ptr<TGraphic> opened(LoadPictureFile(W(tmp.dosPath(name))));
        // typeid of the dereferenced pointers compares the actual classes. A dynamic_cast would
        // also accept a derived class.
        EXPECT_EQ(typeid(*opened), typeid(*kind)) << c.file;
        EXPECT_EQ(opened->Width(), 8) << c.file;
        // Loading through a stream and opening directly are separate ways to the file, and both
        // must understand the path.
        for (bool streamLoading : {false, true}) {
            TGPGraphic picture;
            picture.SetUseStreamLoading(streamLoading);
            picture.LoadFromFile(W(tmp.dosPath(name)));
            EXPECT_EQ(picture.Width(), 8) << c.file << (streamLoading ? " through a stream" : " opened directly");
        }
    }
    TGPGraphic missing;
    try {
        missing.LoadFromFile(W(tmp.dosPath("pics.v1/none.png")));
        ADD_FAILURE() << "a missing file loaded";
    } catch (const EGPException &e) {
        // The status tells a missing file from an unreadable one, so a caller can rely on it to
        // report the right cause.
        EXPECT_EQ(e.Status(), FileNotFound);
    }
}

TEST(GraphicsPicture, TheTableHoldsTheFourKindsWhileTheLibraryIsLoaded)
{
    ASSERT_TRUE(FileFormats());
    std::vector<std::string> rows;
    // The rows are compared in the order of the table, so a kind registered in a different order
    // also fails here.
    for (const TFileFormat &f : FileFormats()->Formats())
        rows.push_back(f.Extension + " " + f.Description);
    EXPECT_EQ(rows, (std::vector<std::string>{"jfif JPEG Image File", "jpeg JPEG Image File", "jpg JPEG Image File",
                                              "png Portable Network Graphics", "gif GIF CompuServe GIF",
                                              "tif Tag Image File Format", "tiff Tag Image File Format"}));
    // The table stores extensions in lower case without a dot, and the search must accept one with
    // a dot and in capitals. The result is the creating function, compared as a pointer.
    EXPECT_EQ(FileFormats()->FindExt(".JPG"), &TJPEGImage::Create);
}

TEST(GraphicsPicture, UnreadableInputRaisesTheStatus)
{
    TempFolder tmp;
    struct Case
    {
        const char *name;
        // A std::function is needed because the first case captures the temporary folder, which a
        // plain function pointer could not do.
        std::function<void(TGPGraphic &)> load;
        TGPStatus status;
    } cases[] = {
        {"missing file", [&](TGPGraphic &p) { p.LoadFromFile(W(tmp.file("none.png"))); }, FileNotFound},
        {"not a picture", [](TGPGraphic &p) { BytesStream s(QByteArray("plain text, no picture")); p.LoadFromStream(s); }, UnknownImageFormat},
        {"empty stream", [](TGPGraphic &p) { BytesStream s; p.LoadFromStream(s); }, UnknownImageFormat},
    };
    for (const Case &c : cases) {
        TGPGraphic picture;
        try {
            // ADD_FAILURE records the problem and goes on, so the remaining cases still run when
            // one of them loads against expectation.
            c.load(picture);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const EGPException &e) {
            EXPECT_EQ(e.Status(), c.status) << c.name;
        }
        // A failed load must not leave half a picture behind. Saving the empty picture then has to
        // pass without an exception and write no bytes.
        EXPECT_TRUE(picture.Empty()) << c.name;
        BytesStream out;
        picture.SaveToStream(out);
        EXPECT_TRUE(out.bytes().isEmpty()) << "an empty picture saves nothing";
    }
}

TEST(GraphicsPicture, TheInterpolationModeDecidesHowAStretchedPictureIsSampled)
{
    QImage two(2, 1, QImage::Format_ARGB32);
    two.setPixel(0, 0, qRgb(0, 0, 0));
    two.setPixel(1, 0, qRgb(255, 255, 255));
    struct Case
    {
        int32_t mode;
        // True if the stretched row must consist of exact copies of the two source pixels.
        bool exactCopies;
    } cases[] = {{InterpolationModeNearestNeighbor, true}, {0, false}};
    for (const Case &c : cases) {
        TPNGImage picture;
        BytesStream in(Encode(two, "png"));
        picture.LoadFromStream(in);
        picture.SetInterpolationMode(c.mode);
        TDIBSection surface(8, 1);
        TDeviceContext dc(&surface);
        TCanvas canvas(&dc);
        // Two pixels are stretched to eight, so one source pixel covers four. The picture is
        // opaque and fills the surface, which therefore needs no colour beforehand.
        picture.Draw(canvas, Rect(0, 0, 8, 1));
        std::vector<uint32_t> row;
        for (int x = 0; x < 8; ++x)
            row.push_back(surface.Pixel(x, 0));
        // Nearest neighbour gives four black and four white pixels. Mode 0 mixes the two colours,
        // so at least one pixel is different and the rows are not equal. The exact greys are left
        // open.
        const bool copies = row == std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
                                                         0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
        EXPECT_EQ(copies, c.exactCopies) << "mode " << c.mode;
    }
}
