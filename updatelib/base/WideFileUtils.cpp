/*
 * Routes system calls to their wide or ANSI form and builds the library's path, command-line and
 * version helpers on top. The load routine sets the platform flags, and nearly everything else
 * branches on IsWinNT, so it has to run before the other functions are used. Opening a file passes
 * through WideCreateFile, while the program's folder is found by taking parameter 0, cutting it
 * after its last delimiter and appending a name.
 */
#include "base/WideFileUtils.h"

#include "StavixUnits.h"

#include "Win32CommandLine.h"
#include "Win32Error.h"
#include "Win32File.h"
#include "Win32Module.h"
#include "Win32Shell.h"
#include "Win32Version.h"

#include <cstring>
#include <vector>

// False until the load routine has run, and a call made before that takes the ANSI branch.
bool IsWinNT = false;
bool IsWinXPOrLater = false;
bool IsWinVista = false;

void InitWideFileUtils()
{
    OSVERSIONINFOA info;
    std::memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    // On failure the three flags keep their values, which at first load means false.
    if (!GetVersionExA(&info))
        return;
    IsWinNT = info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    // Version 5.0 gives false; 5.1, 5.2 and 6.0 give true.
    IsWinXPOrLater = (info.dwMajorVersion == 5 && info.dwMinorVersion >= 1) || info.dwMajorVersion > 5;
    IsWinVista = info.dwMajorVersion == 6;
}

HANDLE WideCreateFile(const WCHAR *name, DWORD access, DWORD shareMode, void *security,
                      DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile)
{
    if (IsWinNT)
        return CreateFileW(name, access, shareMode, security, disposition, flagsAndAttributes, templateFile);
    // A null name becomes an empty string here, since a WideString cannot be built from null.
    const AnsiString ansi = WideToAnsi(name ? WideString(name) : WideString());
    return CreateFileA(ansi.c_str(), access, shareMode, security, disposition, flagsAndAttributes,
                       templateFile);
}

HANDLE WideFileCreate(const WideString &name)
{
    // Sharing 0 keeps others from opening the file while this handle is open, and CREATE_ALWAYS
    // empties a file that already exists.
    return WideCreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, 0);
}

HANDLE WideFileOpen(const WideString &name, uint16_t mode)
{
    static constexpr DWORD kAccess[3] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    static constexpr DWORD kShare[5] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE};
    // For example, mode 0x0042 gives access 2 and share 4: read and write, with others allowed to
    // do both.
    const unsigned access = mode & 3u, share = (mode >> 4) & 0xFu;
    // The table lookups would run past their end; refuse instead.
    if (access > 2 || share > 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return WideCreateFile(name.c_str(), kAccess[access], kShare[share], nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, 0);
}

DWORD WideFileGetAttr(const WideString &name)
{
    if (IsWinNT)
        return GetFileAttributesW(name.c_str());
    return GetFileAttributesA(WideToAnsi(name).c_str());
}

bool WideFileExists(const WideString &name)
{
    const DWORD attr = WideFileGetAttr(name);
    // A name whose attributes cannot be read counts as missing, and so does a folder.
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Searches from the end and returns a 1-based position, or 0 when there is no delimiter. The
// position therefore equals the length of the text up to and including the delimiter.
int WideLastDelimiter(const WideString &delimiters, const WideString &text)
{
    for (size_t i = text.size(); i > 0; --i) {
        const char16_t c = text[i - 1];
        if (c != 0 && delimiters.find(c) != WideString::npos)
            return int(i);
    }
    return 0;
}

WideString WideIncludeTrailingBackslash(const WideString &path)
{
    // An empty path does not pass this test and comes back as a single backslash.
    if (!path.empty() && path.back() == u'\\')
        return path;
    return path + u'\\';
}

WideString WideExtractFilePath(const WideString &path)
{
    // For "C:\a\b.ini" the last delimiter is at 5, which leaves "C:\a\". A bare file name gives 0
    // and so an empty path.
    return path.substr(0, size_t(WideLastDelimiter(u"\\:", path)));
}

WideString WideGetParamStr(const WideString &commandLine, size_t &pos)
{
    return NextCommandLineToken(commandLine, pos, 4096);
}

WideString WideParamStr(int index)
{
    if (!IsWinNT) {
        const WideString line = AnsiToWide(GetCommandLineA());
        size_t pos = 0;
        WideString token;
        // Reads index + 1 tokens and keeps the last one. An index past the end stops at an empty
        // token, and a negative index never enters the loop.
        for (int i = 0; i <= index; ++i) {
            token = WideGetParamStr(line, pos);
            if (token.empty())
                break;
        }
        return token;
    }
    // Parameter 0 comes from the module name and not from the command line, whose first token may
    // lack a folder.
    if (index == 0)
        return WideGetModuleFileName(nullptr);
    if (index < 0)
        return WideString();
    const WideString line = GetCommandLineW();
    size_t pos = 0;
    for (;;) {
        WideString token = WideGetParamStr(line, pos);
        // The program's own token is read first and counted off. For index 1 the first pass lowers
        // index to 0 and the second returns the first argument.
        if (index == 0 || token.empty())
            return token;
        --index;
    }
}

WideString WideGetModuleFileName(HMODULE module)
{
    // Paths here may be longer than the 260 characters of a Windows path; a cut name would
    // point into another folder, so the buffer grows until the whole name fits.
    for (DWORD size = 261;; size *= 2) {
        DWORD n = 0;
        WideString name;
        if (IsWinNT) {
            std::vector<WCHAR> buffer(size);
            n = GetModuleFileNameW(module, buffer.data(), size);
            name.assign(buffer.data(), n);
        } else {
            std::vector<char> buffer(size);
            n = GetModuleFileNameA(module, buffer.data(), size);
            name = AnsiToWide(AnsiString(buffer.data(), n));
        }
        // A result that fills the buffer may have been cut, so the size doubles from 261 to 522
        // and onwards. A length of 0 means the call failed and gives an empty name; the size limit
        // ends the loop in any case.
        if (n == 0 || n + 1 < size || size >= (1u << 20))
            return name;
    }
}

HINSTANCE WideShellExecute(HWND owner, const WideString &verb, const WideString &file,
                           const WideString &parameters, const WideString &directory, int show)
{
    // Empty strings are passed as null, which the shell reads as the default verb, no parameters
    // or the current directory.
    auto wide = [](const WideString &s) -> const WCHAR * { return s.empty() ? nullptr : s.c_str(); };
    if (IsWinNT)
        return ShellExecuteW(owner, wide(verb), wide(file), wide(parameters), wide(directory), show);
    // Held in named variables so that the pointers taken from them stay valid during the call.
    const AnsiString v = WideToAnsi(verb), f = WideToAnsi(file), p = WideToAnsi(parameters),
                     d = WideToAnsi(directory);
    auto ansi = [](const AnsiString &s) -> const char * { return s.empty() ? nullptr : s.c_str(); };
    return ShellExecuteA(owner, ansi(v), ansi(f), ansi(p), ansi(d), show);
}

DWORD WideGetFileVersionInfoSize(const WideString &file, DWORD *handle)
{
    if (IsWinNT)
        return GetFileVersionInfoSizeW(file.c_str(), handle);
    return GetFileVersionInfoSizeA(WideToAnsi(file).c_str(), handle);
}

BOOL WideGetFileVersionInfo(const WideString &file, DWORD handle, DWORD size, void *data)
{
    if (IsWinNT)
        return GetFileVersionInfoW(file.c_str(), handle, size, data);
    return GetFileVersionInfoA(WideToAnsi(file).c_str(), handle, size, data);
}

uint64_t GetFileVersionNumber(const WideString &file)
{
    DWORD handle = 0;
    const DWORD size = WideGetFileVersionInfoSize(file, &handle);
    if (size == 0)
        return 0;
    std::vector<unsigned char> block(size);
    if (!WideGetFileVersionInfo(file, handle, size, block.data()))
        return 0;
    void *fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return 0;
    // Copied out of the block, because fixed points into a byte buffer that is freed on return.
    VS_FIXEDFILEINFO info;
    std::memcpy(&info, fixed, sizeof(info));
    return (uint64_t(info.dwFileVersionMS) << 32) | info.dwFileVersionLS;
}

// With the program at "C:\App\x.exe", the name "a.ini" gives "C:\App\a.ini". The file need not
// exist.
AnsiString AppFolderFile(const AnsiString &fileName)
{
    return WideToAnsi(WideIncludeTrailingBackslash(WideExtractFilePath(WideParamStr(0)))) + fileName;
}

std::pair<AnsiString, AnsiString> AppFolderSubPath(const AnsiString &folderName, const AnsiString &fileName)
{
    // No trailing backslash is added to the first result; the second adds one only where
    // folderName does not already end in it.
    const AnsiString folder = AppFolderFile(folderName);
    return {folder, WideToAnsi(WideIncludeTrailingBackslash(AnsiToWide(folder))) + fileName};
}

namespace {
void DoneWideFileUtils()
{
    ReleaseCommandLine();
}
}

// Unload runs in reverse order, so units with higher numbers have finished before the command line
// is released.
STAVIX_UNIT(WideFileUtils, 100, &InitWideFileUtils, &DoneWideFileUtils);
