#pragma once
// Turns a true-colour picture into an 8-bit indexed one: a first pass counts every pixel
// (unless the quantizer needs none), the palette is filled, and a second pass maps the pixels
// onto it with Stucki error diffusion.

#include "framework/TObject.h"

#include <QImage>

#include <cstdint>
#include <vector>

class TGPImage;

class TQuantizer : public TObject
{
public:
    explicit TQuantizer(bool singlePass);
    ~TQuantizer() override;

    // The image's active frame as a new 8-bit indexed image owned by the caller.
    TGPImage *Quantize(TGPImage &image);

    virtual void CountPixel(uint32_t pixel);
    // CountPixel for every pixel, row by row, left to right.
    virtual void ScanPixels(const QImage &source);
    // Writes the palette index of every pixel into dest; source (32-bit ARGB, a scratch copy)
    // gets the chosen colours, as the error diffusion walks it.
    virtual void MapPixels(QImage &source, QImage &dest);
    // The palette index for a pixel, and that entry's colour.
    virtual int PaletteIndexOf(uint32_t pixel, uint32_t &color) = 0;
    // Fills entries of a 256-entry palette.
    virtual void FillPalette(std::vector<uint32_t> &palette) = 0;

    bool SinglePass() const { return m_singlePass; }

private:
    bool m_singlePass;
};
