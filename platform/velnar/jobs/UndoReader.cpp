/*
 * Reads an undo log from front to back, checking each piece before handing it out. start must
 * return Whole before next is called; next then yields one record at a time, and false means the
 * end, whether the file is used up, a record fails its checks or a read fails.
 */
#include "UndoReader.h"

#include "volumes/ByteRange.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstring>

namespace velnar {
namespace jobs {

namespace {

// A record never covers more than the range library appends at a time.
constexpr uint64_t kMostPerRecord = uint64_t(8) << 20;

} // namespace

UndoReader::UndoReader(int fd, uint64_t at, uint64_t length, uint64_t imageSize)
    : m_fd(fd), m_at(at), m_length(length), m_imageSize(imageSize)
{
}

UndoReader::Start UndoReader::start()
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Start::Foreign;
    m_size = uint64_t(st.st_size);
    undo::Header &h = m_header;
    // The checksum comes before the fields are compared, so a torn header is NotWhole and only an
    // intact one can be Foreign.
    if (m_size < sizeof h || volumes::ByteRange::readAt(m_fd, 0, &h, sizeof h) != 0
        || std::memcmp(h.magic, undo::kMagic, sizeof h.magic) != 0 || h.crc != undo::crc32(&h, offsetof(undo::Header, crc)))
        return Start::NotWhole;
    // Subtracting after m_at is checked avoids the overflow that m_at + m_length could have.
    if (h.version != undo::kVersion || h.granule != undo::kGranule || h.at != m_at || h.length != m_length
        || m_at > m_imageSize || m_length > m_imageSize - m_at)
        return Start::Foreign;
    m_pos = sizeof h;
    return Start::Whole;
}

bool UndoReader::next(undo::Record &head, std::vector<uint8_t> &payload)
{
    if (m_pos == 0 || m_size - m_pos < sizeof head)
        return false;
    // The limits on length and position hold before payload is sized from them.
    if (volumes::ByteRange::readAt(m_fd, m_pos, &head, sizeof head) != 0 || head.magic != undo::kRecordMagic
        || head.crc != undo::crc32(&head, offsetof(undo::Record, crc))
        || (head.flags & ~(undo::kZeros | undo::kNewSums)) != 0 || head.flags == (undo::kZeros | undo::kNewSums)
        || head.length == 0 || head.length > kMostPerRecord || head.at % undo::kGranule != 0 || head.at > m_length
        || head.length > m_length - head.at)
        return false;
    // A record of sums for 8192 bytes carries 2 * 4 = 8 bytes, so from position 64 the next head
    // is at 104.
    const uint64_t bytes = undo::payloadBytes(head);
    if (m_size - m_pos - sizeof head < bytes)
        return false;
    payload.resize(size_t(bytes));
    if (bytes
        && (volumes::ByteRange::readAt(m_fd, m_pos + sizeof head, payload.data(), bytes) != 0
            || undo::crc32(payload.data(), size_t(bytes)) != head.dataCrc))
        return false;
    // Moves only past a whole record, so a rejected one is not skipped.
    m_pos += sizeof head + bytes;
    return true;
}

} // namespace jobs
} // namespace velnar
