/*
 * Maps the stream operations onto a system file handle, whose file pointer serves as the stream
 * position.
 */
#include "framework/THandleStream.h"

#include "framework/EOSError.h"

#include "Win32File.h"

THandleStream::THandleStream(HANDLE handle) : m_handle(handle)
{
}

THandleStream::~THandleStream() = default;

int32_t THandleStream::Read(void *buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    DWORD done = 0;
    // On failure done stays 0, so an error looks like the end of the data; ReadBuffer turns either
    // into an exception.
    ReadFile(m_handle, buffer, DWORD(count), &done, nullptr);
    return int32_t(done);
}

int32_t THandleStream::Write(const void *buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    DWORD done = 0;
    WriteFile(m_handle, buffer, DWORD(count), &done, nullptr);
    return int32_t(done);
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t pos = -1;
    // The TSeekOrigin values 0, 1 and 2 equal the system's own move methods, so a cast is enough.
    if (!SetFilePointerEx(m_handle, offset, &pos, DWORD(origin)))
        return -1;
    return pos;
}

void THandleStream::SetSize(int32_t newSize)
{
    SetSize(int64_t(newSize));
}

void THandleStream::SetSize(int64_t newSize)
{
    // SetEndOfFile cuts or extends the file at the current position, so the pointer must move
    // first. It stays at the new end.
    Seek(newSize, TSeekOrigin::soBeginning);
    if (!SetEndOfFile(m_handle))
        EOSError::RaiseLastOSError();
}
