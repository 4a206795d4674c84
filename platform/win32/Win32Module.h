#pragma once
// Module file names and the platform version. A module handle here is any address inside the
// module; null names the main program.

#include "Win32Types.h"

#include <string>

struct OSVERSIONINFOA
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};

// The handle of the module this layer is linked into (the update library).
HMODULE ThisModuleHandle();
// Full path of the module with "\" separators; at most size-1 characters and a terminating
// null; returns the count copied, 0 on failure. A cut name sets ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, char *buffer, DWORD size);
DWORD GetModuleFileNameW(HMODULE module, WCHAR *buffer, DWORD size);
// This platform answers as an NT-family system, version 6.1.
BOOL GetVersionExA(OSVERSIONINFOA *info);
// Full path for a name relative to the current folder, "\" separators, "." and ".." resolved.
std::string GetFullPathNameText(const std::string &name);
