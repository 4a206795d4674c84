#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velnar {

int RegularFile::open(const std::string &path, int flags, uint64_t *size)
{
    // Non-blocking first: opening a FIFO for reading waits for a writer. The flag is cleared
    // once the file is known to be a regular one.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    if (size)
        *size = uint64_t(st.st_size);
    return fd;
}

bool RegularFile::read(const std::string &path, std::string &text)
{
    text.clear();
    const int fd = open(path, O_RDONLY);
    if (fd < 0)
        return false;
    bool ok = true;
    for (;;) {
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buf, size_t(n));
    }
    ::close(fd);
    if (!ok)
        text.clear();
    return ok;
}

} // namespace velnar
