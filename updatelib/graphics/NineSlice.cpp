#include "graphics/NineSlice.h"

#include "graphics/ColorBlend.h"
#include "graphics/TDIBSection.h"
#include "graphics/TDeviceContext.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// One span of the three along an axis: where it starts and how long it is.
struct Span
{
    int32_t start;
    int32_t size;
};

// Shrinks both margin pairs when the destination is narrower than its margins, so the corners
// share the space by their proportions and the centre vanishes.
void FitMargins(int32_t destSize, int32_t &destCenter, int32_t &sourceCenter, int32_t &s1, int32_t &s2,
                int32_t &d1, int32_t &d2)
{
    if (destCenter >= 0 || d1 + d2 <= 0)
        return;
    const double ratio = double(-destCenter) / double(d1 + d2);
    s1 -= int32_t(std::lround(s1 * ratio));
    s2 -= int32_t(std::lround(s2 * ratio));
    d1 -= int32_t(std::lround(d1 * ratio));
    d2 -= int32_t(std::lround(d2 * ratio));
    sourceCenter += -destCenter;
    destCenter = 0;
    if (destSize - s1 - s2 > 0) {
        ++s1;
        ++d1;
    }
}

class CellPainter
{
public:
    CellPainter(HDC dest, HDC source, int mode, TColor key) : m_dest(dest), m_source(source), m_mode(mode), m_key(key) {}

    void Draw(const Span &dx, const Span &dy, const Span &sx, const Span &sy)
    {
        if (dx.size <= 0 || dy.size <= 0 || sx.size <= 0 || sy.size <= 0)
            return;
        switch (m_mode) {
        case nsmColorKey:
            m_result = TransparentStretchDC(m_dest, dx.start, dy.start, dx.size, dy.size, m_source, sx.start,
                                            sy.start, sx.size, sy.size, m_key);
            break;
        case nsmAlpha:
            m_result = AlphaBlendDC(m_dest, dx.start, dy.start, dx.size, dy.size, m_source, sx.start, sy.start,
                                    sx.size, sy.size, MakeBlendFunction(255, AC_SRC_ALPHA));
            break;
        default:
            m_result = StretchBlt(m_dest, dx.start, dy.start, dx.size, dy.size, m_source, sx.start, sy.start,
                                  sx.size, sy.size);
        }
    }
    bool Result() const { return m_result; }

private:
    HDC m_dest;
    HDC m_source;
    int m_mode;
    TColor m_key;
    bool m_result = true;
};

bool StretchWhole(HDC dest, const TRect &dr, HDC source, const TRect &sr, TColor key, int mode)
{
    switch (mode) {
    case nsmColorKey:
        return TransparentStretchDC(dest, dr.Left, dr.Top, dr.Width(), dr.Height(), source, sr.Left, sr.Top,
                                    sr.Width(), sr.Height(), key);
    case nsmAlpha: {
        // Blend at the source's own size, so its pixels are not resampled before blending.
        TDIBSection under(sr.Width(), sr.Height());
        TDeviceContext underDC(&under);
        underDC.SetStretchMode(COLORONCOLOR);
        if (!StretchBlt(&underDC, 0, 0, sr.Width(), sr.Height(), dest, dr.Left, dr.Top, dr.Width(), dr.Height()))
            return false;
        if (!AlphaBlendDC(&underDC, 0, 0, sr.Width(), sr.Height(), source, sr.Left, sr.Top, sr.Width(), sr.Height(),
                          MakeBlendFunction(255, AC_SRC_ALPHA)))
            return false;
        return StretchBlt(dest, dr.Left, dr.Top, dr.Width(), dr.Height(), &underDC, 0, 0, sr.Width(), sr.Height());
    }
    default:
        return StretchBlt(dest, dr.Left, dr.Top, dr.Width(), dr.Height(), source, sr.Left, sr.Top, sr.Width(),
                          sr.Height());
    }
}

bool DrawCells(HDC dest, HDC source, int32_t destWidth, int32_t destHeight, int layout, int mode, TColor key,
               const TSliceMargins &dm, const TSliceMargins &sm, int32_t destCenterW, int32_t destCenterH,
               int32_t sourceCenterW, int32_t sourceCenterH)
{
    const int32_t w = std::max(destCenterW, 0), h = std::max(destCenterH, 0);
    // Destination columns and rows; the right and bottom ones sit against the far edge.
    const Span dLeft{0, dm.Left}, dCenterX{dm.Left, w}, dRight{destWidth - dm.Right, dm.Right};
    const Span dTop{0, dm.Top}, dCenterY{dm.Top, h}, dBottom{destHeight - dm.Bottom, dm.Bottom};
    const Span dWholeX{0, destWidth}, dWholeY{0, destHeight};
    const Span sLeft{0, sm.Left}, sCenterX{sm.Left, sourceCenterW}, sRight{sm.Left + sourceCenterW, sm.Right};
    const Span sTop{0, sm.Top}, sCenterY{sm.Top, sourceCenterH}, sBottom{sm.Top + sourceCenterH, sm.Bottom};

    CellPainter p(dest, source, mode, key);
    auto column = [&](const Span &dx, const Span &sx) {
        p.Draw(dx, dTop, sx, sTop);
        p.Draw(dx, dCenterY, sx, sCenterY);
        p.Draw(dx, dBottom, sx, sBottom);
    };
    auto row = [&](const Span &dy, const Span &sy) {
        p.Draw(dLeft, dy, sLeft, sy);
        p.Draw(dCenterX, dy, sCenterX, sy);
        p.Draw(dRight, dy, sRight, sy);
    };
    switch (layout) {
    case nslAll:
        column(dLeft, sLeft);
        column(dCenterX, sCenterX);
        column(dRight, sRight);
        break;
    case nslFrame:
        column(dLeft, sLeft);
        p.Draw(dCenterX, dTop, sCenterX, sTop);
        p.Draw(dCenterX, dBottom, sCenterX, sBottom);
        column(dRight, sRight);
        break;
    case nslCenter:
        p.Draw(dWholeX, dWholeY, sCenterX, sCenterY);
        break;
    case nslLeft:
        column(Span{0, dm.Left}, sLeft);
        break;
    case nslVertical:
        column(dWholeX, sCenterX);
        break;
    case nslRight:
        column(dRight, sRight);
        break;
    case nslTop:
        row(dTop, sTop);
        break;
    case nslHorizontal:
        row(dWholeY, sCenterY);
        break;
    case nslBottom:
        row(dBottom, sBottom);
        break;
    default:
        break;
    }
    return p.Result();
}

} // namespace

bool DrawNineSlice(HDC dest, const TRect &destRect, HDC source, const TRect &sourceRect, const TRect *clipRect,
                   int layout, TColor transparentColor, int mode, const TSliceMargins &destMargins,
                   const TSliceMargins &sourceMargins)
{
    if (!dest || !source)
        return false;
    dest->SetStretchMode(COLORONCOLOR);
    if (destRect.IsEmpty())
        return false;
    try {
        TSliceMargins sm = sourceMargins, dm = destMargins;
        if (layout == nslAll && sm.Left == 0 && sm.Right == 0 && sm.Top == 0 && sm.Bottom == 0)
            return StretchWhole(dest, destRect, source, sourceRect, transparentColor, mode);

        int32_t sourceCenterW = std::max(sourceRect.Width() - sm.Left - sm.Right, 0);
        int32_t sourceCenterH = std::max(sourceRect.Height() - sm.Top - sm.Bottom, 0);
        int32_t destCenterW = destRect.Width() - dm.Left - dm.Right;
        int32_t destCenterH = destRect.Height() - dm.Top - dm.Bottom;
        if (layout == nslAll || layout == nslFrame || layout == nslTop || layout == nslHorizontal || layout == nslBottom)
            FitMargins(destRect.Width(), destCenterW, sourceCenterW, sm.Left, sm.Right, dm.Left, dm.Right);
        if (layout == nslAll || layout == nslFrame || layout == nslLeft || layout == nslVertical || layout == nslRight)
            FitMargins(destRect.Height(), destCenterH, sourceCenterH, sm.Top, sm.Bottom, dm.Top, dm.Bottom);

        // Clip and origins are this call's own: both are put back afterwards.
        const bool hadClip = dest->HasClip();
        const TRect oldClip = dest->ClipRect();
        if (clipRect)
            dest->IntersectClipRect(*clipRect);
        const TPoint destOrigin = dest->WindowOrigin(), sourceOrigin = source->WindowOrigin();
        bool result;
        if (mode == nsmAlpha) {
            // Cells blend onto a copy of the destination, which then goes back in one piece.
            TDIBSection copy(destRect.Width(), destRect.Height());
            TDeviceContext copyDC(&copy);
            BitBlt(&copyDC, 0, 0, destRect.Width(), destRect.Height(), dest, destRect.Left, destRect.Top);
            source->SetWindowOrigin(sourceOrigin.X - sourceRect.Left, sourceOrigin.Y - sourceRect.Top);
            result = DrawCells(&copyDC, source, destRect.Width(), destRect.Height(), layout, mode, transparentColor, dm,
                               sm, destCenterW, destCenterH, sourceCenterW, sourceCenterH);
            source->SetWindowOrigin(sourceOrigin.X, sourceOrigin.Y);
            BitBlt(dest, destRect.Left, destRect.Top, destRect.Width(), destRect.Height(), &copyDC, 0, 0);
        } else {
            dest->SetWindowOrigin(destOrigin.X - destRect.Left, destOrigin.Y - destRect.Top);
            source->SetWindowOrigin(sourceOrigin.X - sourceRect.Left, sourceOrigin.Y - sourceRect.Top);
            result = DrawCells(dest, source, destRect.Width(), destRect.Height(), layout, mode, transparentColor, dm, sm,
                               destCenterW, destCenterH, sourceCenterW, sourceCenterH);
            source->SetWindowOrigin(sourceOrigin.X, sourceOrigin.Y);
            dest->SetWindowOrigin(destOrigin.X, destOrigin.Y);
        }
        if (hadClip)
            dest->SetClipRect(oldClip);
        else
            dest->ClearClip();
        return result;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool DrawNineSliceFromBitmap(HDC dest, const TRect &destRect, HBITMAP source, const TRect &sourceRect,
                             const TRect *clipRect, int layout, TColor transparentColor, int mode,
                             const TSliceMargins &destMargins, const TSliceMargins &sourceMargins)
{
    if (!source)
        return false;
    TDeviceContext memoryDC(source);
    return DrawNineSlice(dest, destRect, &memoryDC, sourceRect, clipRect, layout, transparentColor, mode,
                         destMargins, sourceMargins);
}
