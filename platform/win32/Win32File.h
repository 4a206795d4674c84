#pragma once
// File handles with the Win32 call shapes. Share modes are accepted and not enforced: POSIX
// has no mandatory locking, and nothing in the library relies on being refused.

#include "Win32Types.h"

#include <cstdint>

HANDLE CreateFileA(const char *name, DWORD access, DWORD shareMode, void *security,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);
HANDLE CreateFileW(const WCHAR *name, DWORD access, DWORD shareMode, void *security,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, void *buffer, DWORD count, DWORD *read, void *overlapped);
BOOL WriteFile(HANDLE file, const void *buffer, DWORD count, DWORD *written, void *overlapped);
BOOL SetFilePointerEx(HANDLE file, int64_t distance, int64_t *newPosition, DWORD method);
BOOL SetEndOfFile(HANDLE file);
BOOL CloseHandle(HANDLE handle);
DWORD GetFileAttributesA(const char *name);
DWORD GetFileAttributesW(const WCHAR *name);
