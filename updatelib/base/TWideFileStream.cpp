/*
 * Opens or creates the file before the base stream is built, and closes the handle on destruction.
 */
#include "base/TWideFileStream.h"

#include "base/WideFileUtils.h"
#include "framework/EFCreateError.h"
#include "framework/EFOpenError.h"

#include "Win32Error.h"
#include "Win32File.h"
#include "Win32Module.h"

namespace {
HANDLE OpenOrCreate(const WideString &fileName, uint16_t mode)
{
    // Compared as a whole value: split into bits, 0xFFFF would mean access 3 and sharing 15, which
    // WideFileOpen refuses.
    const bool create = mode == fmCreate;
    const HANDLE handle = create ? WideFileCreate(fileName) : WideFileOpen(fileName, mode);
    if (handle != INVALID_HANDLE_VALUE)
        return handle;
    // Saved at once, because the calls below may overwrite the thread's last error.
    const DWORD error = GetLastError();
    const AnsiString expanded = GetFullPathNameText(WideToAnsi(fileName));
    const AnsiString reason = SysErrorMessage(error);
    if (create)
        throw EFCreateError(StrFormat("Cannot create file \"%s\". %s", expanded.c_str(), reason.c_str()));
    throw EFOpenError(StrFormat("Cannot open file \"%s\". %s", expanded.c_str(), reason.c_str()));
}
}

TWideFileStream::TWideFileStream(const WideString &fileName, uint16_t mode, uint32_t)
    : THandleStream(OpenOrCreate(fileName, mode)), m_fileName(fileName)
{
}

TWideFileStream::~TWideFileStream()
{
    if (m_handle != INVALID_HANDLE_VALUE && m_handle != 0)
        CloseHandle(m_handle);
}
