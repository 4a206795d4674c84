#pragma once
// The skin engine: loads the skin files of the chosen skin, shares the pictures they name,
// finds items by name and tells its listeners when the skin changes. The library makes one at
// load (named "SkinEngine"); it stays empty until a user of the library chooses a skin.

#include "base/TFSEventList.h"
#include "framework/SysUtils.h"
#include "framework/TObject.h"
#include "skin/TSkinFileList.h"
#include "skin/TSkinItemList.h"
#include "skin/TSkinShareImageList.h"

#include <functional>
#include <vector>

class TFSFileSkinReader;
class TFSSkinEngine;
class TSkinItem;

// A listener as the engine calls it: phase 0, then phase 1 once every listener had phase 0.
typedef void (*TSkinEngineListener)(void *self, TFSSkinEngine *engine, int phase);
// ReloadSkin's callback, told after the files are loaded.
typedef void (*TSkinReloadCallback)(void *userData, TFSSkinEngine *engine, int param1, int param2);

class TFSSkinEngine : public TObject
{
public:
    TFSSkinEngine();
    ~TFSSkinEngine() override;

    // The item of that name ("Default" when none is given), or null.
    TSkinItem *FindItem(const AnsiString &name = AnsiString());
    // Replaces the loaded files (with the files of the file-name list when loadFiles), then
    // tells the callback, the change events and the listeners. The old files and pictures are
    // freed last, so everyone told can still let go of them.
    void ReloadSkin(bool loadFiles, TSkinReloadCallback callback = nullptr, void *userData = nullptr, int param1 = 0,
                    int param2 = 0);

    // The names of the skin files to load, in order, without duplicates (ignoring case).
    const std::vector<AnsiString> &FileNames() const { return m_fileNames; }
    bool AddFileName(const AnsiString &name);
    void RemoveFileName(const AnsiString &name);
    void ClearFileNames() { m_fileNames.clear(); }

    // Registers a listener (Code is a TSkinEngineListener, Data its self).
    void AddListener(TSkinEngineListener listener, void *self);
    void RemoveListener(TSkinEngineListener listener, void *self);

    // For the files' item lists: an item leaves the engine's list.
    void ItemRemoved(TSkinItem *item);
    bool Destroying() const { return m_destroying; }

    AnsiString Name;
    TSkinFileList Files;
    TSkinShareImageList SharedImages;
    TSkinItemList Items{true};
    TFSFileSkinReader *Reader;
    TFSEventList Listeners;
    std::function<void(TFSSkinEngine *sender)> OnChange;
    std::function<void(TFSSkinEngine *sender)> OnSkinChanged;

private:
    void TellListeners(int phase);

    std::vector<AnsiString> m_fileNames;
    AnsiString m_lastName;
    TSkinItem *m_lastItem = nullptr;
    bool m_destroying = false;
};

// The engine made at load, or null outside load and unload.
TFSSkinEngine *SkinEngine();
