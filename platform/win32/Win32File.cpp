/*
 * Carries out the Win32 file calls on POSIX descriptors, where the HANDLE is simply the
 * descriptor's number. The wide-character calls convert the name and hand over to the ANSI ones,
 * which pass it through PosixPath before touching the file system. Reading, writing and resizing
 * all share the descriptor's one file position, so their order matters. Most failures are reported
 * through the thread's last error.
 */
#include "Win32File.h"

#include "Win32Error.h"
#include "Win32Path.h"
#include "Win32Text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The share mode, security, attribute and template arguments are ignored.
HANDLE CreateFileA(const char *name, DWORD access, DWORD, void *, DWORD disposition, DWORD, HANDLE)
{
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Close-on-exec keeps the file from staying open in programs this process starts.
    int flags = O_CLOEXEC;
    const bool r = access & GENERIC_READ, w = access & GENERIC_WRITE;
    // With neither access bit set the file is opened for reading, so read permission is needed
    // even then.
    flags |= (r && w) ? O_RDWR : w ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    const std::string path = PosixPath(name);
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    // Windows code takes a zero handle for "none" and would never close it: keep files off
    // the standard descriptors even when the process has closed them.
    if (fd < 3) {
        // Takes the lowest free descriptor from 3 up. If standard input was closed and open
        // returned 0, the file moves to 3 or above. The CLOEXEC form is needed because a plain
        // duplicate would lose that flag.
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        ::close(fd);
        if (moved < 0) {
            SetLastErrorFromErrno();
            return INVALID_HANDLE_VALUE;
        }
        fd = moved;
    }
    // Windows refuses to open a folder as a file.
    struct stat st;
    // A read-only open of a folder succeeds on POSIX, so it has to be caught afterwards. A folder
    // opened for writing already failed with EISDIR, which gives the same ERROR_ACCESS_DENIED.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Clears an older code, also when the file existed before.
    SetLastError(ERROR_SUCCESS);
    return fd;
}

HANDLE CreateFileW(const WCHAR *name, DWORD access, DWORD shareMode, void *security,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile)
{
    // A null name becomes an empty one, which CreateFileA refuses with ERROR_PATH_NOT_FOUND.
    const std::string ansi = name ? WideToAnsiText(name) : std::string();
    return CreateFileA(ansi.c_str(), access, shareMode, security, disposition, flagsAndAttributes,
                       templateFile);
}

// Repeats short reads until count bytes have arrived or the input ends, so on a pipe it may wait
// for the full count. The end of the file is no failure: the result is TRUE with fewer bytes, or
// 0.
BOOL ReadFile(HANDLE file, void *buffer, DWORD count, DWORD *read, void *)
{
    DWORD total = 0;
    while (total < count) {
        const ssize_t n = ::read(int(file), static_cast<char *>(buffer) + total, count - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes that arrived before the error are still reported, as the file position has
            // moved past them.
            if (read)
                *read = total;
            SetLastErrorFromErrno();
            return FALSE;
        }
        if (n == 0)
            break;
        total += DWORD(n);
    }
    if (read)
        *read = total;
    return TRUE;
}

// Repeats partial writes until everything is written. After an error, written tells how much went
// out before it.
BOOL WriteFile(HANDLE file, const void *buffer, DWORD count, DWORD *written, void *)
{
    DWORD total = 0;
    while (total < count) {
        const ssize_t n = ::write(int(file), static_cast<const char *>(buffer) + total, count - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (written)
                *written = total;
            SetLastErrorFromErrno();
            return FALSE;
        }
        total += DWORD(n);
    }
    if (written)
        *written = total;
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE file, int64_t distance, int64_t *newPosition, DWORD method)
{
    // Any method other than FILE_BEGIN and FILE_CURRENT counts from the end: distance -10 in a
    // file of 100 bytes gives position 90.
    const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(int(file), off_t(distance), whence);
    if (pos < 0) {
        if (errno == EINVAL)
            SetLastError(ERROR_INVALID_PARAMETER); // a position before the start
        else
            SetLastErrorFromErrno();
        return FALSE;
    }
    if (newPosition)
        *newPosition = pos;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE file)
{
    // The current position becomes the new size, so callers seek first. Growing the file fills the
    // gap with zeros, and the position itself stays where it is.
    const off_t pos = ::lseek(int(file), 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(int(file), pos) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    if (handle == INVALID_HANDLE_VALUE || ::close(int(handle)) != 0) {
        // Every failure of close is reported with this one code, whatever errno says.
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(const char *name)
{
    struct stat st;
    // stat follows symbolic links, so the attributes are those of the target.
    if (!name || ::stat(PosixPath(name).c_str(), &st) != 0) {
        SetLastErrorFromErrno();
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= FILE_ATTRIBUTE_DIRECTORY;
    // Read-only means that nobody has write permission: mode 0444 has the mark, 0644 does not,
    // even if the caller is not the owner.
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        attr |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL stands only alone, when no other attribute was found.
    return attr ? attr : FILE_ATTRIBUTE_NORMAL;
}

DWORD GetFileAttributesW(const WCHAR *name)
{
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    return GetFileAttributesA(WideToAnsiText(name).c_str());
}
