#pragma once
// A picture that saves as a JPEG file; quality 90 unless changed.

#include "graphics/TGPGraphic.h"

class TJPEGImage : public TGPGraphic
{
public:
    TJPEGImage();
    static TGraphic *Create() { return new TJPEGImage; }
    const char *ClassName() const override { return "TJPEGImage"; }

    void SaveToFile(const WideString &fileName) override;
    void SaveToStream(TStream &stream) override;
};
