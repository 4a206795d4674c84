// A byte range of an open file, read and written with pread/pwrite. Nothing outside
// [offset, offset+length) can be reached through it: a file system's numbers that point past
// its partition read as an error, not as the neighbour's bytes.
#ifndef VELNAR_BYTERANGE_H
#define VELNAR_BYTERANGE_H

#include <cstdint>

namespace velnar {
namespace volumes {

class ByteRange {
public:
    ByteRange(int fd, uint64_t offset, uint64_t length) : m_fd(fd), m_offset(offset), m_length(length) {}

    uint64_t length() const { return m_length; }
    bool contains(uint64_t at, uint64_t count) const { return at <= m_length && count <= m_length - at; }
    // Whole reads and writes; false on an I/O error or a range outside.
    bool read(uint64_t at, void *buffer, uint64_t count) const;
    bool write(uint64_t at, const void *buffer, uint64_t count) const;
    bool sync() const;

    // Whole reads and writes at a file offset, carried on through interruptions and short
    // transfers: 0, or the failure's errno (EIO when the file ends first), which errno keeps too.
    static int readAt(int fd, uint64_t offset, void *buffer, uint64_t count);
    static int writeAt(int fd, uint64_t offset, const void *buffer, uint64_t count);

private:
    int m_fd;
    uint64_t m_offset;
    uint64_t m_length;
};

} // namespace volumes
} // namespace velnar

#endif // VELNAR_BYTERANGE_H
