/*
 * Keeps the loaded skin files, their items and shared pictures, and replaces them as a whole in
 * ReloadSkin. The file names to load are kept apart from the loaded files, so they survive a
 * reload and a change of skin. FindItem remembers its last hit, and each path that drops items
 * must clear that memory. The unit at the end makes the one global engine and takes it down at
 * unload.
 */
#include "skin/TFSSkinEngine.h"

#include "StavixUnits.h"
#include "skin/SkinItemNames.h"
#include "skin/TFSFileSkinReader.h"
#include "skin/TSkinAnimatorThread.h"
#include "skin/TSkinFile.h"
#include "skin/TSkinItem.h"

#include <algorithm>

TFSSkinEngine::TFSSkinEngine() : Reader(new TFSFileSkinReader(this))
{
    // A new engine already lists one file, so a first reload has something to look for.
    m_fileNames.push_back("Controls");
}

TFSSkinEngine::~TFSSkinEngine()
{
    // Set before the lists are cleared, so that ItemRemoved leaves them alone when it is called
    // during the teardown.
    m_destroying = true;
    Files.Clear();
    Items.Clear();
    SharedImages.Clear();
    delete Reader;
}

TSkinItem *TFSSkinEngine::FindItem(const AnsiString &name)
{
    // Only a found item is reused; a name that had no item is looked up again, so an item added
    // later is found. The name is kept as given, so an empty one matches the next empty request.
    if (m_lastItem && name == m_lastName)
        return m_lastItem;
    m_lastName = name;
    m_lastItem = Items.Find(name.empty() ? AnsiString("Default") : name);
    return m_lastItem;
}

void TFSSkinEngine::ItemRemoved(TSkinItem *item)
{
    if (m_destroying)
        return;
    Items.Remove(item);
    // Without this, the next FindItem for the same name would return an item that has left the
    // list.
    if (item == m_lastItem) {
        m_lastItem = nullptr;
        m_lastName.clear();
    }
}

bool TFSSkinEngine::AddFileName(const AnsiString &name)
{
    for (const AnsiString &known : m_fileNames)
        if (SkinCompareNames(known, name) == 0)
            return false;
    m_fileNames.push_back(name);
    return true;
}

void TFSSkinEngine::RemoveFileName(const AnsiString &name)
{
    m_fileNames.erase(std::remove_if(m_fileNames.begin(), m_fileNames.end(),
                                     [&](const AnsiString &known) { return SkinCompareNames(known, name) == 0; }),
                      m_fileNames.end());
}

void TFSSkinEngine::AddListener(TSkinEngineListener listener, void *self)
{
    Listeners.Add(TMethod{reinterpret_cast<void *>(listener), self});
}

void TFSSkinEngine::RemoveListener(TSkinEngineListener listener, void *self)
{
    // Both the function and self must be the ones given to AddListener, as the pair identifies the
    // entry.
    Listeners.Remove(TMethod{reinterpret_cast<void *>(listener), self});
}

void TFSSkinEngine::TellListeners(int phase)
{
    // Count is read again on each pass, so a listener appended during the calls is told in the
    // same phase.
    for (int i = 0; i < Listeners.Count(); ++i) {
        const TMethod method = Listeners.Items(i);
        reinterpret_cast<TSkinEngineListener>(method.Code)(method.Data, this, phase);
    }
}

void TFSSkinEngine::ReloadSkin(bool loadFiles, TSkinReloadCallback callback, void *userData, int param1, int param2)
{
    TSkinFileList oldFiles;
    TSkinShareImageList oldImages;
    // Moving the old contents into locals empties the engine's lists for the new files while
    // keeping the old objects alive until the function ends.
    Files.MoveTo(oldFiles);
    SharedImages.MoveTo(oldImages);
    Items.Clear();
    m_lastItem = nullptr;
    m_lastName.clear();

    if (loadFiles) {
        // A copy, because a change to m_fileNames during Load would invalidate the loop. Names
        // added meanwhile wait for the next reload.
        const std::vector<AnsiString> names = m_fileNames;
        for (const AnsiString &name : names) {
            auto *file = new TSkinFile(this);
            // Stays false when Load throws, so a failed file is deleted below just like a refused
            // one.
            bool keep = false;
            try {
                keep = file->Load(name);
            } catch (...) {
                // A file that fails to load is dropped; the others still count.
            }
            if (keep)
                Files.Add(file);
            else
                delete file;
        }
    }
    // From here the new files are in place, so whoever is told can already look up the new items.
    if (callback)
        callback(userData, this, param1, param2);
    if (OnChange)
        OnChange(this);
    if (OnSkinChanged)
        OnSkinChanged(this);
    TellListeners(0);
    TellListeners(1);
    // oldFiles and oldImages go here, after everyone was told.
}

namespace {
TFSSkinEngine *g_engine = nullptr;

void LoadSkinEngine()
{
    g_engine = new TFSSkinEngine;
    g_engine->Name = "SkinEngine";
}

void UnloadSkinEngine()
{
    // The animator threads stop before the engine is deleted, so none of them runs on while it
    // goes away.
    TSkinAnimatorThread::StopAll();
    delete g_engine;
    g_engine = nullptr;
}
}

TFSSkinEngine *SkinEngine()
{
    return g_engine;
}

STAVIX_UNIT(SkinEngine, 810, &LoadSkinEngine, &UnloadSkinEngine);
