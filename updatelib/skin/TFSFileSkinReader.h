#pragma once
// Skins as folders under "Skin" in the program's folder; a skin name with a "\" (or "/") is a
// folder of its own. Skin files are XML files of the skin's folder. Folders are kept in the
// library's "\" form.

#include "skin/TFSSkinReader.h"

class TFSSkinEngine;

class TFSFileSkinReader : public TFSSkinReader
{
public:
    explicit TFSFileSkinReader(TFSSkinEngine *engine);
    ~TFSFileSkinReader() override;

    int EnumSkins(void *target, int value, TSkinEnumProc callback, void *userData) override;
    // A new folder becomes current and the engine reloads, whether the folder exists or not.
    bool SetSkin(const AnsiString &name) override;
    // A name without a folder is looked for in the skin's folder; a name without an extension
    // gets ".xml", and when that does not open the plain name is tried.
    TSkinXmlNode OpenSkinXml(const AnsiString &name, AnsiString *openedFile = nullptr) override;
    TGraphic *LoadSkinImage(const AnsiString &name, const AnsiString &type, int kind,
                            const AnsiString &folder) override;

    // The folder of the skins, "Skin" in the program's folder.
    AnsiString RootFolder() const;

    TFSSkinEngine *Engine;
    AnsiString RootName = "Skin";
    AnsiString SkinName;
    AnsiString SkinFolder;
    AnsiString Extension = "xml";
};
