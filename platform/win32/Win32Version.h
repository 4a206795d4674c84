#pragma once
// Version information. Program files here carry no version resource, so the usual answer is
// "none" (size 0, ERROR_RESOURCE_TYPE_NOT_FOUND). A file that does hold a fixed file-info block
// (signature 0xFEEF04BD at a four-byte boundary, as Windows images store it) is read.

#include "Win32Types.h"

struct VS_FIXEDFILEINFO
{
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

DWORD GetFileVersionInfoSizeA(const char *file, DWORD *handle);
DWORD GetFileVersionInfoSizeW(const WCHAR *file, DWORD *handle);
BOOL GetFileVersionInfoA(const char *file, DWORD handle, DWORD size, void *data);
BOOL GetFileVersionInfoW(const WCHAR *file, DWORD handle, DWORD size, void *data);
// Only the root query "\" is answered: the fixed file info.
BOOL VerQueryValueA(const void *block, const char *subBlock, void **buffer, UINT *length);
