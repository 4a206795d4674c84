/*
 * A stream over a byte string it owns, with one position shared by Read, Write and Seek. The
 * position may lie beyond the end: Read then returns 0, while Write enlarges the string first.
 */
#include "xml/TKyMemoryStream.h"

#include "framework/EStreamError.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

TKyMemoryStream::TKyMemoryStream() = default;

TKyMemoryStream::TKyMemoryStream(std::string bytes) : m_bytes(std::move(bytes))
{
}

TKyMemoryStream::~TKyMemoryStream() = default;

int32_t TKyMemoryStream::Read(void *buffer, int32_t count)
{
    if (count <= 0 || m_position >= int64_t(m_bytes.size()))
        return 0;
    const int64_t n = std::min<int64_t>(count, int64_t(m_bytes.size()) - m_position);
    std::memcpy(buffer, m_bytes.data() + m_position, size_t(n));
    m_position += n;
    return int32_t(n);
}

int32_t TKyMemoryStream::Write(const void *buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    // Keeps the end within the int32_t range; subtracting on the right avoids an overflow. Nothing
    // is written in that case, not even a part.
    if (m_position > int64_t(std::numeric_limits<int32_t>::max()) - count)
        return 0;
    const size_t end = size_t(m_position) + size_t(count);
    // With 4 bytes and position 6, writing 2 bytes grows the string to 8 and leaves bytes 4 and 5
    // zero.
    if (end > m_bytes.size())
        m_bytes.resize(end);
    std::memcpy(&m_bytes[size_t(m_position)], buffer, size_t(count));
    m_position = int64_t(end);
    return count;
}

int64_t TKyMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent)
        base = m_position;
    else if (origin == TSeekOrigin::soEnd)
        base = int64_t(m_bytes.size());
    const int64_t target = base + offset;
    // Past the end is allowed, as for a file: a write there fills the gap with zeros.
    if (target < 0)
        throw EStreamError("Stream seek before the beginning");
    // Set only after the check, so a failed seek keeps the old position.
    m_position = target;
    return m_position;
}

void TKyMemoryStream::SetSize(int64_t newSize)
{
    if (newSize < 0 || newSize > std::numeric_limits<int32_t>::max())
        throw EStreamError("Stream size out of range");
    m_bytes.resize(size_t(newSize));
    // Shrinking pulls the position back to the new end; growing leaves it where it was.
    m_position = std::min(m_position, newSize);
}
