#pragma once
// The framework bitmap: one bitmap handle it owns, a pixel format, a canvas drawing into it and
// an optional transparent colour. Pixels are kept at full colour whatever the format; the
// format decides whether they carry alpha (only 32 bits do) and what CopyBitmapRect accepts.

#include "graphics/TCanvas.h"
#include "graphics/TDeviceContext.h"
#include "graphics/TGraphic.h"

#include <memory>

class QImage;

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

class TBitmap : public TGraphic
{
public:
    TBitmap();
    ~TBitmap() override;

    static TGraphic *Create() { return new TBitmap; }
    const char *ClassName() const override { return "TBitmap"; }

    HBITMAP Handle() const { return m_handle.get(); }
    // Takes over a bitmap handle (or none); the old one is freed.
    void SetHandle(HBITMAP handle);
    TCanvas *Canvas() { return &m_canvas; }

    TPixelFormat PixelFormat() const;
    // Converts the pixels; below 32 bits the alpha is dropped, going up to 32 it stays 0.
    void SetPixelFormat(TPixelFormat value);

    TColor TransparentColor() const { return m_transparentColor; }
    void SetTransparentColor(TColor value);

    uint32_t *ScanLine(int32_t y);

    void LoadFromStream(TStream &stream) override;
    void SaveToStream(TStream &stream) override;
    // Stretches the bitmap onto the rectangle; with Transparent, leaving its transparent colour out.
    void Draw(TCanvas &canvas, const TRect &rect) override;
    void Assign(TGraphic *source) override;

    int32_t Width() const override;
    int32_t Height() const override;
    void SetWidth(int32_t value) override;
    void SetHeight(int32_t value) override;
    void SetSize(int32_t width, int32_t height) override;
    bool Empty() const override;

    // The pixels as a Qt image (ARGB for 32 bits, RGB otherwise), and back at a given format.
    QImage ToImage() const;
    void LoadFromImage(const QImage &image, TPixelFormat format);

private:
    void Resize(int32_t width, int32_t height, TPixelFormat format);

    std::unique_ptr<TDIBSection> m_handle;
    TDeviceContext m_dc;
    TCanvas m_canvas;
    TColor m_transparentColor = clDefault;
};

int BitsPerPixelOf(TPixelFormat format);
