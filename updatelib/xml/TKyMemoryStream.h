#pragma once
// A growable stream in memory. The document reads whole files into one before parsing and
// serialises nodes into one for GetXml.

#include "framework/TStream.h"

#include <string>

class TKyMemoryStream : public TStream
{
public:
    TKyMemoryStream();
    explicit TKyMemoryStream(std::string bytes);
    ~TKyMemoryStream() override;

    int32_t Read(void *buffer, int32_t count) override;
    int32_t Write(const void *buffer, int32_t count) override;
    using TStream::Seek;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return int64_t(m_bytes.size()); }
    using TStream::SetSize;
    void SetSize(int64_t newSize) override;
    void SetSize(int32_t newSize) override { SetSize(int64_t(newSize)); }

    const std::string &Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    int64_t m_position = 0;
};
