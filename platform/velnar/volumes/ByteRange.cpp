/*
 * Reads and writes a window of an open file by position, and can hold the writes back in memory. A
 * read or write on a range is first checked against the window, then moved by the window's offset
 * to a file position. A process-wide table maps descriptors to live captures: while one is
 * registered, writes change its copies of 512-byte sectors, and reads take the file's bytes and
 * lay those copies over them.
 */
#include "ByteRange.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace velnar {
namespace volumes {

namespace {

std::mutex g_captureLock;
std::map<int, ByteRange::Capture *> g_captures;
// Read without the lock on every call: nothing is captured almost always.
std::atomic<int> g_captureCount{0};

// The lock covers the table alone and is released on return, so a Capture must outlive the calls
// that use its descriptor.
ByteRange::Capture *captureOf(int fd)
{
    if (g_captureCount.load(std::memory_order_acquire) == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_captureLock);
    auto it = g_captures.find(fd);
    return it == g_captures.end() ? nullptr : it->second;
}

} // namespace

ByteRange::Capture::Capture(int fd) : m_fd(fd)
{
    std::lock_guard<std::mutex> lock(g_captureLock);
    // One Capture per descriptor at a time: a second would replace this entry.
    g_captures[fd] = this;
    g_captureCount.fetch_add(1, std::memory_order_release);
}

ByteRange::Capture::~Capture()
{
    std::lock_guard<std::mutex> lock(g_captureLock);
    g_captures.erase(m_fd);
    g_captureCount.fetch_sub(1, std::memory_order_release);
}

void ByteRange::Capture::overlay(uint64_t offset, void *buffer, uint64_t count) const
{
    const uint64_t end = offset + count;
    // Rounding down finds a sector that begins before the read. For offset 700 and count 400,
    // sector 512 supplies 700 to 1023 and sector 1024 supplies 1024 to 1099, at buffer position
    // 324.
    for (auto it = m_sectors.lower_bound(offset / 512 * 512); it != m_sectors.end() && it->first < end; ++it) {
        const uint64_t from = std::max(offset, it->first), to = std::min(end, it->first + 512);
        std::memcpy(static_cast<uint8_t *>(buffer) + (from - offset), it->second.data() + (from - it->first), size_t(to - from));
    }
}

void ByteRange::Capture::write(uint64_t offset, const void *buffer, uint64_t count)
{
    const auto *in = static_cast<const uint8_t *>(buffer);
    for (uint64_t sector = offset / 512 * 512; sector < offset + count; sector += 512) {
        auto it = m_sectors.find(sector);
        if (it == m_sectors.end()) {
            std::array<uint8_t, 512> bytes{};
            // A failure here, the file's end included, does not stop the write, so failed() must
            // be checked before the sectors are used.
            if (readAt(m_fd, sector, bytes.data(), 512) != 0)
                m_failed = true;
            it = m_sectors.emplace(sector, bytes).first;
        }
        const uint64_t from = std::max(offset, sector), to = std::min(offset + count, sector + 512);
        std::memcpy(it->second.data() + (from - sector), in + (from - offset), size_t(to - from));
    }
}

int ByteRange::readAt(int fd, uint64_t offset, void *buffer, uint64_t count)
{
    auto *out = static_cast<char *>(buffer);
    while (count > 0) {
        // The cap keeps the count within a 32-bit size_t; the loop fetches the rest.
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
    if (!contains(at, count) || readAt(m_fd, m_offset + at, buffer, count) != 0)
        return false;
    // Must follow the file read, which would otherwise overwrite the captured bytes.
    if (const Capture *capture = captureOf(m_fd))
        capture->overlay(m_offset + at, buffer, count);
    return true;
}

bool ByteRange::write(uint64_t at, const void *buffer, uint64_t count) const
{
    if (!contains(at, count))
        return false;
    if (Capture *capture = captureOf(m_fd)) {
        capture->write(m_offset + at, buffer, count);
        return true;
    }
    return writeAt(m_fd, m_offset + at, buffer, count) == 0;
}

bool ByteRange::sync() const
{
    // Captured writes have not reached the file, so there is nothing to flush.
    return captureOf(m_fd) || ::fdatasync(m_fd) == 0;
}

} // namespace volumes
} // namespace velnar
