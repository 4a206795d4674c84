/*
 * Draws into a selected bitmap in software. Callers pass logical coordinates; the window origin is
 * subtracted to get bitmap positions, and writes then pass the bounds and clip test in Writable.
 * The block transfers read source rows directly and write through SetPixel, so the destination's
 * origin and clip apply to each pixel.
 */
#include "graphics/TDeviceContext.h"

#include "graphics/TDIBSection.h"

// Ownership does not move: the previous bitmap is returned and not freed.
HBITMAP TDeviceContext::SelectObject(HBITMAP bitmap)
{
    HBITMAP old = m_bitmap;
    m_bitmap = bitmap;
    return old;
}

TPoint TDeviceContext::SetWindowOrigin(int32_t x, int32_t y)
{
    const TPoint old = m_origin;
    m_origin = TPoint{x, y};
    return old;
}

void TDeviceContext::SetClipRect(const TRect &deviceRect)
{
    m_clip = deviceRect;
    m_hasClip = true;
}

// With the origin at X = 10, a logical left of 15 becomes device 5. An empty result is still set
// as the clip, which blocks all writes.
void TDeviceContext::IntersectClipRect(const TRect &logicalRect)
{
    TRect device{logicalRect.Left - m_origin.X, logicalRect.Top - m_origin.Y,
                 logicalRect.Right - m_origin.X, logicalRect.Bottom - m_origin.Y};
    if (m_hasClip)
        device = IntersectRect(m_clip, device);
    else if (device.IsEmpty())
        device = TRect{};
    SetClipRect(device);
}

int TDeviceContext::SetStretchMode(int mode)
{
    const int old = m_stretchMode;
    m_stretchMode = mode;
    return old;
}

// Reads ignore the clip and give 0 outside the bitmap.
uint32_t TDeviceContext::Pixel(int32_t x, int32_t y) const
{
    return m_bitmap ? m_bitmap->Pixel(x - m_origin.X, y - m_origin.Y) : 0;
}

bool TDeviceContext::Writable(int32_t deviceX, int32_t deviceY) const
{
    if (!m_bitmap || deviceX < 0 || deviceY < 0 || deviceX >= m_bitmap->Width() || deviceY >= m_bitmap->Height())
        return false;
    // Right and bottom are exclusive.
    return !m_hasClip || (deviceX >= m_clip.Left && deviceX < m_clip.Right && deviceY >= m_clip.Top &&
                          deviceY < m_clip.Bottom);
}

void TDeviceContext::SetPixel(int32_t x, int32_t y, uint32_t pixel)
{
    const int32_t dx = x - m_origin.X, dy = y - m_origin.Y;
    if (Writable(dx, dy))
        m_bitmap->SetPixel(dx, dy, pixel);
}

bool StretchBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source,
                int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, uint32_t rop)
{
    if (!dest || !source || !dest->Bitmap() || !source->Bitmap())
        return false;
    // Negative sizes are refused, not mirrored; zero sizes succeed without drawing.
    if (width < 0 || height < 0 || sourceWidth < 0 || sourceHeight < 0)
        return false;
    if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0)
        return true;
    const TDIBSection *src = source->Bitmap();
    const TPoint so = source->WindowOrigin();
    for (int32_t j = 0; j < height; ++j) {
        // Samples at the centre of each destination pixel: shrinking 4 rows to 2 reads rows 1 and
        // 3. The 64-bit products keep large sizes from overflowing.
        const int32_t sy = sourceY + int32_t((2 * int64_t(j) + 1) * sourceHeight / (2 * int64_t(height))) - so.Y;
        if (sy < 0 || sy >= src->Height())
            continue;
        const uint32_t *row = src->ScanLine(sy);
        for (int32_t i = 0; i < width; ++i) {
            const int32_t sx = sourceX + int32_t((2 * int64_t(i) + 1) * sourceWidth / (2 * int64_t(width))) - so.X;
            // Destination pixels whose source lies outside the bitmap keep their value.
            if (sx < 0 || sx >= src->Width())
                continue;
            const uint32_t s = row[sx];
            // Operations other than SRCAND and SRCPAINT copy the pixel.
            uint32_t value = s;
            if (rop == SRCAND)
                value = dest->Pixel(x + i, y + j) & s;
            else if (rop == SRCPAINT)
                value = dest->Pixel(x + i, y + j) | s;
            dest->SetPixel(x + i, y + j, value);
        }
    }
    return true;
}

bool BitBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t sourceX,
            int32_t sourceY, uint32_t rop)
{
    // With equal sizes the centre sampling gives back i itself, so pixels map one to one.
    return StretchBlt(dest, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

// The caller owns the result. It has 32 bits and so keeps alpha, but as it is no DIB, TBitmap
// reports it as pfDevice.
HBITMAP CreateCompatibleBitmap(int32_t width, int32_t height)
{
    return new TDIBSection(width, height, 32, false, false);
}
