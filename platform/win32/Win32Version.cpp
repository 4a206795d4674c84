/*
 * Answers version queries by reading a whole file into memory and scanning it for a fixed
 * file-info block. The size call and the data call both go through FindFixedInfo, so the scan runs
 * again for the second of them and no state is kept between them. The wide calls convert the name
 * and forward to the narrow ones, keeping a null name null. Callers get the size first, then fill
 * a buffer of that size, then query that buffer.
 */
#include "Win32Version.h"

#include "Win32Error.h"
#include "Win32Path.h"
#include "Win32Text.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {
constexpr DWORD kSignature = 0xFEEF04BDu;
constexpr DWORD kBlockSize = sizeof(VS_FIXEDFILEINFO);

// Reads the file and finds its fixed file info; false with the last error set otherwise.
bool FindFixedInfo(const char *file, VS_FIXEDFILEINFO &info)
{
    if (!file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::ifstream in(PosixPath(file), std::ios::binary);
    if (!in) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The 52-byte block must fit completely, so a 60-byte file is tested at offsets 0, 4 and 8
    // only, and a file under 52 bytes at none.
    for (size_t off = 0; off + kBlockSize <= bytes.size(); off += 4) {
        DWORD sig;
        std::memcpy(&sig, bytes.data() + off, 4);
        if (sig == kSignature) {
            std::memcpy(&info, bytes.data() + off, kBlockSize);
            return true;
        }
    }
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
}
}

DWORD GetFileVersionInfoSizeA(const char *file, DWORD *handle)
{
    if (handle)
        *handle = 0;
    VS_FIXEDFILEINFO info;
    return FindFixedInfo(file, info) ? kBlockSize : 0;
}

DWORD GetFileVersionInfoSizeW(const WCHAR *file, DWORD *handle)
{
    // A string cannot be built from a null pointer, so null is tested before the conversion and
    // again when forwarding.
    const std::string name = file ? WideToAnsiText(file) : std::string();
    return GetFileVersionInfoSizeA(file ? name.c_str() : nullptr, handle);
}

BOOL GetFileVersionInfoA(const char *file, DWORD, DWORD size, void *data)
{
    VS_FIXEDFILEINFO info;
    if (!data || !FindFixedInfo(file, info))
        return FALSE;
    if (size < kBlockSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, &info, kBlockSize);
    return TRUE;
}

BOOL GetFileVersionInfoW(const WCHAR *file, DWORD handle, DWORD size, void *data)
{
    const std::string name = file ? WideToAnsiText(file) : std::string();
    return GetFileVersionInfoA(file ? name.c_str() : nullptr, handle, size, data);
}

BOOL VerQueryValueA(const void *block, const char *subBlock, void **buffer, UINT *length)
{
    if (!block || !subBlock || std::strcmp(subBlock, "\\") != 0) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    // The result points into the caller's own block, so it is valid only as long as that buffer
    // is.
    if (buffer)
        *buffer = const_cast<void *>(block);
    if (length)
        *length = kBlockSize;
    return TRUE;
}
