#pragma once
// The globals the skin units make at load and free at unload, in this order: the hook atom
// "FS_HOOK_WNDPROP", the skin engine "SkinEngine", the global thread list, and the hint window
// class. Unloading takes them down in reverse: the thread list frees its threads, the animator
// thread stops and the engine goes, then the hook's patches are undone and the atom deleted.
// The engine's unit and accessor (SkinEngine) live with TFSSkinEngine.

class TFSObjectList;

// Null outside load and unload.
TFSObjectList *GlobalThreadList();
