// What the skin units leave behind at load and take away at unload: the hook atom, the global
// thread list with its threads, the hint window class, and code patches when any are recorded.

#include "StavixUnits.h"
#include "base/TFSObjectList.h"
#include "base/TFSThread.h"
#include "skin/FSHook.h"
#include "skin/SkinUnits.h"
#include "skin/TFSHintWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Atomic, so the count holds whichever thread runs the destructors.
std::atomic<int> g_threadsFreed{0};

// Runs until it is told to stop, so it ends in the test only if unloading really terminates it.
class WaitingThread : public TFSThread
{
public:
    WaitingThread() : TFSThread(false) {}
    ~WaitingThread() override
    {
        // The wait belongs in this destructor: Execute() runs on this object and must have
        // returned before its derived part is gone. Counting afterwards means a counted thread has
        // ended.
        TerminateAndWait();
        ++g_threadsFreed;
    }

protected:
    void Execute() override
    {
        while (!Terminated())
            usleep(1000);
    }
};

TEST(SkinUnits, LoadMakesTheGlobalsAndUnloadTakesThemDown)
{
    // Tests leave the library loaded, so it is unloaded first to see the state without it.
    StavixUnits::UnloadAll();
    EXPECT_EQ(FSGlobalFindAtom("FS_HOOK_WNDPROP"), 0);
    EXPECT_EQ(GlobalThreadList(), nullptr);
    EXPECT_EQ(HintWindowClass, nullptr);

    StavixUnits::LoadAll();
    EXPECT_NE(FSGlobalFindAtom("FS_HOOK_WNDPROP"), 0);
    // The atom is found in any letter case and is the one kept in the hook state.
    EXPECT_EQ(FSGlobalFindAtom("fs_hook_wndprop"), HookState().atom);
    ASSERT_NE(GlobalThreadList(), nullptr);
    EXPECT_NE(HintWindowClass, nullptr);

    g_threadsFreed = 0;
    // The list takes the threads over; the test keeps no pointer and deletes nothing.
    GlobalThreadList()->Add(CreateThread<WaitingThread>());
    GlobalThreadList()->Add(CreateThread<WaitingThread>());
    StavixUnits::UnloadAll();
    EXPECT_EQ(g_threadsFreed, 2) << "unloading ends and frees the listed threads";
    EXPECT_EQ(FSGlobalFindAtom("FS_HOOK_WNDPROP"), 0);
    EXPECT_EQ(HintWindowClass, nullptr);
    StavixUnits::LoadAll();
}

TEST(SkinUnits, TheSkinUnitsLoadInTheirOrder)
{
    const StavixUnit *units[64];
    const int n = StavixUnits::Ordered(units, 64);
    // Only orders 800 to 899 are collected, so units added outside that range do not disturb the
    // check.
    std::vector<std::string> skin;
    for (int i = 0; i < n; ++i)
        if (units[i]->order >= 800 && units[i]->order < 900)
            skin.push_back(units[i]->name);
    // Unloading runs backwards: threads end before the engine goes, the atom goes last.
    EXPECT_EQ(skin, (std::vector<std::string>{"FSHook", "SkinEngine", "FSThreadList", "FSHintWindow"}));
}

// A patch record over a page of our own standing in for code.
THookPatchRecord *PatchRecord(void *address, const char *saved)
{
    // The saved bytes follow the record's header in one malloc block, without the closing zero, so
    // the block must be released with free. The count is a single byte, which limits a patch to
    // 255 bytes.
    const size_t count = std::strlen(saved);
    auto *record = static_cast<THookPatchRecord *>(std::malloc(sizeof(THookPatchRecord) + count));
    record->address = address;
    record->count = uint8_t(count);
    std::memcpy(record->saved, saved, count);
    return record;
}

TEST(SkinUnits, UnloadUndoesRecordedPatchesOnlyInHookModeOne)
{
    // Page protection works on whole pages, so the bytes get a page to themselves and no other
    // data is affected.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void *code = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(code, MAP_FAILED);
    char *bytes = static_cast<char *>(code);

    for (int mode : {0, 1}) {
        // Makes the page writable again, whatever protection the previous round left on it.
        mprotect(code, page, PROT_READ | PROT_WRITE);
        std::memcpy(bytes, "JUMP!", 5);
        // Each round needs loaded units, since UnloadAll does nothing when they are already
        // unloaded. The patch is recorded after this so that loading cannot reset it.
        StavixUnits::LoadAll();
        HookState().patches[0] = PatchRecord(bytes, "push1");
        HookState().patched = true;
        HookState().mode = mode;
        StavixUnits::UnloadAll();
        if (mode == 1) {
            EXPECT_EQ(std::string(bytes, 5), "push1");
            EXPECT_EQ(HookState().patches[0], nullptr) << "the record was freed";
        } else {
            EXPECT_EQ(std::string(bytes, 5), "JUMP!") << "mode 0 leaves patches alone";
            // In mode 0 the record was not freed by unloading, so the test releases it.
            std::free(HookState().patches[0]);
        }
        // Clears the record's pointer and the mode, so that neither the next round nor a later
        // unload works with this page or a freed record.
        HookState() = THookState();
    }
    StavixUnits::LoadAll();
    munmap(code, page);
}
}
