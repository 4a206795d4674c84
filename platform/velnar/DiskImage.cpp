/*
 * Gives byte-addressed access to a regular file used as a disk and turns system errors into VE_
 * codes. Reads, writes and hole punching are refused unless the image is open and the range lies
 * inside m_size; reserve may pass that end and moves it. open begins with close, which resets
 * descriptor, size and lock flag together, so one object can serve several images in turn.
 */
#include "DiskImage.h"

#include "EngineInterface.h"
#include "RegularFile.h"
#include "volumes/ByteRange.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velnar {

DiskImage::~DiskImage()
{
    close();
}

int DiskImage::open(const std::string &path, bool writable)
{
    close();
    uint64_t size = 0;
    const int fd = RegularFile::open(path, writable ? O_RDWR : O_RDONLY, &size);
    if (fd < 0)
        return VE_OPEN_DISK;
    m_fd = fd;
    m_path = path;
    m_size = size;
    m_writable = writable;
    return VE_OK;
}

void DiskImage::close()
{
    if (m_fd >= 0)
        ::close(m_fd); // drops the lock with it
    m_fd = -1;
    m_size = 0;
    m_locked = false;
    m_writable = false;
}

std::unique_ptr<DiskImage> DiskImage::companion() const
{
    return std::make_unique<DiskImage>();
}

// Subtracts rather than adds, since offset + length could wrap: with size 4096, offset 1024 and
// length 2^64 - 512 the sum would be 512 and pass.
static bool inRange(uint64_t offset, uint64_t length, uint64_t size)
{
    return offset <= size && length <= size - offset;
}

int DiskImage::read(uint64_t offset, void *buffer, uint64_t length)
{
    if (m_fd < 0 || !inRange(offset, length, m_size))
        return VE_READ_DISK;
    return volumes::ByteRange::readAt(m_fd, offset, buffer, length) == 0 ? VE_OK : VE_READ_DISK;
}

int DiskImage::write(uint64_t offset, const void *buffer, uint64_t length)
{
    if (m_fd < 0 || !inRange(offset, length, m_size))
        return VE_WRITE_DISK;
    const int err = volumes::ByteRange::writeAt(m_fd, offset, buffer, length);
    return err == 0 ? VE_OK : writeError(err);
}

// Lists the parts of the range that hold data, clipped to it. For [0, 1 MiB) with data only in
// [256 KiB, 512 KiB) it gives one run of 256 KiB at 256 KiB. An empty list means all hole, but
// also a closed image or a bad range.
std::vector<Extent> DiskImage::dataExtents(uint64_t offset, uint64_t length) const
{
    std::vector<Extent> runs;
    if (m_fd < 0 || !inRange(offset, length, m_size) || length == 0)
        return runs;
    const uint64_t end = offset + length;
    uint64_t pos = offset;
    while (pos < end) {
        off_t data = ::lseek(m_fd, off_t(pos), SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break; // only a hole remains
            runs.push_back({pos, end - pos}); // no hole reporting: all data
            break;
        }
        if (uint64_t(data) >= end)
            break;
        off_t hole = ::lseek(m_fd, data, SEEK_HOLE);
        uint64_t runEnd = hole < 0 ? end : std::min<uint64_t>(uint64_t(hole), end);
        runs.push_back({uint64_t(data), runEnd - uint64_t(data)});
        pos = runEnd;
    }
    return runs;
}

int DiskImage::punchHole(uint64_t offset, uint64_t length)
{
    if (m_fd < 0 || !inRange(offset, length, m_size))
        return VE_WRITE_DISK;
    if (length == 0)
        return VE_OK;
    if (::fallocate(m_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(length)) == 0)
        return VE_OK;
    // Whatever made the punch fail, the range must still read as zeros, so they are written in
    // pieces of at most 1 MiB: 2.5 MiB takes three writes. A failure part way leaves the front
    // zeroed.
    static const std::vector<char> zeros(1 << 20, 0);
    while (length > 0) {
        uint64_t n = std::min<uint64_t>(length, zeros.size());
        int rc = write(offset, zeros.data(), n);
        if (rc != VE_OK)
            return rc;
        offset += n;
        length -= n;
    }
    return VE_OK;
}

int DiskImage::flush()
{
    if (m_fd < 0)
        return VE_WRITE_DISK;
    return ::fdatasync(m_fd) == 0 ? VE_OK : writeError(errno);
}

int DiskImage::reserve(uint64_t offset, uint64_t length)
{
    if (m_fd < 0)
        return VE_WRITE_DISK;
    if (length == 0)
        return VE_OK;
    if (::fallocate(m_fd, 0, off_t(offset), off_t(length)) != 0) {
        if (errno != EOPNOTSUPP)
            return writeError(errno);
        // No allocation here (tmpfs of old, some network file systems): growing is all we can do.
        if (offset + length > m_size && ::ftruncate(m_fd, off_t(offset + length)) != 0)
            return writeError(errno);
    }
    // Reads and writes are checked against m_size, so it must follow the file; max keeps a
    // reservation inside the image from shrinking it.
    m_size = std::max(m_size, offset + length);
    return VE_OK;
}

bool DiskImage::tryLock()
{
    if (m_fd < 0)
        return false;
    // flock ties the lock to this open file, so a second open of the same image cannot take it
    // even within one process. LOCK_NB fails at once instead of waiting.
    m_locked = m_locked || ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    return m_locked;
}

// A used-up quota counts as a full disk; other errors become the general write failure.
int writeError(int error)
{
    return error == ENOSPC || error == EDQUOT ? VE_ENOSPC : VE_WRITE_DISK;
}

} // namespace velnar
