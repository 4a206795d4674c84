#include "LoopDevice.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velnar {
namespace jobs {

LoopDevice::~LoopDevice()
{
    detach();
}

bool LoopDevice::attach(int fd, uint64_t offset, uint64_t length, bool readOnly)
{
    detach();
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0)
        return false;
    // Another process may take the device between asking and configuring it: ask again then.
    for (int attempt = 0; attempt < 8 && m_fd < 0; ++attempt) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0)
            break;
        const std::string path = "/dev/loop" + std::to_string(number);
        const int dev = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
        if (dev < 0)
            break; // no device node here (a container without them): no loop devices
        loop_config config;
        std::memset(&config, 0, sizeof config);
        config.fd = uint32_t(fd);
        config.info.lo_offset = offset;
        config.info.lo_sizelimit = length;
        // Cleared by the kernel once the last user closes it, even if this process dies.
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR | (readOnly ? LO_FLAGS_READ_ONLY : 0);
        if (::ioctl(dev, LOOP_CONFIGURE, &config) == 0) {
            m_fd = dev;
            m_path = path;
            break;
        }
        const int err = errno;
        ::close(dev);
        if (err != EBUSY)
            break;
    }
    ::close(control);
    return m_fd >= 0;
}

void LoopDevice::detach()
{
    if (m_fd < 0)
        return;
    ::ioctl(m_fd, LOOP_CLR_FD, 0);
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

} // namespace jobs
} // namespace velnar
