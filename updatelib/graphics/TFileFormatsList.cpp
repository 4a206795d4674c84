/*
 * Keeps one process-wide list of picture formats and opens files through it. The unit's start
 * routine creates the list and its end routine deletes it; registering or unregistering while
 * there is no list does nothing. Extensions are normalized both when stored and when looked up.
 * LoadPictureFile looks up the file's extension, makes an empty picture through the class found
 * and lets that picture read the file.
 */
#include "graphics/TFileFormatsList.h"

#include "StavixUnits.h"
#include "graphics/EInvalidGraphic.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace {
TFileFormatsList *g_formats = nullptr;

void InitGraphicFormats()
{
    if (!g_formats)
        g_formats = new TFileFormatsList;
}

void DoneGraphicFormats()
{
    delete g_formats;
    g_formats = nullptr;
}

AnsiString Normalized(AnsiString extension)
{
    if (!extension.empty() && extension[0] == '.')
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}
}

STAVIX_UNIT(GraphicFormats, 700, &InitGraphicFormats, &DoneGraphicFormats);

void TFileFormatsList::Add(const AnsiString &extension, const AnsiString &description, TGraphicClass graphicClass)
{
    m_formats.push_back(TFileFormat{Normalized(extension), description, graphicClass});
}

void TFileFormatsList::Remove(TGraphicClass graphicClass)
{
    m_formats.erase(std::remove_if(m_formats.begin(), m_formats.end(),
                                   [&](const TFileFormat &f) { return f.GraphicClass == graphicClass; }),
                    m_formats.end());
}

TGraphicClass TFileFormatsList::FindExt(const AnsiString &extension) const
{
    const AnsiString ext = Normalized(extension);
    // Entries are searched in the order they were added, so for an extension registered twice the
    // earlier one wins until its class is removed.
    for (const TFileFormat &f : m_formats)
        if (f.Extension == ext)
            return f.GraphicClass;
    return nullptr;
}

TFileFormatsList *FileFormats()
{
    return g_formats;
}

void RegisterFileFormat(const AnsiString &extension, const AnsiString &description, TGraphicClass graphicClass)
{
    if (g_formats)
        g_formats->Add(extension, description, graphicClass);
}

void UnregisterGraphicClass(TGraphicClass graphicClass)
{
    if (g_formats)
        g_formats->Remove(graphicClass);
}

TGraphic *LoadPictureFile(const WideString &fileName)
{
    const AnsiString name = WideToAnsi(fileName);
    const size_t slash = name.find_last_of("\\/");
    const size_t dot = name.find_last_of('.');
    // A dot before the last separator belongs to a folder: "a.b/pic" has no extension, while
    // "a.b/pic.PNG" gives "PNG".
    const AnsiString ext = (dot == AnsiString::npos || (slash != AnsiString::npos && dot < slash)) ? "" : name.substr(dot + 1);
    TGraphicClass kind = g_formats ? g_formats->FindExt(ext) : nullptr;
    if (!kind)
        throw EInvalidGraphic(StrFormat("Unknown picture file extension (.%s)", ext.c_str()));
    // Holds the new picture so that it is freed if LoadFromFile throws.
    std::unique_ptr<TGraphic> picture(kind());
    picture->LoadFromFile(fileName);
    return picture.release();
}
