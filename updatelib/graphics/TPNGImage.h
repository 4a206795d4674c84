#pragma once
// A picture that saves as a PNG file.

#include "graphics/TGPGraphic.h"

class TPNGImage : public TGPGraphic
{
public:
    TPNGImage();
    static TGraphic *Create() { return new TPNGImage; }
    const char *ClassName() const override { return "TPNGImage"; }

    void SaveToFile(const WideString &fileName) override;
    void SaveToStream(TStream &stream) override;
};
