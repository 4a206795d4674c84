#pragma once
// The table of picture formats: which picture kind opens files of which extension. Pictures
// register their kinds at load and remove them at unload; LoadPictureFile picks the kind by
// the file's extension.

#include "framework/SysUtils.h"
#include "graphics/TGraphic.h"

#include <vector>

struct TFileFormat
{
    AnsiString Extension;   // lower case, no dot
    AnsiString Description;
    TGraphicClass GraphicClass;
};

class TFileFormatsList
{
public:
    void Add(const AnsiString &extension, const AnsiString &description, TGraphicClass graphicClass);
    // Removes every extension of the kind.
    void Remove(TGraphicClass graphicClass);
    // The kind for an extension (with or without the dot, any case), or null.
    TGraphicClass FindExt(const AnsiString &extension) const;
    const std::vector<TFileFormat> &Formats() const { return m_formats; }

private:
    std::vector<TFileFormat> m_formats;
};

// The library's table; null outside load and unload.
TFileFormatsList *FileFormats();
void RegisterFileFormat(const AnsiString &extension, const AnsiString &description, TGraphicClass graphicClass);
void UnregisterGraphicClass(TGraphicClass graphicClass);
// A new picture of the kind registered for the file's extension, loaded from the file; raises
// EInvalidGraphic for an unknown extension. The caller owns the result.
TGraphic *LoadPictureFile(const WideString &fileName);
