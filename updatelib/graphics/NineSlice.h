#pragma once
// Nine-slice drawing: a source rectangle cut by its margins into corners, edges and a centre,
// each cell stretched onto the matching cell of the destination rectangle. Corners keep their
// size; edges and the centre take what is left between the margins.

#include "graphics/GraphicsTypes.h"

#include <cstdint>

// Margins in the order the skin files give them.
struct TSliceMargins
{
    int32_t Left = 0;
    int32_t Right = 0;
    int32_t Top = 0;
    int32_t Bottom = 0;
};

// Which cells are drawn:
// 0 all nine; 1 all but the centre; 2 the centre over the whole rectangle; 3 the left column in
// a strip of the left margin's width; 4 top edge, centre and bottom edge over the whole width;
// 5 the right column; 6 the top row in a strip of the top margin's height; 7 left edge, centre
// and right edge over the whole height; 8 the bottom row.
enum TNineSliceLayout { nslAll = 0, nslFrame, nslCenter, nslLeft, nslVertical, nslRight, nslTop, nslHorizontal, nslBottom };

// 0 copies, 1 leaves the transparent colour out, 2 blends by the source's per-pixel alpha.
enum TNineSliceMode { nsmCopy = 0, nsmColorKey = 1, nsmAlpha = 2 };

// The success of the last cell drawn; true when no cell needed drawing, false for an empty
// destination. The clip rectangle (destination coordinates, may be null) narrows drawing for
// this call only.
bool DrawNineSlice(HDC dest, const TRect &destRect, HDC source, const TRect &sourceRect, const TRect *clipRect,
                   int layout, TColor transparentColor, int mode, const TSliceMargins &destMargins,
                   const TSliceMargins &sourceMargins);
bool DrawNineSliceFromBitmap(HDC dest, const TRect &destRect, HBITMAP source, const TRect &sourceRect,
                             const TRect *clipRect, int layout, TColor transparentColor, int mode,
                             const TSliceMargins &destMargins, const TSliceMargins &sourceMargins);
