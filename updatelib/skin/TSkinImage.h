#pragma once
// One picture of the engine's shared list, under the name skin files give it.

#include "framework/SysUtils.h"
#include "framework/TObject.h"

class TFSSkinEngine;
class TGraphic;

class TSkinImage : public TObject
{
public:
    // Takes over the bitmap.
    TSkinImage(TFSSkinEngine *engine, const AnsiString &name, TGraphic *bitmap);
    ~TSkinImage() override;

    TFSSkinEngine *Engine;
    AnsiString Name;
    TGraphic *Bitmap;
};
