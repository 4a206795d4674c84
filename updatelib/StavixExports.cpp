// The library's three entry points. The main program binds them by name; only plain integers
// cross, and no exception may: each export catches everything.

#include "config/SysConfigs.h"
#include "config/UpdateCheck.h"

#include "Win32Module.h"

#include <vector>

#define STAVIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// The library's own file name, however long: a cut name would put CvConfig.ini in a folder
// that is not the library's.
AnsiString LibraryFileName()
{
    std::vector<char> buffer(256);
    for (;;) {
        const DWORD n = GetModuleFileNameA(ThisModuleHandle(), buffer.data(), DWORD(buffer.size()));
        if (n + 1 < buffer.size() || buffer.size() >= (1u << 20))
            return AnsiString(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}
}

STAVIX_EXPORT void WINAPI InitDll()
{
    try {
        if (!GlobalConfigPtr())
            return;
        const AnsiString module = LibraryFileName();
        const size_t cut = module.find_last_of("\\:");
        const AnsiString folder = cut == AnsiString::npos ? AnsiString() : module.substr(0, cut + 1);
        GlobalConfig().Init(AnsiToWide(folder + "CvConfig.ini"), u"System");
    } catch (...) {
    }
}

STAVIX_EXPORT void WINAPI UnInitDll()
{
    try {
        if (GlobalConfigPtr())
            GlobalConfig().Flush();
    } catch (...) {
    }
}

STAVIX_EXPORT void WINAPI CheckAppUpdateByDll(int mode)
{
    try {
        if (!GlobalConfigPtr() || !UpvaneConfigPtr())
            return;
        const AnsiString email = ObtainUserEmail();
        const AnsiString productId = ReadProductID();
        RunUpdateCheck(mode != 0, productId, email);
    } catch (...) {
        // The caller has no way to hear of a failure and must not be disturbed by one; a
        // failed write to Upvane.ini has already stopped the check before the updater started.
    }
}
