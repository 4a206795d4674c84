// The octree quantizer and Stucki error diffusion.

#include "framework/Exception.h"
#include "graphics/TColorLookup.h"
#include "graphics/TGPImage.h"
#include "graphics/TOctreeQuantizer.h"
#include "graphics/TStuckiDitherer.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

std::string ConstructionError(int colors, int bits)
{
    try {
        TOctreeQuantizer q(colors, bits);
    } catch (const Exception &e) {
        return e.Message();
    }
    return "";
}

TEST(OctreeQuantizer, RefusesColourCountsAndDepthsOutOfRange)
{
    struct Case
    {
        int colors, bits;
        const char *message;
    } cases[] = {
        {256, 8, "The number of colors should be less than 256"},
        {255, 0, "This should be between 1 and 8"},
        {255, 9, "This should be between 1 and 8"},
        {300, 0, "The number of colors should be less than 256"}, // the colour message wins
        {0, 8, "The number of colors should be at least 1"},      // would write palette entry -1
        {255, 8, ""},
        {1, 1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConstructionError(c.colors, c.bits), c.message) << c.colors << " colours, " << c.bits << " bits";
}

std::unique_ptr<TGPImage> Quantized(const QImage &picture, int colors = 255, int bits = 8,
                                    int *used = nullptr)
{
    TGPImage image(picture, TGPPixelFormat::ARGB32);
    TOctreeQuantizer quantizer(colors, bits);
    std::unique_ptr<TGPImage> result(quantizer.Quantize(image));
    if (used)
        *used = quantizer.ColorsUsed();
    return result;
}

TEST(OctreeQuantizer, ASingleColourBecomesTheFirstPaletteEntry)
{
    QImage picture(5, 4, QImage::Format_ARGB32);
    picture.fill(qRgb(12, 200, 99));
    int used = 0;
    auto result = Quantized(picture, 255, 8, &used);
    const QImage &indexed = result->Frame();
    ASSERT_EQ(indexed.format(), QImage::Format_Indexed8);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(indexed.color(0), qRgb(12, 200, 99));
    EXPECT_EQ(indexed.color(255), 0xFF000000u) << "the entry of transparent pixels";
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(indexed.pixelIndex(x, y), 0);
}

TEST(OctreeQuantizer, FewColoursAreKeptExactlyInTreeOrder)
{
    // Four colours in stripes; the tree numbers its leaves depth first by child index
    // (red bit x 4 + green bit x 2 + blue bit): black, blue, green, red.
    const QRgb colors[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0, 0, 0)};
    QImage picture(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixel(x, y, colors[(x + y) % 4]);
    int used = 0;
    auto result = Quantized(picture, 255, 8, &used);
    const QImage &indexed = result->Frame();
    EXPECT_EQ(used, 4);
    EXPECT_EQ(indexed.color(0), qRgb(0, 0, 0));
    EXPECT_EQ(indexed.color(1), qRgb(0, 0, 255));
    EXPECT_EQ(indexed.color(2), qRgb(0, 255, 0));
    EXPECT_EQ(indexed.color(3), qRgb(255, 0, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(indexed.color(indexed.pixelIndex(x, y)), picture.pixel(x, y)) << x << "," << y;
}

TEST(OctreeQuantizer, ManyColoursAreMergedIntoThePaletteAndDiffusedAroundIt)
{
    // 64 x 64 pixels, 4096 different colours, no channel near its limits (where clamping
    // would drop error).
    QImage picture(64, 64, QImage::Format_ARGB32);
    long long sum[3] = {0, 0, 0};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb c = qRgb(x * 4, y * 4, (x + y) * 2);
            picture.setPixel(x, y, c);
            sum[0] += qRed(c);
            sum[1] += qGreen(c);
            sum[2] += qBlue(c);
        }
    int used = 0;
    auto result = Quantized(picture, 255, 8, &used);
    const QImage &indexed = result->Frame();
    EXPECT_LE(used, 254) << "maximum colours - 1";
    EXPECT_GT(used, 100) << "merging stops as soon as the leaves fit";
    long long out[3] = {0, 0, 0};
    std::set<int> indexes;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int i = indexed.pixelIndex(x, y);
            indexes.insert(i);
            out[0] += qRed(indexed.color(i));
            out[1] += qGreen(indexed.color(i));
            out[2] += qBlue(indexed.color(i));
        }
    EXPECT_LT(*indexes.rbegin(), used) << "only entries filled from the picture";
    // Diffusion carries every rounding error on, so the average colour stays where it was.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(double(out[c]) / 4096.0, double(sum[c]) / 4096.0, 1.0) << "channel " << c;

    int fewBitsUsed = 0;
    Quantized(picture, 255, 2, &fewBitsUsed);
    EXPECT_LE(fewBitsUsed, 64) << "two colour bits give at most 4 x 4 x 4 leaves";
}

// Always answers palette entry 0 with one fixed colour.
class FixedLookup : public TColorLookup
{
public:
    explicit FixedLookup(uint32_t color) : m_color(color) {}
    int NearestColor(int red, int green, int blue, uint32_t &color) override
    {
        last[0] = red;
        last[1] = green;
        last[2] = blue;
        color = m_color;
        return 0;
    }
    int last[3] = {0, 0, 0};

private:
    uint32_t m_color;
};

TEST(StuckiDitherer, SpreadsTheErrorByItsWeightsAndTurnsAtEachRow)
{
    FixedLookup black(0xFF000000);
    TStuckiDitherer d(8, &black);
    uint32_t chosen = 0;
    d.DitherPixel(0xFF000000, chosen);
    d.DitherPixel(0xFF000000, chosen);
    ASSERT_EQ(d.Column(), 2);
    d.DitherPixel(0xFF2A0000, chosen); // red 42 against black: error 42
    EXPECT_EQ(chosen, 0xFF000000u);
    const int e = 42;
    const int expected[3][5] = {{0, 0, 0, 8 * e, 4 * e}, {2 * e, 4 * e, 8 * e, 4 * e, 2 * e}, {1 * e, 2 * e, 4 * e, 2 * e, 1 * e}};
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(d.Error(0, row, k), expected[row][k]) << "row " << row << ", column " << k;
            EXPECT_EQ(d.Error(1, row, k), 0) << "green had no error";
        }

    // Column 3 of this row reads 8e: (336 + 21) / 42 = 8 is added to its red.
    d.DitherPixel(0xFF640000, chosen);
    EXPECT_EQ(black.last[0], 100 + 8);

    // Next row: right to left from the last column, the rows moved up one.
    for (int x = 4; x < 8; ++x)
        d.DitherPixel(0xFF000000, chosen);
    d.StartNextRow();
    EXPECT_EQ(d.Direction(), -1);
    EXPECT_EQ(d.Column(), 7);
    // Column 2 of the new current row got 8e from column 2, 4 x 108 from column 3 and, since
    // column 4 read (4e + 8 x 108 + 21) / 42 = 25, 2 x 25 from there.
    EXPECT_EQ(d.Error(0, 0, 2), 8 * e + 4 * 108 + 2 * 25);
    EXPECT_EQ(d.Error(0, 1, 2), 4 * e + 2 * 108 + 1 * 25);
    EXPECT_EQ(d.Error(0, 2, 2), 0) << "the cleared row comes last";
}

TEST(StuckiDitherer, NegativeErrorsRoundTowardZeroAndClampAtZero)
{
    FixedLookup white(0xFFFFFFFF);
    TStuckiDitherer d(4, &white);
    uint32_t chosen = 0;
    d.DitherPixel(0xFF140000, chosen); // red 20 against 255: error -235
    EXPECT_EQ(d.Error(0, 0, 1), 8 * -235);
    d.DitherPixel(0xFF140000, chosen); // -1880: (-1880 + 21) / 42 = -44.26 -> -44; 20 - 44 clamps to 0
    EXPECT_EQ(white.last[0], 0);
}

} // namespace
