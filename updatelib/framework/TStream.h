#pragma once
// The abstract byte stream: read, write, seek from the beginning, the current position or the
// end, and a size. A descendant overrides at least one of the two Seek forms; each default
// forwards to the other.

#include "framework/TObject.h"

#include <cstdint>

enum class TSeekOrigin : uint16_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };

constexpr uint16_t soFromBeginning = 0;
constexpr uint16_t soFromCurrent = 1;
constexpr uint16_t soFromEnd = 2;

class TStream : public TObject
{
public:
    ~TStream() override;

    // Both return the number of bytes moved, short at the end of the data or on failure.
    virtual int32_t Read(void *buffer, int32_t count) = 0;
    virtual int32_t Write(const void *buffer, int32_t count) = 0;

    virtual int32_t Seek(int32_t offset, uint16_t origin);
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin);

    virtual int64_t GetSize();
    virtual void SetSize(int32_t newSize);
    virtual void SetSize(int64_t newSize);

    int64_t GetPosition() { return Seek(int64_t(0), TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

    // Raise EReadError / EWriteError unless the whole count moves.
    void ReadBuffer(void *buffer, int32_t count);
    void WriteBuffer(const void *buffer, int32_t count);
    // Copies count bytes from source's position, or all of source from its start when count is 0.
    int64_t CopyFrom(TStream &source, int64_t count);

private:
    int m_seekDepth = 0;
};
