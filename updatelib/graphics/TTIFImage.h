#pragma once
// A picture that saves as a TIFF file.

#include "graphics/TGPGraphic.h"

class TTIFImage : public TGPGraphic
{
public:
    TTIFImage();
    static TGraphic *Create() { return new TTIFImage; }
    const char *ClassName() const override { return "TTIFImage"; }

    void SaveToFile(const WideString &fileName) override;
    void SaveToStream(TStream &stream) override;
};
