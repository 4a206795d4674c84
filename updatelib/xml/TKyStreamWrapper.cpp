/*
 * Answers size queries without moving the inner stream. Seek records a position query, and a seek
 * to the end that follows it, in the m_pending fields; a return to the recorded position then
 * drops the record. Read, Write and SetSize carry out what is recorded through FlushPendingSeek
 * before they touch the inner stream, while SetPosition discards it.
 */
#include "xml/TKyStreamWrapper.h"

TKyStreamWrapper::TKyStreamWrapper(TStream *inner) : m_inner(inner)
{
}

TKyStreamWrapper::~TKyStreamWrapper() = default;

int32_t TKyStreamWrapper::Read(void *buffer, int32_t count)
{
    FlushPendingSeek();
    return m_inner->Read(buffer, count);
}

int32_t TKyStreamWrapper::Write(const void *buffer, int32_t count)
{
    FlushPendingSeek();
    return m_inner->Write(buffer, count);
}

int32_t TKyStreamWrapper::Seek(int32_t offset, uint16_t origin)
{
    if (!m_pendingSeek) {
        if (origin == soFromCurrent && offset == 0) {
            m_pendingSeek = true;
            m_pendingOrigin = soFromCurrent;
            m_pendingOffset = 0;
            m_pendingPosition = int32_t(GetPosition());
            return m_pendingPosition;
        }
        return InnerSeek(offset, origin);
    }
    // With the inner stream at 10 of 100 bytes, the query returned 10, a seek of 0 from the end
    // returns 100 here, and a seek to 10 from the beginning clears the record below.
    if (origin == soFromEnd && m_pendingOrigin == soFromCurrent) {
        m_pendingOrigin = soFromEnd;
        m_pendingOffset = offset;
        return int32_t(m_inner->GetSize() + offset);
    }
    if (origin == soFromBeginning && m_pendingOrigin == soFromEnd && offset == m_pendingPosition) {
        m_pendingSeek = false;
        return m_pendingPosition;
    }
    if (origin == soFromCurrent && offset == 0 && m_pendingOrigin == soFromCurrent)
        return m_pendingPosition;
    // Any other seek starts from where the recorded one would have left the stream.
    FlushPendingSeek();
    return InnerSeek(offset, origin);
}

int64_t TKyStreamWrapper::GetSize()
{
    return m_inner->GetSize();
}

void TKyStreamWrapper::SetSize(int64_t newSize)
{
    FlushPendingSeek();
    m_inner->SetSize(newSize);
}

int64_t TKyStreamWrapper::GetPosition()
{
    return m_inner->Seek(int64_t(0), TSeekOrigin::soCurrent);
}

void TKyStreamWrapper::SetPosition(int64_t position)
{
    // An absolute move does not depend on the recorded seek, so that is dropped, not carried out.
    m_pendingSeek = false;
    m_inner->Seek(position, TSeekOrigin::soBeginning);
}

int32_t TKyStreamWrapper::InnerSeek(int32_t offset, uint16_t origin)
{
    return m_inner->Seek(offset, origin);
}

int64_t TKyStreamWrapper::InnerSeek(int64_t offset, TSeekOrigin origin)
{
    return m_inner->Seek(offset, origin);
}

void TKyStreamWrapper::FlushPendingSeek()
{
    if (!m_pendingSeek)
        return;
    m_pendingSeek = false;
    // A recorded query needs no move: the inner stream still stands where it was asked.
    if (!(m_pendingOrigin == soFromCurrent && m_pendingOffset == 0))
        InnerSeek(m_pendingOffset, m_pendingOrigin);
}
