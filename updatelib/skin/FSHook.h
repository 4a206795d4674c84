#pragma once
// The hook unit's globals: the window-property atom it registers, and the records of code
// patches it would undo at unload. Nothing in the library installs a patch, so the records stay
// empty unless a user of the library fills them.

#include <cstdint>

constexpr int kMaxHookPatches = 6;
// A patch record is a malloc'ed block: the patched code address, one byte with the count of
// saved bytes, then those bytes.
struct THookPatchRecord
{
    void *address;
    uint8_t count;
    uint8_t saved[1];
};

struct THookState
{
    THookPatchRecord *patches[kMaxHookPatches] = {};
    bool patched = false;
    int mode = 0;
    uint16_t atom = 0;
};

THookState &HookState();

// Makes the 5 bytes at the address writable, copies the saved bytes back, makes them
// read-and-execute again and frees the record. False when the protection cannot be changed
// (the record is then kept).
bool UndoCodePatch(THookPatchRecord *record);
// The unload's part: every record is undone when patches are flagged and the mode is 1.
void UndoCodePatches();

// A process-wide atom table of the names the library registers.
uint16_t FSGlobalAddAtom(const char *name);
uint16_t FSGlobalFindAtom(const char *name);
void FSGlobalDeleteAtom(uint16_t atom);
