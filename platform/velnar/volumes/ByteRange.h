// A byte range of an open file, read and written with pread/pwrite. Nothing outside
// [offset, offset+length) can be reached through it: a file system's numbers that point past
// its partition read as an error, not as the neighbour's bytes.
#ifndef VELNAR_BYTERANGE_H
#define VELNAR_BYTERANGE_H

#include <array>
#include <cstdint>
#include <map>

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

    // While a Capture lives, the writes of every ByteRange on its descriptor land in it instead
    // of the file, and the reads of those ranges see them: a change through a file system's
    // library can be journalled before any of it reaches the disk. Give it a descriptor of its
    // own (a dup), so that nobody else's reads see what is not written yet.
    class Capture {
    public:
        explicit Capture(int fd);
        ~Capture();
        Capture(const Capture &) = delete;
        Capture &operator=(const Capture &) = delete;

        // The sectors written, by their offset in the file, whole (the rest of a sector written
        // in part is read from the file).
        const std::map<uint64_t, std::array<uint8_t, 512>> &sectors() const { return m_sectors; }
        // A read the capture needed failed: what it holds is not to be used.
        bool failed() const { return m_failed; }

        void overlay(uint64_t offset, void *buffer, uint64_t count) const;
        void write(uint64_t offset, const void *buffer, uint64_t count);

    private:
        int m_fd;
        bool m_failed = false;
        std::map<uint64_t, std::array<uint8_t, 512>> m_sectors;
    };

private:
    int m_fd;
    uint64_t m_offset;
    uint64_t m_length;
};

} // namespace volumes
} // namespace velnar

#endif // VELNAR_BYTERANGE_H
