// The blend routines of both sets on hand-computed values, and the device-context blends on
// small surfaces.

#include "graphics/ColorBlend.h"
#include "graphics/TDIBSection.h"
#include "graphics/TDeviceContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs a test body once with each routine set and restores the set chosen at load.
class BlendSets : public ::testing::TestWithParam<TBlendSet>
{
protected:
    void SetUp() override
    {
        // Saved before the switch, so TearDown() can put it back even when a check in the body has
        // failed; the choice is shared by the whole process.
        m_before = ActiveBlendSet();
        UseBlendSet(GetParam());
    }
    void TearDown() override { UseBlendSet(m_before); }
    bool plain() const { return GetParam() == TBlendSet::Plain; }

private:
    TBlendSet m_before = TBlendSet::Plain;
};

// Red in the last case shows how the sets part. Plain rounds each product: 192 x 100 / 256 = 75
// and 32 x 155 / 256 = 19.4, down to 19, which makes 94 (0x5E). Processor rounds once: 32 + 160 x
// 100 / 256 = 94.5, up to 95 (0x5F).
struct MixCase
{
    const char *name;
    uint32_t x, y, weight;
    uint32_t plain;      // two rounded products
    uint32_t processor;  // one combined product: may be one step off
};

// Hand-computed, channel by channel (A, R, G, B).
const MixCase kMixCases[] = {
    {"white and black at 128", 0xFFFFFFFF, 0x00000000, 128, 0x80808080, 0x80808080},
    {"black and white at 128 rounds differently", 0x00000000, 0xFFFFFFFF, 128, 0x7F7F7F7F, 0x80808080},
    {"weight 255 is X", 0x12345678, 0x9ABCDEF0, 255, 0x12345678, 0x12345678},
    {"weight 0 is Y", 0x12345678, 0x9ABCDEF0, 0, 0x9ABCDEF0, 0x9ABCDEF0},
    {"mixed channels at 100", 0x40C08020, 0x10204080, 100, 0x235E595B, 0x235F595B},
};

TEST_P(BlendSets, MixColorsGivesHandComputedChannels)
{
    for (const MixCase &c : kMixCases) {
        const uint32_t expected = plain() ? c.plain : c.processor;
        EXPECT_EQ(MixColors(c.x, c.y, c.weight), expected) << c.name;
        // The in-place form takes Y as its target and overwrites it, so it works on a copy and has
        // to give the same result as the returning form.
        uint32_t target = c.y;
        MixColorsInPlace(c.x, target, c.weight);
        EXPECT_EQ(target, expected) << c.name << " (in place)";
    }
}

// Alpha is mixed by the same weight as the colours, so blending over an opaque background need not
// stay opaque. Half white over black gives alpha 64 + 127 = 191 (0xBF) in Plain, and 255 - 127 x
// 128 / 256 = 191.5, rounded to 192 (0xC0), in Processor.
struct BlendCase
{
    const char *name;
    uint32_t f, b;
    // The scaled weight is ((master + 1) x foreground alpha) >> 8. Adding one makes master 255
    // leave the alpha as it is, while master 0 always gives weight 0, since an alpha is at most
    // 255.
    int master; // -1: BlendColor, else BlendColorScaled with it
    uint32_t plain, processor;
};

const BlendCase kBlendCases[] = {
    {"transparent foreground leaves the background", 0x00123456, 0xFFABCDEF, -1, 0xFFABCDEF, 0xFFABCDEF},
    {"opaque foreground replaces it", 0xFF123456, 0xFFABCDEF, -1, 0xFF123456, 0xFF123456},
    {"half white over opaque black", 0x80FFFFFF, 0xFF000000, -1, 0xBF808080, 0xC0808080},
    {"scaled: transparent foreground", 0x00123456, 0xFFABCDEF, 255, 0xFFABCDEF, 0xFFABCDEF},
    {"scaled: master 0 keeps the background under an opaque foreground", 0xFF123456, 0xFFABCDEF, 0, 0xFFABCDEF, 0xFFABCDEF},
    {"scaled: master 255 over opaque is the foreground", 0xFF102030, 0xFFABCDEF, 255, 0xFF102030, 0xFF102030},
    {"scaled: (127 + 1) x 128 gives weight 64", 0x80FFFFFF, 0xFF000000, 127, 0xDE404040, 0xDF404040},
    {"scaled: (1 + 1) x 128 = 256 gives weight 1", 0x80FFFFFF, 0xFF000000, 1, 0xFE010101, 0xFF010101},
    {"scaled: (0 + 1) x 200 is below 256", 0xC8FFFFFF, 0xFF000000, 0, 0xFF000000, 0xFF000000},
};

TEST_P(BlendSets, BlendColorKeepsTheSpecialCasesAndMixesByAlpha)
{
    for (const BlendCase &c : kBlendCases) {
        const uint32_t expected = plain() ? c.plain : c.processor;
        uint32_t target = c.b;
        // A negative master marks the unscaled cases and is tested before the cast, which would
        // turn it into a huge weight.
        if (c.master < 0) {
            EXPECT_EQ(BlendColor(c.f, c.b), expected) << c.name;
            BlendColorInPlace(c.f, target);
        } else {
            EXPECT_EQ(BlendColorScaled(c.f, c.b, uint32_t(c.master)), expected) << c.name;
            BlendColorScaledInPlace(c.f, target, uint32_t(c.master));
        }
        EXPECT_EQ(target, expected) << c.name << " (in place)";
    }
}

TEST_P(BlendSets, RowsBlendEachPixelAndStopAtTheCount)
{
    const std::vector<uint32_t> source = {0x00FFFFFF, 0xFF112233, 0x80FFFFFF, 0xFFFFFFFF};
    std::vector<uint32_t> dest(4, 0xFF000000);
    // The count stops short of the fourth source pixel. That one is opaque white, so a row that
    // ran too far would turn the last black pixel white.
    BlendRow(source.data(), dest.data(), 3);
    EXPECT_EQ(dest, (std::vector<uint32_t>{0xFF000000, 0xFF112233, plain() ? 0xBF808080u : 0xC0808080u, 0xFF000000}));

    std::vector<uint32_t> scaled(4, 0xFF000000);
    BlendRowScaled(source.data(), scaled.data(), 4, 127);
    // Opaque at master 127: weight (128 x 255) >> 8 = 127; 0x11 x 127 / 256 rounds to 8 in
    // both sets, 0x22 to 0x11, 0x33 to 0x19.
    EXPECT_EQ(scaled, (std::vector<uint32_t>{0xFF000000, 0xFF081119, plain() ? 0xDE404040u : 0xDF404040u, 0xFF7F7F7F}));
}

// Every TEST_P above runs twice, and the generator below names each run after its set, so a
// failure shows which routines gave it.
INSTANTIATE_TEST_SUITE_P(BothSets, BlendSets, ::testing::Values(TBlendSet::Plain, TBlendSet::Processor),
                         [](const ::testing::TestParamInfo<TBlendSet> &info) {
                             return info.param == TBlendSet::Plain ? "Plain" : "Processor";
                         });

TEST(BlendSetChoice, TheProcessorSetIsChosenWhereTheProcessorHasMmx)
{
#if defined(__x86_64__)
    // Every x86-64 processor is past family 4 and has MMX.
    EXPECT_EQ(DetectBlendSet(), TBlendSet::Processor);
#endif
    // Holds in any test order only as long as the tests that switch sets put the earlier one back.
    EXPECT_EQ(ActiveBlendSet(), DetectBlendSet()) << "the load picks what the check finds";
}

// A surface of w x h pixels, all of one value.
struct Surface
{
    Surface(int w, int h, uint32_t fill, bool bottomUp = false, int bpp = 32, bool dib = true)
        : bits(w, h, bpp, bottomUp, dib), dc(&bits)
    {
        bits.Fill(fill);
    }
    // Has to stay declared before dc: members are initialised in declaration order, and dc is
    // given the address of this bitmap.
    TDIBSection bits;
    TDeviceContext dc;
};

TEST(AlphaBlendDC, BlendsPerPixelAlphaRowByRowOnEqualSizes)
{
    const TBlendSet before = ActiveBlendSet();
    // Fixed to one set, so each pixel below has a single expected value, whatever the load picked.
    UseBlendSet(TBlendSet::Plain);
    // The target is one pixel larger each way and is drawn at (1,1), so its first row and column
    // show whether the blend stays inside its area. Only the target is bottom-up, so the two
    // bitmaps store their rows in opposite order.
    Surface src(2, 2, 0), dst(3, 3, 0xFF000000, /*bottomUp*/ true);
    src.bits.SetPixel(0, 0, 0xFFFF0000);
    src.bits.SetPixel(1, 0, 0x80FFFFFF);
    src.bits.SetPixel(0, 1, 0x00FFFFFF);
    src.bits.SetPixel(1, 1, 0xFF00FF00);
    ASSERT_TRUE(AlphaBlendDC(&dst.dc, 1, 1, 2, 2, &src.dc, 0, 0, 2, 2, MakeBlendFunction(255, AC_SRC_ALPHA)));
    EXPECT_EQ(dst.bits.Pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(dst.bits.Pixel(1, 1), 0xFFFF0000u) << "rows of a bottom-up bitmap counted from the top";
    EXPECT_EQ(dst.bits.Pixel(2, 1), 0xBF808080u);
    // Source pixel (0,1) lands here; its alpha is 0, so its white must not show.
    EXPECT_EQ(dst.bits.Pixel(1, 2), 0xFF000000u);
    EXPECT_EQ(dst.bits.Pixel(2, 2), 0xFF00FF00u);

    // Another constant alpha scales every pixel's own.
    Surface dst2(2, 2, 0xFF000000);
    ASSERT_TRUE(AlphaBlendDC(&dst2.dc, 0, 0, 2, 2, &src.dc, 0, 0, 2, 2, MakeBlendFunction(127, AC_SRC_ALPHA)));
    // The weight is (128 x 128) >> 8 = 64, as in the scaled colour cases.
    EXPECT_EQ(dst2.bits.Pixel(1, 0), 0xDE404040u);
    // An opaque pixel gets weight (128 x 255) >> 8 = 127: red becomes 0x7F, and alpha stays full
    // because 127 and 128 add up to 255.
    EXPECT_EQ(dst2.bits.Pixel(0, 0), 0xFF7F0000u);
    UseBlendSet(before);
}

TEST(AlphaBlendDC, ConstantAlphaWithoutPixelAlphaShiftsTheDifference)
{
    // The source alpha of 0x80 is not used as a weight, since the call leaves out AC_SRC_ALPHA; it
    // is blended as a fourth channel.
    Surface src(1, 1, 0x80FF0000), dst(1, 1, 0xFF0000FF);
    ASSERT_TRUE(AlphaBlendDC(&dst.dc, 0, 0, 1, 1, &src.dc, 0, 0, 1, 1, MakeBlendFunction(128, 0)));
    // A: 255 + floor(-127 x 128 / 256) = 191; R: 0 + 127; B: 255 + floor(-255 x 128 / 256) = 127.
    EXPECT_EQ(dst.bits.Pixel(0, 0), 0xBF7F007Fu);
}

TEST(AlphaBlendDC, StretchesWhenTheSizesDifferAndHonoursTheClip)
{
    Surface src(2, 1, 0), dst(4, 2, 0xFF000000);
    src.bits.SetPixel(0, 0, 0xFFFF0000);
    src.bits.SetPixel(1, 0, 0xFF0000FF);
    // The right edge is exclusive: columns 0 to 2 may be drawn and column 3 stays black, although
    // the stretched blue pixel covers columns 2 and 3.
    dst.dc.SetClipRect(Rect(0, 0, 3, 2));
    ASSERT_TRUE(AlphaBlendDC(&dst.dc, 0, 0, 4, 2, &src.dc, 0, 0, 2, 1, MakeBlendFunction(255, AC_SRC_ALPHA)));
    const std::vector<uint32_t> row0 = {dst.bits.Pixel(0, 0), dst.bits.Pixel(1, 0), dst.bits.Pixel(2, 0), dst.bits.Pixel(3, 0)};
    EXPECT_EQ(row0, (std::vector<uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF000000}));
    // The single source row fills both target rows.
    EXPECT_EQ(dst.bits.Pixel(1, 1), 0xFFFF0000u);
}

TEST(AlphaBlendDC, AnAreaReachingPastEitherBitmapDrawsOnlyWhatOverlaps)
{
    Surface src(3, 3, 0xFFFFFFFF), dst(3, 3, 0xFF000000);
    // Source from (1,1) and destination at (2,-1): only two pixels exist on both sides.
    ASSERT_TRUE(AlphaBlendDC(&dst.dc, 2, -1, 3, 3, &src.dc, 1, 1, 3, 3, MakeBlendFunction(255, AC_SRC_ALPHA)));
    // Target (x, y) takes source (x - 1, y + 2). Pixel (2,0) takes (1,2), which exists; (2,1)
    // would need (1,3), below the last source row, and so stays black.
    int white = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            white += dst.bits.Pixel(x, y) == 0xFFFFFFFF;
    EXPECT_EQ(white, 1) << "source rows 1..2 x column 1 meet destination rows 0..1 x column 2 -> (2,0) and (2,1); "
                           "source (1,3) is outside";
    EXPECT_EQ(dst.bits.Pixel(2, 0), 0xFFFFFFFFu);
    EXPECT_TRUE(AlphaBlendDC(&dst.dc, 0, 0, 0, 3, &src.dc, 0, 0, 3, 3, MakeBlendFunction(255, AC_SRC_ALPHA)))
        << "an empty width draws nothing and succeeds";
}

TEST(TransparentStretchDC, LeavesTheDestinationWhereTheKeyColourIs)
{
    Surface src(2, 1, 0), dst(4, 1, 0xFF445566);
    src.bits.SetPixel(0, 0, 0xFFFF00FF); // the key, in pixel order
    src.bits.SetPixel(1, 0, 0xFF00FF00);
    // Each source pixel covers two target pixels, so the key colour leaves the left half as it was
    // and green fills the right half.
    ASSERT_TRUE(TransparentStretchDC(&dst.dc, 0, 0, 4, 1, &src.dc, 0, 0, 2, 1, clFuchsia));
    EXPECT_EQ(dst.bits.Pixel(0, 0), 0xFF445566u);
    EXPECT_EQ(dst.bits.Pixel(1, 0), 0xFF445566u);
    EXPECT_EQ(dst.bits.Pixel(2, 0), 0xFF00FF00u);
    EXPECT_EQ(dst.bits.Pixel(3, 0), 0xFF00FF00u);

    // The key is a framework colour (0x00BBGGRR): red 0x11, blue 0x33.
    Surface src2(1, 1, 0xFF112233), dst2(1, 1, 0xFF000000);
    // Read as 0x00BBGGRR this is red 0x11, green 0x22, blue 0x33: the source pixel's own colour,
    // so nothing is drawn.
    ASSERT_TRUE(TransparentStretchDC(&dst2.dc, 0, 0, 1, 1, &src2.dc, 0, 0, 1, 1, 0x332211));
    EXPECT_EQ(dst2.bits.Pixel(0, 0), 0xFF000000u);
    // The same digits as the pixel value, but as a framework colour they mean red 0x33 and blue
    // 0x11. The key does not match and the pixel is copied.
    ASSERT_TRUE(TransparentStretchDC(&dst2.dc, 0, 0, 1, 1, &src2.dc, 0, 0, 1, 1, 0x112233));
    EXPECT_EQ(dst2.bits.Pixel(0, 0), 0xFF112233u);
}

TEST(StretchBlt, SamplesThePixelUnderEachDestinationCentre)
{
    Surface src(4, 1, 0), dst(2, 1, 0);
    // Each pixel carries its own column in the blue channel, so the result tells which one was
    // sampled.
    for (int x = 0; x < 4; ++x)
        src.bits.SetPixel(x, 0, 0xFF000000u + uint32_t(x));
    // Halving the width puts the target centres at (0 + 0.5) x 2 = 1 and (1 + 0.5) x 2 = 3, so
    // columns 1 and 3 are taken and nothing is averaged.
    ASSERT_TRUE(StretchBlt(&dst.dc, 0, 0, 2, 1, &src.dc, 0, 0, 4, 1));
    EXPECT_EQ(dst.bits.Pixel(0, 0), 0xFF000001u);
    EXPECT_EQ(dst.bits.Pixel(1, 0), 0xFF000003u);
    // A 24-bit destination keeps no alpha.
    Surface rgb(1, 1, 0, false, 24);
    // Copies column 2, 0xFF000002, which reads back with its alpha byte as 0.
    ASSERT_TRUE(BitBlt(&rgb.dc, 0, 0, 1, 1, &src.dc, 2, 0));
    EXPECT_EQ(rgb.bits.Pixel(0, 0), 0x00000002u);
}

} // namespace
