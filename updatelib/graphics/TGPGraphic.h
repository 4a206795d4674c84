#pragma once
// A picture that loads, draws and saves through the picture layer (TGPImage): JPEG, PNG, GIF,
// TIFF, BMP and icons, all frames of an animated GIF (stepped by the animator thread when
// Animate is on). Assigned pictures share one TGPImageData.

#include "graphics/TGPImage.h"
#include "graphics/TGraphic.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

class TGPImageAnimator;
class TGPImageData;

// The pixel-format codes of the picture.
enum : uint8_t {
    gpf1bit = 1, gpf4bit = 2, gpf8bit = 3, gpf15bit = 4, gpf16bit = 5, gpf24bit = 6, gpf32bit = 7, gpfOther = 8,
};
uint8_t PixelFormatCodeOf(TGPPixelFormat format);
// The format a blank bitmap of the code gets; Undefined for codes outside 1..8.
TGPPixelFormat PixelFormatOfCode(uint8_t code);

// Interpolation mode that samples the nearest pixel; every other mode smooths.
constexpr int32_t InterpolationModeNearestNeighbor = 5;

class TGPGraphic : public TGraphic
{
public:
    TGPGraphic();
    ~TGPGraphic() override;

    static TGraphic *Create() { return new TGPGraphic; }
    const char *ClassName() const override { return "TGPGraphic"; }

    void LoadFromFile(const WideString &fileName) override;
    void LoadFromStream(TStream &stream) override;
    void SaveToFile(const WideString &fileName) override;
    void SaveToStream(TStream &stream) override;
    // The picture as SaveToStream would write it.
    QByteArray SaveToBytes();

    void Draw(TCanvas &canvas, const TRect &rect) override;
    bool Equals(TGraphic *other) override;
    void Assign(TGraphic *source) override;

    int32_t Width() const override;
    int32_t Height() const override;
    // Raise EInvalidGraphicOperation on a loaded picture that is not editable.
    void SetWidth(int32_t value) override;
    void SetHeight(int32_t value) override;
    void SetSize(int32_t width, int32_t height) override;
    bool Empty() const override;

    TGPImage *Image() const;
    TGPImageData *Data() const { return m_data; }
    TGPImageAnimator *Animator() const;

    uint8_t PixelFormatCode() const { return m_pixelFormat; }
    void SetPixelFormatCode(uint8_t value) { m_pixelFormat = value; }
    bool Editable() const { return m_editable; }
    void SetEditable(bool value);
    TGPImageFormat Format() const { return m_format; }
    void SetFormat(TGPImageFormat value) { m_format = value; }
    bool Animate() const { return m_animate; }
    void SetAnimate(bool value);
    uint8_t Quality() const { return m_quality; }
    void SetQuality(uint8_t value) { m_quality = value; }
    uint8_t Transformation() const { return m_transformation; }
    void SetTransformation(uint8_t value) { m_transformation = value; }
    int32_t InterpolationMode() const { return m_interpolationMode; }
    void SetInterpolationMode(int32_t value) { m_interpolationMode = value; }
    int32_t SmoothingMode() const { return m_smoothingMode; }
    void SetSmoothingMode(int32_t value) { m_smoothingMode = value; }
    bool UseStreamLoading() const { return m_useStreamLoading; }
    void SetUseStreamLoading(bool value) { m_useStreamLoading = value; }

    // Told on the main thread of every frame change; without it OnChange is told.
    std::function<void(TGPGraphic *sender)> OnFrameChanged;

protected:
    void AssignTo(TGraphic *dest) override;

    // The savers: to the named file when one is given, else to the stream.
    void SaveJPEG(TStream *stream, const WideString *fileName);
    void SavePNG(TStream *stream, const WideString *fileName);
    void SaveGIF(TStream *stream, const WideString *fileName);
    void SaveTIFF(TStream *stream, const WideString *fileName);
    // By the picture's format (or the image's own when that is undefined).
    void SaveByFormat(TStream *stream, const WideString *fileName);

private:
    static void FrameChangedThunk(void *data, TGPImageAnimator *animator);
    void FrameChanged(TGPImageAnimator *animator);
    void NewData();
    void SetData(TGPImageData *data);
    void LoadImage(TGPImage *image);
    void SetDimensions();
    void UpdateAnimation();
    void StopOwnAnimation();
    void NewBlankImage();
    void Write(const QByteArray &bytes, TStream *stream, const WideString *fileName);

    TGPImageData *m_data = nullptr;
    uint8_t m_pixelFormat = gpf32bit;
    bool m_editable = false;
    TGPImageFormat m_format = TGPImageFormat::Undefined;
    bool m_animate = false;
    uint8_t m_quality = 0;
    uint8_t m_transformation = 0;
    int32_t m_interpolationMode = 0;
    bool m_useStreamLoading = false;
    int32_t m_smoothingMode = 0;
};
