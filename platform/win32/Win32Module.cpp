/*
 * Finds the file behind a module handle and hands its path out in "\" form, and also resolves
 * relative names and reports a fixed system version. The A and W name functions share one lookup,
 * which works on POSIX paths, and one copy routine, which sets the last error; the separators are
 * swapped between the two.
 */
#include "Win32Module.h"

#include "Win32Error.h"
#include "Win32Path.h"
#include "Win32TestHooks.h"
#include "Win32Text.h"

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

namespace {
// Only its address matters: it lies inside this module, so dladdr can lead from it back to the
// module's file.
void ModuleAnchor()
{
}

std::string ModulePosixPath(HMODULE module)
{
    if (!module) {
        if (Win32Hooks().programPath)
            return Win32Hooks().programPath();
        char buf[PATH_MAX];
        // readlink writes no terminating null, so the string is built from the returned length.
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
        return n > 0 ? std::string(buf, size_t(n)) : std::string();
    }
    if (module == ThisModuleHandle() && Win32Hooks().libraryPath)
        return Win32Hooks().libraryPath();
    Dl_info info;
    if (!::dladdr(module, &info) || !info.dli_fname)
        return std::string();
    std::string path = info.dli_fname;
    // The loader may report the name as it was given at load time, which can be relative. realpath
    // makes it absolute against the present current folder; if that fails, the name stays as it
    // was.
    if (!path.empty() && path[0] != '/') {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved))
            path = resolved;
    }
    return path;
}

// Sizes and the result count characters of type Char, not bytes. With a size of 8, names of 7 and
// of 10 characters both return 7, so the last error is the only way to tell a full name from a cut
// one; that's why success sets it too.
template <class Char>
DWORD CopyName(const std::basic_string<Char> &name, Char *buffer, DWORD size)
{
    if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    DWORD n = DWORD(name.size());
    if (n >= size) {
        n = size - 1;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
    } else {
        SetLastError(ERROR_SUCCESS);
    }
    std::memcpy(buffer, name.data(), n * sizeof(Char));
    buffer[n] = 0;
    return n;
}
}

HMODULE ThisModuleHandle()
{
    return reinterpret_cast<HMODULE>(&ModuleAnchor);
}

DWORD GetModuleFileNameA(HMODULE module, char *buffer, DWORD size)
{
    return CopyName(DosPath(ModulePosixPath(module)), buffer, size);
}

DWORD GetModuleFileNameW(HMODULE module, WCHAR *buffer, DWORD size)
{
    return CopyName(AnsiToWideText(DosPath(ModulePosixPath(module))), buffer, size);
}

BOOL GetVersionExA(OSVERSIONINFOA *info)
{
    // The caller must fill in the size field before the call; a larger structure is accepted.
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = 6;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 7601;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = 0;
    return TRUE;
}

std::string GetFullPathNameText(const std::string &name)
{
    std::string path = PosixPath(name);
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof(cwd)))
            path = std::string(cwd) + "/" + path;
    }
    // Resolves the name as text alone: nothing has to exist and symbolic links aren't followed.
    // From "/opt/app", "..\data\.\x.ini" gives "\opt\data\x.ini". A ".." at the root is ignored.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string &part : parts)
        out += "/" + part;
    // The split drops a trailing separator, so it is put back here; a path with no parts left is
    // the root.
    if (out.empty() || (!path.empty() && path.back() == '/'))
        out += "/";
    return DosPath(out);
}
