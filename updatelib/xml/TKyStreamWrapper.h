#pragma once
// A stream that forwards everything to an inner stream it does not own. A position query
// (a seek of 0 from the current position) is answered without moving the inner stream; the
// pattern "where am I, where is the end, back to where I was" that asks for a size moves it
// not at all. A seek left recorded is carried out before the next read or write.

#include "framework/TStream.h"

class TKyStreamWrapper : public TStream
{
public:
    explicit TKyStreamWrapper(TStream *inner);
    ~TKyStreamWrapper() override;

    TStream *Inner() const { return m_inner; }

    int32_t Read(void *buffer, int32_t count) override;
    int32_t Write(const void *buffer, int32_t count) override;
    using TStream::Seek;
    int32_t Seek(int32_t offset, uint16_t origin) override;
    int64_t GetSize() override;
    using TStream::SetSize;
    void SetSize(int64_t newSize) override;
    void SetSize(int32_t newSize) override { SetSize(int64_t(newSize)); }

    // The inner stream's own position and a move of it, bypassing the pending seek.
    virtual int64_t GetPosition();
    virtual void SetPosition(int64_t position);
    virtual int32_t InnerSeek(int32_t offset, uint16_t origin);
    virtual int64_t InnerSeek(int64_t offset, TSeekOrigin origin);
    virtual void FlushPendingSeek();

    bool PendingSeek() const { return m_pendingSeek; }

protected:
    TStream *m_inner;
    bool m_pendingSeek = false;
    uint16_t m_pendingOrigin = soFromCurrent;
    int32_t m_pendingOffset = 0;
    int32_t m_pendingPosition = 0;
};
