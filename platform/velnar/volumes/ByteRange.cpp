#include "ByteRange.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velnar {
namespace volumes {

bool ByteRange::read(uint64_t at, void *buffer, uint64_t count) const
{
    if (!contains(at, count))
        return false;
    auto *out = static_cast<char *>(buffer);
    while (count > 0) {
        const ssize_t n = ::pread(m_fd, out, size_t(std::min<uint64_t>(count, 1u << 30)), off_t(m_offset + at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        at += uint64_t(n);
        count -= uint64_t(n);
    }
    return true;
}

bool ByteRange::write(uint64_t at, const void *buffer, uint64_t count) const
{
    if (!contains(at, count))
        return false;
    const auto *in = static_cast<const char *>(buffer);
    while (count > 0) {
        const ssize_t n = ::pwrite(m_fd, in, size_t(std::min<uint64_t>(count, 1u << 30)), off_t(m_offset + at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        in += n;
        at += uint64_t(n);
        count -= uint64_t(n);
    }
    return true;
}

bool ByteRange::sync() const
{
    return ::fdatasync(m_fd) == 0;
}

} // namespace volumes
} // namespace velnar
