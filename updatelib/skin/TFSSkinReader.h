#pragma once
// Where skins come from: the list of skins, the choice of one, its XML files and its pictures.

#include "framework/SysUtils.h"
#include "framework/TObject.h"
#include "skin/TSkinXmlNode.h"

class TGraphic;

// Told of every skin; returning false stops the walk.
typedef bool (*TSkinEnumProc)(void *userData, const AnsiString &name, const AnsiString &caption, int value,
                              void *target);

class TFSSkinReader : public TObject
{
public:
    TFSSkinReader();
    ~TFSSkinReader() override;

    // The number of calls that returned true.
    virtual int EnumSkins(void *target, int value, TSkinEnumProc callback, void *userData) = 0;
    // True when the skin's folder exists.
    virtual bool SetSkin(const AnsiString &name) = 0;
    // The document element of the skin file, or a null node; openedFile receives the path.
    virtual TSkinXmlNode OpenSkinXml(const AnsiString &name, AnsiString *openedFile = nullptr) = 0;
    // kind 1: a picture for drawing with bitmaps; other kinds: an editable picture. Null on
    // failure; the caller owns the result.
    virtual TGraphic *LoadSkinImage(const AnsiString &name, const AnsiString &type, int kind,
                                    const AnsiString &folder) = 0;
};
