// A block device over a byte range of an image file, for the tools that only take a device
// (checkers). Made only where this process may make one (it needs the rights to use
// /dev/loop-control); where not, attach() is false and the caller falls back to a copy.
#ifndef VELNAR_LOOPDEVICE_H
#define VELNAR_LOOPDEVICE_H

#include <cstdint>
#include <string>

namespace velnar {
namespace jobs {

class LoopDevice {
public:
    LoopDevice() = default;
    ~LoopDevice();
    LoopDevice(const LoopDevice &) = delete;
    LoopDevice &operator=(const LoopDevice &) = delete;

    // Backs a free loop device with [offset, offset+length) of the open file fd.
    bool attach(int fd, uint64_t offset, uint64_t length, bool readOnly);
    void detach();
    const std::string &path() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_LOOPDEVICE_H
