#pragma once
// A stream over an open system file handle. The handle belongs to whoever made it; this class
// does not close it.

#include "framework/TStream.h"

#include "Win32Types.h"

class THandleStream : public TStream
{
public:
    explicit THandleStream(HANDLE handle);
    ~THandleStream() override;

    HANDLE Handle() const { return m_handle; }

    int32_t Read(void *buffer, int32_t count) override;
    int32_t Write(const void *buffer, int32_t count) override;
    using TStream::Seek;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    using TStream::SetSize;
    void SetSize(int32_t newSize) override;
    void SetSize(int64_t newSize) override;

protected:
    HANDLE m_handle;
};
