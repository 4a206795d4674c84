#include "ByteRange.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velnar {
namespace volumes {

int ByteRange::readAt(int fd, uint64_t offset, void *buffer, uint64_t count)
{
    auto *out = static_cast<char *>(buffer);
    while (count > 0) {
        const ssize_t n = ::pread(fd, out, size_t(std::min<uint64_t>(count, 1u << 30)), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : (errno = EIO);
        out += n;
        offset += uint64_t(n);
        count -= uint64_t(n);
    }
    return 0;
}

int ByteRange::writeAt(int fd, uint64_t offset, const void *buffer, uint64_t count)
{
    const auto *in = static_cast<const char *>(buffer);
    while (count > 0) {
        const ssize_t n = ::pwrite(fd, in, size_t(std::min<uint64_t>(count, 1u << 30)), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : (errno = EIO);
        in += n;
        offset += uint64_t(n);
        count -= uint64_t(n);
    }
    return 0;
}

bool ByteRange::read(uint64_t at, void *buffer, uint64_t count) const
{
    return contains(at, count) && readAt(m_fd, m_offset + at, buffer, count) == 0;
}

bool ByteRange::write(uint64_t at, const void *buffer, uint64_t count) const
{
    return contains(at, count) && writeAt(m_fd, m_offset + at, buffer, count) == 0;
}

bool ByteRange::sync() const
{
    return ::fdatasync(m_fd) == 0;
}

} // namespace volumes
} // namespace velnar
