// Nine-slice drawing: which source cell lands on which destination pixel for every layout, the
// margins shrunk to fit a narrow destination, the colour-key and alpha modes and the clip.

#include "graphics/ColorBlend.h"
#include "graphics/NineSlice.h"
#include "graphics/TDIBSection.h"
#include "graphics/TDeviceContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A 6 x 6 source cut by margins of 2 into nine solid cells a..i (a top-left, e centre, i
// bottom-right), each cell its own colour.
uint32_t CellColor(char cell)
{
    // Greys in steps of 0x10 per channel: a is 0xFF101010 and i is 0xFF909090. None of them is
    // black, which Letters takes as not drawn.
    return 0xFF000000u | uint32_t(cell - 'a' + 1) * 0x101010u;
}

TDIBSection NineCells()
{
    TDIBSection bits(6, 6);
    // Halving the coordinates gives the cell's row and column. Pixel (5, 2) lies in row 1, column
    // 2, so it is 1 * 3 + 2 = 5 letters after a, which is f.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            bits.SetPixel(x, y, CellColor(char('a' + (y / 2) * 3 + x / 2)));
    return bits;
}

// The destination as letters: the cell whose colour a pixel has, '.' where it was not drawn.
std::vector<std::string> Letters(const TDIBSection &bits, const TRect &area)
{
    std::vector<std::string> rows;
    for (int y = area.Top; y < area.Bottom; ++y) {
        std::string row;
        for (int x = area.Left; x < area.Right; ++x) {
            // A question mark stays for a colour that is neither black nor a cell's own, such as a
            // blended one, so a wrong mixture shows up in the comparison.
            char c = '?';
            const uint32_t p = bits.Pixel(x, y);
            if (p == 0xFF000000u)
                c = '.';
            for (char k = 'a'; k <= 'i'; ++k)
                if (p == CellColor(k))
                    c = k;
            row += c;
        }
        rows.push_back(row);
    }
    return rows;
}

struct LayoutCase
{
    // The number is passed to DrawNineSlice as it stands and selects the cells to draw.
    int layout;
    std::vector<std::string> expected; // 10 x 8, destination margins left 3, right 3, top 2, bottom 2
};

// Cells that are left out are treated in two ways. In 1, 3, 5, 6 and 8 their place stays undrawn
// and the others keep their size. In 2, 4 and 7 the remaining cells stretch over the place: layout
// 4 draws the middle column ten pixels wide, without side margins.
const LayoutCase kLayouts[] = {
    {0, {"aaabbbbccc", "aaabbbbccc", "dddeeeefff", "dddeeeefff", "dddeeeefff", "dddeeeefff", "ggghhhhiii", "ggghhhhiii"}},
    {1, {"aaabbbbccc", "aaabbbbccc", "ddd....fff", "ddd....fff", "ddd....fff", "ddd....fff", "ggghhhhiii", "ggghhhhiii"}},
    {2, {"eeeeeeeeee", "eeeeeeeeee", "eeeeeeeeee", "eeeeeeeeee", "eeeeeeeeee", "eeeeeeeeee", "eeeeeeeeee", "eeeeeeeeee"}},
    {3, {"aaa.......", "aaa.......", "ddd.......", "ddd.......", "ddd.......", "ddd.......", "ggg.......", "ggg......."}},
    {4, {"bbbbbbbbbb", "bbbbbbbbbb", "eeeeeeeeee", "eeeeeeeeee", "eeeeeeeeee", "eeeeeeeeee", "hhhhhhhhhh", "hhhhhhhhhh"}},
    {5, {".......ccc", ".......ccc", ".......fff", ".......fff", ".......fff", ".......fff", ".......iii", ".......iii"}},
    {6, {"aaabbbbccc", "aaabbbbccc", "..........", "..........", "..........", "..........", "..........", ".........."}},
    {7, {"dddeeeefff", "dddeeeefff", "dddeeeefff", "dddeeeefff", "dddeeeefff", "dddeeeefff", "dddeeeefff", "dddeeeefff"}},
    {8, {"..........", "..........", "..........", "..........", "..........", "..........", "ggghhhhiii", "ggghhhhiii"}},
};

TEST(DrawNineSlice, EachLayoutDrawsItsCellsIntoTheRightPlaces)
{
    TDIBSection source = NineCells();
    TDeviceContext sourceDC(&source);
    for (const LayoutCase &c : kLayouts) {
        // The destination rectangle sits at (1,1) of a bigger surface, whose origin must not move.
        TDIBSection dest(12, 10);
        // The fill must be opaque black, because Letters reads that colour as an undrawn pixel.
        dest.Fill(0xFF000000);
        TDeviceContext destDC(&dest);
        ASSERT_TRUE(DrawNineSlice(&destDC, Bounds(1, 1, 10, 8), &sourceDC, Rect(0, 0, 6, 6), nullptr, c.layout, clNone,
                                  nsmCopy, TSliceMargins{3, 3, 2, 2}, TSliceMargins{2, 2, 2, 2}))
            << "layout " << c.layout;
        // The side cells are 2 pixels wide in the source and 3 in the destination, so three equal
        // letters at either end also show that corners are stretched and not just copied.
        EXPECT_EQ(Letters(dest, Bounds(1, 1, 10, 8)), c.expected) << "layout " << c.layout;
        EXPECT_EQ(Letters(dest, Rect(0, 0, 12, 1)), std::vector<std::string>{"............"}) << "layout " << c.layout;
        // The origins are checked after each layout because sourceDC is used for all of them; an
        // origin left moved would shift the next drawing.
        EXPECT_EQ(destDC.WindowOrigin().X, 0);
        EXPECT_EQ(sourceDC.WindowOrigin().Y, 0);
    }
}

TEST(DrawNineSlice, ANarrowDestinationShrinksTheMarginsAndDropsTheCentre)
{
    // Source columns 0..29 each of their own value; margins 10 and 10 on both sides; the
    // destination is 12 wide: margins become 6 and 6, the corners come from the outer edges.
    TDIBSection source(30, 1);
    // The low byte is the column number, so after drawing it names the source column a pixel came
    // from. With top and bottom margins of 0 the single row belongs to the middle cells.
    for (int x = 0; x < 30; ++x)
        source.SetPixel(x, 0, 0xFF000000u + uint32_t(x));
    TDeviceContext sourceDC(&source);
    TDIBSection dest(12, 1);
    TDeviceContext destDC(&dest);
    // The margins need 20 pixels and 12 are there, so each side gives up half of the missing 8 and
    // keeps 6. The source margins shrink along: the left takes columns 0 to 5 and the right starts
    // at 30 - 6 = 24. Without that, ten columns would be squeezed into six.
    ASSERT_TRUE(DrawNineSlice(&destDC, Rect(0, 0, 12, 1), &sourceDC, Rect(0, 0, 30, 1), nullptr, nslAll, clNone, nsmCopy,
                              TSliceMargins{10, 10, 0, 0}, TSliceMargins{10, 10, 0, 0}));
    std::vector<uint32_t> columns;
    for (int x = 0; x < 12; ++x)
        columns.push_back(dest.Pixel(x, 0) & 0xFF);
    EXPECT_EQ(columns, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 24, 25, 26, 27, 28, 29}));
}

TEST(DrawNineSlice, AnOddShortfallGivesTheLeftMarginTheSparePixel)
{
    // Margins 5 and 5 into 9: each loses round(0.5) = 1, leaving 8; the spare pixel goes left.
    TDIBSection source(20, 1);
    for (int x = 0; x < 20; ++x)
        source.SetPixel(x, 0, 0xFF000000u + uint32_t(x));
    TDeviceContext sourceDC(&source);
    TDIBSection dest(9, 1);
    TDeviceContext destDC(&dest);
    // The left side ends up with 5 pixels and the right with 4, so the right part starts at source
    // column 20 - 4 = 16.
    ASSERT_TRUE(DrawNineSlice(&destDC, Rect(0, 0, 9, 1), &sourceDC, Rect(0, 0, 20, 1), nullptr, nslAll, clNone, nsmCopy,
                              TSliceMargins{5, 5, 0, 0}, TSliceMargins{5, 5, 0, 0}));
    std::vector<uint32_t> columns;
    for (int x = 0; x < 9; ++x)
        columns.push_back(dest.Pixel(x, 0) & 0xFF);
    EXPECT_EQ(columns, (std::vector<uint32_t>{0, 1, 2, 3, 4, 16, 17, 18, 19}));
}

TEST(DrawNineSlice, WithoutMarginsTheWholeSourceIsStretchedInEachMode)
{
    // The left pixel has the key colour and the right one is half transparent, so one source tells
    // the three modes apart.
    TDIBSection source(2, 1);
    source.SetPixel(0, 0, 0xFFFF00FF);
    source.SetPixel(1, 0, 0x80FFFFFF);
    TDeviceContext sourceDC(&source);
    struct Case
    {
        // Left and right are the colours expected over opaque black. The key colour is passed in
        // each mode, but only nsmColorKey leaves its pixels out; nsmCopy writes the source's alpha
        // as it is.
        int mode;
        uint32_t left, right;
    } cases[] = {
        {nsmCopy, 0xFFFF00FF, 0x80FFFFFF},
        {nsmColorKey, 0xFF000000, 0x80FFFFFF},
        {nsmAlpha, 0xFFFF00FF, BlendColor(0x80FFFFFF, 0xFF000000)},
    };
    for (const Case &c : cases) {
        TDIBSection dest(4, 2);
        dest.Fill(0xFF000000);
        TDeviceContext destDC(&dest);
        ASSERT_TRUE(DrawNineSlice(&destDC, Rect(0, 0, 4, 2), &sourceDC, Rect(0, 0, 2, 1), nullptr, nslAll, clFuchsia,
                                  c.mode, TSliceMargins{}, TSliceMargins{}));
        // Each source pixel grows to 2 x 2, so column 1 is the last of the left one and column 2
        // the first of the right one, the two sides of the border between them.
        EXPECT_EQ(dest.Pixel(1, 1), c.left) << "mode " << c.mode;
        EXPECT_EQ(dest.Pixel(2, 0), c.right) << "mode " << c.mode;
    }
}

TEST(DrawNineSlice, AlphaCellsBlendAndTheClipKeepsTheRestUntouched)
{
    TDIBSection source = NineCells();
    // The centre half transparent white.
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            source.SetPixel(x, y, 0x80FFFFFF);
    TDeviceContext sourceDC(&source);
    TDIBSection dest(10, 8);
    dest.Fill(0xFF000000);
    TDeviceContext destDC(&dest);
    // The margins put the centre in columns 3 to 6 and rows 2 to 5. The clip ends before column 5
    // and so cuts through it: (4, 4) is blended while (5, 4), in the same cell, stays black.
    const TRect clip = Rect(0, 0, 5, 8);
    ASSERT_TRUE(DrawNineSlice(&destDC, Rect(0, 0, 10, 8), &sourceDC, Rect(0, 0, 6, 6), &clip, nslAll, clNone, nsmAlpha,
                              TSliceMargins{3, 3, 2, 2}, TSliceMargins{2, 2, 2, 2}));
    EXPECT_EQ(dest.Pixel(0, 0), CellColor('a'));
    EXPECT_EQ(dest.Pixel(4, 4), BlendColor(0x80FFFFFF, 0xFF000000));
    EXPECT_EQ(dest.Pixel(5, 4), 0xFF000000u) << "outside the clip";
    EXPECT_EQ(dest.Pixel(8, 0), 0xFF000000u) << "outside the clip";
    EXPECT_FALSE(destDC.HasClip()) << "the clip is the call's own";
}

TEST(DrawNineSlice, AnEmptyDestinationDrawsNothing)
{
    TDIBSection source = NineCells();
    TDeviceContext sourceDC(&source);
    TDIBSection dest(4, 4);
    TDeviceContext destDC(&dest);
    // Left and right are both 2, so the rectangle has no width, and the call reports false.
    EXPECT_FALSE(DrawNineSlice(&destDC, Rect(2, 2, 2, 4), &sourceDC, Rect(0, 0, 6, 6), nullptr, nslAll, clNone, nsmCopy,
                               TSliceMargins{1, 1, 1, 1}, TSliceMargins{2, 2, 2, 2}));
    EXPECT_EQ(destDC.StretchMode(), COLORONCOLOR);
    // Here the source surface is passed directly, without a device context. Margins of 2 and 2 use
    // up the 4 pixels, so the centre gets no room and the last pixel belongs to the corner i.
    EXPECT_TRUE(DrawNineSliceFromBitmap(&destDC, Rect(0, 0, 4, 4), &source, Rect(0, 0, 6, 6), nullptr, nslAll, clNone,
                                        nsmCopy, TSliceMargins{2, 2, 2, 2}, TSliceMargins{2, 2, 2, 2}));
    EXPECT_EQ(dest.Pixel(3, 3), CellColor('i'));
}

} // namespace
