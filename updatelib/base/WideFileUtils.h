#pragma once
// Wide-character forms of the file, path, command-line, shell and version-information calls.
// Each takes the "W" entry point on an NT-family platform and otherwise converts its strings to
// the ANSI code page and takes the "A" one. Paths use "\" as their separator.

#include "framework/SysUtils.h"

#include "Win32Types.h"

#include <cstdint>
#include <utility>

// Set once when the library loads, before any other unit runs.
extern bool IsWinNT;
extern bool IsWinXPOrLater;
extern bool IsWinVista;
void InitWideFileUtils();

HANDLE WideCreateFile(const WCHAR *name, DWORD access, DWORD shareMode, void *security,
                      DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);
HANDLE WideFileCreate(const WideString &name);
// mode: low two bits 0 read, 1 write, 2 read and write; bits 4 to 7 the sharing (0 and 1 none,
// 2 others may read, 3 others may write, 4 both). Any other value fails with
// ERROR_INVALID_PARAMETER.
HANDLE WideFileOpen(const WideString &name, uint16_t mode);
DWORD WideFileGetAttr(const WideString &name);
bool WideFileExists(const WideString &name);

int WideLastDelimiter(const WideString &delimiters, const WideString &text);
WideString WideIncludeTrailingBackslash(const WideString &path);
WideString WideExtractFilePath(const WideString &path);

WideString WideParamStr(int index);
// One token of a command line from pos (0-based), leaving pos after it.
WideString WideGetParamStr(const WideString &commandLine, size_t &pos);
WideString WideGetModuleFileName(HMODULE module);

HINSTANCE WideShellExecute(HWND owner, const WideString &verb, const WideString &file,
                           const WideString &parameters, const WideString &directory, int show);

DWORD WideGetFileVersionInfoSize(const WideString &file, DWORD *handle);
BOOL WideGetFileVersionInfo(const WideString &file, DWORD handle, DWORD size, void *data);
uint64_t GetFileVersionNumber(const WideString &file);

AnsiString AppFolderFile(const AnsiString &fileName);
// first: the program's folder with folderName; second: that with fileName appended.
std::pair<AnsiString, AnsiString> AppFolderSubPath(const AnsiString &folderName, const AnsiString &fileName);
