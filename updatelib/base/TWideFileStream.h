#pragma once
// A file stream opened by a wide file name. Mode fmCreate makes (or empties) the file;
// otherwise the low two bits choose the access and bits 4 to 7 the sharing (see WideFileOpen).

#include "framework/SysUtils.h"
#include "framework/THandleStream.h"

constexpr uint16_t fmCreate = 0xFFFF;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TWideFileStream : public THandleStream
{
public:
    // Raises EFCreateError or EFOpenError; no object survives a failed construction.
    TWideFileStream(const WideString &fileName, uint16_t mode, uint32_t rights = 0);
    ~TWideFileStream() override;

    const WideString &FileName() const { return m_fileName; }

private:
    WideString m_fileName;
};
