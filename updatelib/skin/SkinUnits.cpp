/*
 * Registers three load and unload pairs that own the skin code's globals: the hook atom, the
 * thread list and the hint window maker. The numbers 800, 820 and 830 place them around the skin
 * engine's own unit at 810, so the engine loads after the hook and before the thread list. Each
 * unload function resets the global its load function set.
 */
#include "skin/SkinUnits.h"

#include "StavixUnits.h"
#include "base/TFSObjectList.h"
#include "skin/FSHook.h"
#include "skin/TFSHintWindow.h"

namespace {
TFSObjectList *g_threadList = nullptr;

void LoadHook()
{
    HookState().atom = FSGlobalAddAtom("FS_HOOK_WNDPROP");
}

void UnloadHook()
{
    // The patches go first, while the atom is still valid.
    UndoCodePatches();
    FSGlobalDeleteAtom(HookState().atom);
    HookState().atom = 0;
}

void LoadThreadList()
{
    g_threadList = new TFSObjectList(true);
}

void UnloadThreadList()
{
    delete g_threadList;
    g_threadList = nullptr;
}

QWidget *MakeHintWindow(QWidget *parent)
{
    return new TFSHintWindow(parent);
}

void LoadHintWindow()
{
    HintWindowClass = &MakeHintWindow;
}

void UnloadHintWindow()
{
    // The maker lives in this library: nobody may call it once the library is gone.
    if (HintWindowClass == &MakeHintWindow)
        HintWindowClass = nullptr;
}
}

TFSObjectList *GlobalThreadList()
{
    return g_threadList;
}

STAVIX_UNIT(FSHook, 800, &LoadHook, &UnloadHook);
STAVIX_UNIT(FSThreadList, 820, &LoadThreadList, &UnloadThreadList);
STAVIX_UNIT(FSHintWindow, 830, &LoadHintWindow, &UnloadHintWindow);
