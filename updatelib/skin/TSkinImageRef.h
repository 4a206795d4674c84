#pragma once
// A picture that a skin file names (Graphic element: Name and Type). It is loaded on first use:
// a bitmap comes from the engine's shared pictures, or is loaded and added there, and then
// belongs to that list, not to the reference.

#include "framework/SysUtils.h"

class TFSSkinEngine;
class TGraphic;
class TObject;
class TSkinXmlNode;

class TSkinImageRef
{
public:
    // Kinds of LoadSkinImage.
    enum Kind { kPicture = 0, kBitmap = 1 };

    TSkinImageRef(TFSSkinEngine *engine, TObject *owner);
    ~TSkinImageRef();
    TSkinImageRef(const TSkinImageRef &) = delete;
    TSkinImageRef &operator=(const TSkinImageRef &) = delete;

    // Attributes Name and Type; relative names are looked for in the folder.
    void Read(const TSkinXmlNode &node, const AnsiString &folder);
    // The name, type and folder; what the source has loaded stays with it.
    void Assign(const TSkinImageRef &source);
    bool IsSet() const { return !Name.empty(); }

    // The picture for drawing with bitmaps (a framework bitmap, or a picture of several frame
    // dimensions), or null when it does not load.
    TGraphic *Bitmap();
    // The picture loaded as an editable picture of its own, or null.
    TGraphic *Picture();
    // Forgets what was loaded; frees it unless it is shared.
    void Release();

    TFSSkinEngine *Engine;
    TObject *Owner;
    AnsiString Name;
    AnsiString Type;
    AnsiString Folder;
    bool Shared = false;

private:
    TGraphic *m_bitmap = nullptr;
    TGraphic *m_picture = nullptr;
    bool m_bitmapTried = false;
    bool m_pictureTried = false;
};
