/*
 * Opens, creates, checks and renames files whose names others may have tampered with. Checks are
 * made with fstat() on the open descriptor, not on the name, so what was examined is what the
 * caller goes on to use. open() asks only for a regular file, while openOwn() adds the ownership
 * tests of ownFile(); both clear O_NONBLOCK before they hand the descriptor over, and the caller
 * closes it.
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace velnar {

namespace {

// "a.img" gives ".", "/a.img" gives "/" and "/x/a.img" gives "/x", so the result can always be
// opened as a folder.
std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool blocking(int fd)
{
    const int status = ::fcntl(fd, F_GETFL);
    return status >= 0 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0;
}

} // namespace

int RegularFile::open(const std::string &path, int flags, uint64_t *size, unsigned mode)
{
    // Non-blocking first: opening a FIFO for reading waits for a writer. The flag is cleared
    // once the file is known to be a regular one.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close(), which could change errno; the failed fstat() is reported as EINVAL
        // too.
        errno = EINVAL;
        return -1;
    }
    if (!blocking(fd)) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    if (size)
        *size = uint64_t(st.st_size);
    return fd;
}

bool RegularFile::read(const std::string &path, std::string &text, int flags)
{
    text.clear();
    const int fd = open(path, O_RDONLY | flags);
    if (fd < 0)
        return false;
    bool ok = true;
    for (;;) {
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file. A real error, even after some blocks were read, fails the
        // whole call, and the partial text is dropped below.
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

std::string RegularFile::nameIn(const std::string &folder, const std::string &word)
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) {
        // Only uniqueness matters here (create() refuses a name in use): the time will do.
        uint64_t t = uint64_t(::getpid()) * 1000003u ^ uint64_t(::time(nullptr));
        for (unsigned char &c : random) {
            // Bits 33 to 40 are taken because the low bits of a generator that wraps at 64 bits
            // repeat in short cycles.
            c = static_cast<unsigned char>(t >> 33);
            t = t * 6364136223846793005ull + 1442695040888963407ull;
        }
    }
    std::string name = "velnar-" + word + "-";
    // A byte of 200 gives index 200 % 62 = 14, the letter O.
    for (unsigned char c : random)
        name += kChars[c % 62];
    return folder.empty() ? name : folder.back() == '/' ? folder + name : folder + "/" + name;
}

int RegularFile::create(const std::string &path)
{
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
}

// Stops at the first test that fails, so why holds one reason, and it is left alone on success.
// The mask 022 is the write bit of group and others: 0644 passes, 0664 does not.
bool RegularFile::ownFile(int fd, std::string &why)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = "it cannot be examined";
        return false;
    }
    if (!S_ISREG(st.st_mode))
        why = "it is not a regular file";
    else if (st.st_uid != ::geteuid())
        why = "it belongs to another user";
    else if (st.st_nlink != 1)
        why = "it has another name (a hard link)";
    else if (st.st_mode & 022)
        why = "others may write to it";
    else
        return true;
    return false;
}

int RegularFile::syncFolder(const std::string &path)
{
    const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errno;
    // errno is read before close() can replace it.
    const int err = ::fsync(dir) == 0 ? 0 : errno;
    ::close(dir);
    return err == EINVAL ? 0 : err;
}

RegularFile::Own RegularFile::openOwn(const std::string &path, std::string &why, int *fdOut)
{
    if (fdOut)
        *fdOut = -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    const int err = errno;
    if (fd < 0) {
        if (err == ENOENT)
            return Own::Missing;
        why = "\"" + path + "\" " + (err == ELOOP ? std::string("is a link") : "cannot be opened");
        return Own::No;
    }
    std::string wrong;
    // ownFile() runs first and fills wrong when it refuses; if it is still empty here, clearing
    // O_NONBLOCK is what failed.
    if (!ownFile(fd, wrong) || !blocking(fd)) {
        why = "\"" + path + "\": " + (wrong.empty() ? "it cannot be read" : wrong);
        ::close(fd);
        return Own::No;
    }
    if (fdOut)
        *fdOut = fd;
    else
        ::close(fd);
    return Own::Yes;
}

std::string RegularFile::setAside(const std::string &path)
{
    // Tries ".set-aside", then "-2" up to "-99" after it. A taken name leads to the next one and
    // is never overwritten; when all are taken the result is empty.
    for (int n = 1; n < 100; ++n) {
        const std::string to = path + ".set-aside" + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return to;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return std::string();
        // No RENAME_NOREPLACE on this file system: a second name (a link's own, not its
        // target's), then the first one goes.
        if (::link(path.c_str(), to.c_str()) == 0) {
            ::unlink(path.c_str());
            return to;
        }
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

bool RegularFile::removeIfSame(const std::string &path, int fd)
{
    // Device and inode together identify a file. lstat() looks at the name itself, so a link put
    // there does not match even when it points to the open file.
    struct stat open {}, named {};
    if (::fstat(fd, &open) != 0 || ::lstat(path.c_str(), &named) != 0 || open.st_dev != named.st_dev
        || open.st_ino != named.st_ino)
        return false;
    return ::unlink(path.c_str()) == 0;
}

} // namespace velnar
