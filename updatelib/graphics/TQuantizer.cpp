/*
 * Quantize drives the conversion and leaves counting, palette and look-up to the subclass. It
 * works on a 32-bit copy of the frame, and the palette is filled before MapPixels, whose look-ups
 * depend on it. The ditherer reaches PaletteIndexOf through a look-up object that points back to
 * this quantizer.
 */
#include "graphics/TQuantizer.h"

#include "graphics/TGPImage.h"
#include "graphics/TOctreeColorLookup.h"
#include "graphics/TStuckiDitherer.h"

#include <memory>

TQuantizer::TQuantizer(bool singlePass) : m_singlePass(singlePass) {}

TQuantizer::~TQuantizer() = default;

void TQuantizer::CountPixel(uint32_t) {}

void TQuantizer::ScanPixels(const QImage &source)
{
    for (int y = 0; y < source.height(); ++y) {
        // The cast holds only for images with 32 bits per pixel.
        const QRgb *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x)
            CountPixel(row[x]);
    }
}

void TQuantizer::MapPixels(QImage &source, QImage &dest)
{
    const int width = source.width();
    TOctreeColorLookup lookup(this);
    TStuckiDitherer ditherer(width, &lookup);
    uint32_t color = 0;
    dest.scanLine(0)[0] = uchar(PaletteIndexOf(reinterpret_cast<const QRgb *>(source.constScanLine(0))[0], color));
    for (int y = 0; y < source.height(); ++y) {
        QRgb *in = reinterpret_cast<QRgb *>(source.scanLine(y));
        uchar *out = dest.scanLine(y);
        for (int n = 0; n < width; ++n) {
            // The loop variable just counts pixels; the ditherer names the column, since a row may
            // be walked right to left. It is read once, before DitherPixel, so that the index and
            // the colour land at the same place.
            const int x = ditherer.Column();
            out[x] = uchar(ditherer.DitherPixel(in[x], color));
            in[x] = color;
        }
        ditherer.StartNextRow();
    }
}

TGPImage *TQuantizer::Quantize(TGPImage &image)
{
    QImage source = image.FrameARGB();
    if (source.isNull())
        throw EGPException(OutOfMemory);
    QImage dest(source.size(), QImage::Format_Indexed8);
    if (dest.isNull())
        throw EGPException(OutOfMemory);
    if (!m_singlePass)
        ScanPixels(source);
    // All 256 entries exist from the start, so every byte value is a valid index; those
    // FillPalette leaves alone stay opaque black.
    std::vector<uint32_t> palette(256, 0xFF000000u);
    FillPalette(palette);
    dest.setColorTable(QVector<QRgb>(palette.begin(), palette.end()));
    MapPixels(source, dest);
    return new TGPImage(dest, TGPPixelFormat::Indexed8);
}
