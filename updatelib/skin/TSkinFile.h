#pragma once
// One skin file of the current skin and the items it defined.

#include "framework/SysUtils.h"
#include "framework/TObject.h"
#include "skin/TSkinImageRef.h"
#include "skin/TSkinItemList.h"

class TFSSkinEngine;

class TSkinFile : public TObject
{
public:
    explicit TSkinFile(TFSSkinEngine *engine);
    // Takes the file's items out of the engine's list, unless the engine is going.
    ~TSkinFile() override;

    // Opens the file through the engine's reader and reads its Item and Graphic elements; an
    // item whose name the engine already knows is skipped. True when an Item was read.
    bool Load(const AnsiString &name);

    TFSSkinEngine *Engine;
    TSkinItemList Items;
    AnsiString FileName;
    // Where relative picture names are looked for.
    AnsiString Folder;
    TSkinImageRef DefaultPicture;
};
