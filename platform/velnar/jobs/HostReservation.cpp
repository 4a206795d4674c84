#include "HostReservation.h"

#include "DiskImage.h"
#include "EngineInterface.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velnar {
namespace jobs {

namespace {

constexpr uint64_t kBlock = 4096;

} // namespace

HostReservation::~HostReservation()
{
    releaseAll();
    if (m_fd >= 0)
        ::close(m_fd);
}

int HostReservation::hold(const std::string &path, uint64_t fileLength, uint64_t bytes)
{
    releaseAll();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0)
        return VE_OPEN_DISK;
    m_end = (fileLength + kBlock - 1) / kBlock * kBlock;
    bytes = (bytes + kBlock - 1) / kBlock * kBlock;
    if (bytes && ::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, off_t(m_end), off_t(bytes)) != 0) {
        const int error = errno;
        // What a failed call allocated before it gave up goes back.
        ::fallocate(m_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(m_end), off_t(bytes));
        // A host file system that cannot hold room this way is only checked, not held.
        return error == EOPNOTSUPP ? VE_OK : writeError(error);
    }
    m_held = bytes;
    return VE_OK;
}

void HostReservation::release(uint64_t bytes)
{
    bytes = std::min(m_held, (bytes + kBlock - 1) / kBlock * kBlock);
    if (bytes == 0 || m_fd < 0)
        return;
    // From the far end, so what stays held stays one run.
    m_held -= bytes;
    ::fallocate(m_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(m_end + m_held), off_t(bytes));
}

} // namespace jobs
} // namespace velnar
