/*
 * Holds two process-wide tables: the hook state with its patch records, and a list of
 * reference-counted names. UndoCodePatches goes through the records and empties each slot that
 * UndoCodePatch restored. An atom is its slot number plus 0xC000, so looking one up is plain
 * subtraction. Nothing here locks, so calls from several threads must not overlap.
 */
#include "skin/FSHook.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// Plain data: no destructor may run at process exit.
THookState g_hook;

constexpr int kMaxAtoms = 64;
constexpr uint16_t kFirstAtom = 0xC000;
struct AtomEntry
{
    char *name;
    int references;
};
AtomEntry g_atoms[kMaxAtoms];

bool Protect(void *address, size_t size, int protection)
{
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // Protection applies to whole pages, so the range is widened to page borders. With 4096-byte
    // pages, 5 bytes at 0x1FFE become 0x1000 to 0x3000, two pages.
    const uintptr_t start = uintptr_t(address) & ~(page - 1);
    const uintptr_t end = (uintptr_t(address) + size + page - 1) & ~(page - 1);
    return mprotect(reinterpret_cast<void *>(start), end - start, protection) == 0;
}
}

THookState &HookState()
{
    return g_hook;
}

bool UndoCodePatch(THookPatchRecord *record)
{
    if (!record || !record->address)
        return false;
    constexpr size_t kPatchSize = 5;
    if (!Protect(record->address, kPatchSize, PROT_READ | PROT_WRITE | PROT_EXEC))
        return false;
    std::memcpy(record->address, record->saved, record->count);
    Protect(record->address, kPatchSize, PROT_READ | PROT_EXEC);
    // The record is gone after success, so the caller has to drop its pointer.
    std::free(record);
    return true;
}

void UndoCodePatches()
{
    if (!g_hook.patched || g_hook.mode != 1)
        return;
    for (THookPatchRecord *&record : g_hook.patches)
        if (record && UndoCodePatch(record))
            record = nullptr;
    g_hook.patched = false;
}

// Ignores case. 0 can mean "not found" because atoms start at 0xC000.
uint16_t FSGlobalFindAtom(const char *name)
{
    for (int i = 0; i < kMaxAtoms; ++i)
        if (g_atoms[i].name && strcasecmp(g_atoms[i].name, name) == 0)
            return uint16_t(kFirstAtom + i);
    return 0;
}

uint16_t FSGlobalAddAtom(const char *name)
{
    // Adding "Skin" and then "SKIN" gives the same atom with a count of 2, and it takes two
    // deletes to free it.
    if (const uint16_t atom = FSGlobalFindAtom(name)) {
        ++g_atoms[atom - kFirstAtom].references;
        return atom;
    }
    for (int i = 0; i < kMaxAtoms; ++i)
        if (!g_atoms[i].name) {
            // The table keeps its own copy, so the caller's string may go away.
            g_atoms[i].name = strdup(name);
            g_atoms[i].references = 1;
            return uint16_t(kFirstAtom + i);
        }
    // All 64 slots are taken.
    return 0;
}

void FSGlobalDeleteAtom(uint16_t atom)
{
    if (atom < kFirstAtom || atom >= kFirstAtom + kMaxAtoms)
        return;
    AtomEntry &entry = g_atoms[atom - kFirstAtom];
    // The last delete frees the slot, and a later name may then receive the same atom number.
    if (entry.name && --entry.references <= 0) {
        std::free(entry.name);
        entry.name = nullptr;
    }
}
