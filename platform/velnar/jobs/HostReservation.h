// Room on the host file system held for a file that is still to be written: blocks allocated
// past the file's end, which change neither its size nor what it reads, handed back a piece
// at a time just before the writes that need them. Another writer filling the host meanwhile
// takes what is free, not what is held.
#ifndef VELNAR_HOSTRESERVATION_H
#define VELNAR_HOSTRESERVATION_H

#include <cstdint>
#include <string>

namespace velnar {
namespace jobs {

class HostReservation {
public:
    HostReservation() = default;
    ~HostReservation();
    HostReservation(const HostReservation &) = delete;
    HostReservation &operator=(const HostReservation &) = delete;

    // Holds bytes past the end (at fileLength) of the file at path: 0, or VE_ENOSPC when the
    // host has not that much room (nothing is held then).
    int hold(const std::string &path, uint64_t fileLength, uint64_t bytes);
    // Hands back up to bytes of what is held, for the writes that come next.
    void release(uint64_t bytes);
    void releaseAll() { release(m_held); }
    uint64_t held() const { return m_held; }

private:
    int m_fd = -1;
    uint64_t m_end = 0;  // where the held blocks start
    uint64_t m_held = 0;
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_HOSTRESERVATION_H
