/*
 * Keeps one owned pixel store selected into a private device context, so that the canvas, scan
 * lines and drawing work on the same pixels. Changes of size, format or content build a new store,
 * fill it and pass it to SetHandle, which frees the old one, reselects and reports the change.
 * Loading reads plain 32-bit files directly to keep their alpha and leaves other files to Qt.
 * Saving writes 16 bits and up by hand and lower depths through Qt.
 */
#include "graphics/TBitmap.h"

#include "framework/TStream.h"
#include "graphics/ColorBlend.h"
#include "graphics/EInvalidGraphic.h"
#include "graphics/EInvalidGraphicOperation.h"
#include "graphics/TDIBSection.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Starts at the last byte, the most significant: 36 00 gives 0x0036 = 54. It does not check
// bounds, so the caller must know that the bytes exist.
uint32_t ReadLE(const QByteArray &bytes, int offset, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | uint8_t(bytes[offset + i]);
    return value;
}

void AppendLE(QByteArray &bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// An uncompressed 32-bit file, bottom-up or top-down; null when the header does not fit the
// data.
TDIBSection *ReadPlain32(const QByteArray &bytes)
{
    // These fixed header positions lie within the 54 bytes that LoadFromStream has already
    // required.
    const uint32_t offset = ReadLE(bytes, 10, 4);
    const uint32_t headerSize = ReadLE(bytes, 14, 4);
    const int32_t width = int32_t(ReadLE(bytes, 18, 4));
    const int32_t height = int32_t(ReadLE(bytes, 22, 4));
    // INT32_MIN has no positive counterpart in 32 bits, so it cannot become a row count.
    if (headerSize < 40 || width <= 0 || height == 0 || height == INT32_MIN)
        return nullptr;
    const int64_t rows = height < 0 ? -int64_t(height) : height;
    if (int64_t(offset) + int64_t(width) * rows * 4 > bytes.size())
        return nullptr;
    auto *bits = new TDIBSection(width, int32_t(rows));
    for (int64_t r = 0; r < rows; ++r) {
        // Stored rows run bottom-up unless the height is negative.
        const int32_t y = int32_t(height > 0 ? rows - 1 - r : r);
        const char *in = bytes.constData() + offset + r * width * 4;
        uint32_t *out = bits->ScanLine(y);
        for (int32_t x = 0; x < width; ++x)
            out[x] = uint32_t(uint8_t(in[4 * x])) | uint32_t(uint8_t(in[4 * x + 1])) << 8 |
                     uint32_t(uint8_t(in[4 * x + 2])) << 16 | uint32_t(uint8_t(in[4 * x + 3])) << 24;
    }
    return bits;
}

// An uncompressed bottom-up file of 24 or 32 bits; 32 bits keep the alpha in the fourth byte.
QByteArray WritePlain(const TDIBSection &bits, int bpp)
{
    const int32_t w = bits.Width(), h = bits.Height();
    // File rows are padded to a multiple of four bytes: 3 pixels of 24 bits take 9 bytes and
    // become 12.
    const int rowBytes = ((w * bpp / 8) + 3) & ~3;
    const uint32_t imageSize = uint32_t(rowBytes) * uint32_t(h);
    QByteArray out;
    out.append("BM");
    // The pixels follow a 14-byte file header and a 40-byte info header, hence 54.
    AppendLE(out, 54 + imageSize, 4);
    AppendLE(out, 0, 4);
    AppendLE(out, 54, 4);
    AppendLE(out, 40, 4);
    AppendLE(out, uint32_t(w), 4);
    AppendLE(out, uint32_t(h), 4);
    AppendLE(out, 1, 2);
    AppendLE(out, uint32_t(bpp), 2);
    AppendLE(out, 0, 4); // uncompressed
    AppendLE(out, imageSize, 4);
    AppendLE(out, 3780, 4); // 96 dots per inch
    AppendLE(out, 3780, 4);
    AppendLE(out, 0, 4);
    AppendLE(out, 0, 4);
    // The positive height in the header means bottom-up rows, so the last row is written first.
    for (int32_t y = h - 1; y >= 0; --y) {
        const uint32_t *row = bits.ScanLine(y);
        const int start = out.size();
        // At 24 bits the three low bytes are written, blue, green and red, and the alpha is left
        // out.
        for (int32_t x = 0; x < w; ++x)
            AppendLE(out, row[x], bpp / 8);
        while (out.size() - start < rowBytes)
            out.append('\0');
    }
    return out;
}

} // namespace

// pf15bit shares 16 bits with pf16bit, so a bitmap made with it reports pf16bit afterwards.
// pfDevice and pfCustom fall to 32.
int BitsPerPixelOf(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    default: return 32;
    }
}

TBitmap::TBitmap() : m_canvas(&m_dc) {}

TBitmap::~TBitmap()
{
    // The context borrows the bitmap, so it lets go before the member destructors free it.
    m_dc.SelectObject(nullptr);
}

void TBitmap::SetHandle(HBITMAP handle)
{
    // Resetting the owner to the pointer it already holds would free the bitmap still in use.
    if (handle == m_handle.get())
        return;
    m_handle.reset(handle);
    // Until this runs the context still points to the freed bitmap, so nothing may draw between
    // the two steps.
    m_dc.SelectObject(handle);
    Changed();
}

TPixelFormat TBitmap::PixelFormat() const
{
    if (!m_handle)
        return pfDevice;
    if (!m_handle->IsDIB())
        return pfDevice;
    switch (m_handle->BitsPerPixel()) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16: return pf16bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    default: return pfCustom;
    }
}

void TBitmap::SetPixelFormat(TPixelFormat value)
{
    // Without a bitmap the call goes on and creates a 0 × 0 one, which remembers the format for a
    // later SetSize.
    if (value == pfCustom || (m_handle && value == PixelFormat()))
        return;
    Resize(Width(), Height(), value);
}

// Copies the overlapping top-left part into a new bitmap; added area stays 0. The old bitmap must
// live until the copy is done, since SetHandle frees it.
void TBitmap::Resize(int32_t width, int32_t height, TPixelFormat format)
{
    TDIBSection *fresh = format == pfDevice ? CreateCompatibleBitmap(width, height)
                                            : new TDIBSection(width, height, BitsPerPixelOf(format));
    if (m_handle) {
        const int32_t w = std::min(width, m_handle->Width()), h = std::min(height, m_handle->Height());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                fresh->SetPixel(x, y, m_handle->ScanLine(y)[x]);
        fresh->Palette() = m_handle->Palette();
    }
    SetHandle(fresh);
}

void TBitmap::SetTransparentColor(TColor value)
{
    if (value != m_transparentColor) {
        m_transparentColor = value;
        Changed();
    }
}

// The pointer is good for Width() pixels and until the bitmap is replaced, for example by a
// resize. Writing through it does not call Changed and bypasses the alpha clearing of SetPixel.
uint32_t *TBitmap::ScanLine(int32_t y)
{
    if (!m_handle || y < 0 || y >= m_handle->Height())
        throw EInvalidGraphicOperation("Scan line index out of range");
    return m_handle->ScanLine(y);
}

int32_t TBitmap::Width() const
{
    return m_handle ? m_handle->Width() : 0;
}

int32_t TBitmap::Height() const
{
    return m_handle ? m_handle->Height() : 0;
}

// On a bitmap without a handle, SetWidth(10) creates a 10 × 0 bitmap that still counts as empty
// until a height is set.
void TBitmap::SetWidth(int32_t value)
{
    SetSize(value, Height());
}

void TBitmap::SetHeight(int32_t value)
{
    SetSize(Width(), value);
}

void TBitmap::SetSize(int32_t width, int32_t height)
{
    // The handle is tested too, so that asking for 0 × 0 without a bitmap still creates one.
    if (width == Width() && height == Height() && m_handle)
        return;
    Resize(width, height, m_handle ? PixelFormat() : pf24bit);
}

bool TBitmap::Empty() const
{
    return !m_handle || m_handle->Width() == 0 || m_handle->Height() == 0;
}

QImage TBitmap::ToImage() const
{
    if (Empty())
        return QImage();
    const bool alpha = m_handle->HasAlpha();
    QImage image(m_handle->Width(), m_handle->Height(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int32_t y = 0; y < m_handle->Height(); ++y) {
        const uint32_t *row = m_handle->ScanLine(y);
        QRgb *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Pixels below 32 bits are stored with alpha 0, while Qt's RGB32 format expects 0xFF
        // there.
        for (int32_t x = 0; x < m_handle->Width(); ++x)
            out[x] = alpha ? row[x] : (row[x] | 0xFF000000u);
    }
    return image;
}

void TBitmap::LoadFromImage(const QImage &image, TPixelFormat format)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    auto *fresh = new TDIBSection(argb.width(), argb.height(), BitsPerPixelOf(format));
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            fresh->SetPixel(x, y, in[x]);
    }
    // The colour table comes from the image passed in, because the ARGB conversion no longer has
    // one.
    for (QRgb c : image.colorTable())
        fresh->Palette().push_back(c);
    SetHandle(fresh);
}

// Reads the stream to its end, not just to the end of the picture. The new pixels are installed
// last, so a rejected file leaves the current bitmap as it was.
void TBitmap::LoadFromStream(TStream &stream)
{
    QByteArray bytes;
    char buffer[65536];
    for (int32_t n; (n = stream.Read(buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    // 54 bytes cover both headers, which makes the fixed-position reads below valid.
    if (bytes.size() < 54 || !bytes.startsWith("BM"))
        throw EInvalidGraphic("Bitmap image is not valid");
    // The depth the file stores, which a decoded image no longer tells.
    const int bitCount = int(ReadLE(bytes, 28, 2));
    if (bitCount == 32 && ReadLE(bytes, 30, 4) == 0) {
        // A plain 32-bit file: its fourth byte is the pixel's alpha, which Qt's reader drops.
        if (TDIBSection *bits = ReadPlain32(bytes)) {
            SetHandle(bits);
            return;
        }
        throw EInvalidGraphic("Bitmap image is not valid");
    }
    QImage image;
    if (!image.loadFromData(bytes, "BMP"))
        throw EInvalidGraphic("Bitmap image is not valid");
    // 24-bit files and depths not listed here keep this default.
    TPixelFormat format = pf24bit;
    switch (bitCount) {
    case 1: format = pf1bit; break;
    case 4: format = pf4bit; break;
    case 8: format = pf8bit; break;
    case 16: format = pf16bit; break;
    case 32: format = pf32bit; break;
    default: break;
    }
    LoadFromImage(image, format);
}

// An empty bitmap writes nothing at all. A 16-bit bitmap is written with 24 bits, so it loads
// again as pf24bit.
void TBitmap::SaveToStream(TStream &stream)
{
    if (Empty())
        return;
    const int bpp = m_handle->BitsPerPixel();
    QByteArray bytes;
    if (bpp >= 16) {
        bytes = WritePlain(*m_handle, bpp == 32 ? 32 : 24);
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const QImage image = ToImage().convertToFormat(bpp == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
        image.save(&buffer, "BMP");
    }
    if (!bytes.isEmpty())
        stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TBitmap::Draw(TCanvas &canvas, const TRect &rect)
{
    if (Empty() || rect.IsEmpty() || !canvas.Handle())
        return;
    // clNone and clDefault name no colour to leave out, so the bitmap is then drawn whole.
    if (Transparent() && m_transparentColor != clNone && m_transparentColor != clDefault)
        TransparentStretchDC(canvas.Handle(), rect.Left, rect.Top, rect.Width(), rect.Height(), &m_dc, 0, 0,
                             Width(), Height(), m_transparentColor);
    else
        StretchBlt(canvas.Handle(), rect.Left, rect.Top, rect.Width(), rect.Height(), &m_dc, 0, 0, Width(), Height());
}

// Another bitmap is copied with its pixels and palette, so later changes to one do not reach the
// other. An empty source drops the current bitmap. Other graphics, and null, go to the base class.
void TBitmap::Assign(TGraphic *source)
{
    if (auto *other = dynamic_cast<TBitmap *>(source)) {
        if (other == this)
            return;
        if (other->Empty()) {
            SetHandle(nullptr);
        } else {
            auto *copy = new TDIBSection(*other->m_handle);
            SetHandle(copy);
        }
        m_transparentColor = other->m_transparentColor;
        SetTransparent(other->Transparent());
        return;
    }
    TGraphic::Assign(source);
}
