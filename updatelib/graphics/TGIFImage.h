#pragma once
// A picture that saves as a GIF file, reduced to 255 colours when it is not a GIF already.

#include "graphics/TGPGraphic.h"

class TGIFImage : public TGPGraphic
{
public:
    TGIFImage();
    static TGraphic *Create() { return new TGIFImage; }
    const char *ClassName() const override { return "TGIFImage"; }

    void SaveToFile(const WideString &fileName) override;
    void SaveToStream(TStream &stream) override;
};
