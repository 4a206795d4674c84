// Opening the files the engine keeps beside an image or is pointed at (images, journals,
// sidecars, the ini), and reading the small text ones whole.
//
// The open does not block, so a FIFO (or a device) under the name cannot stall a start until
// some writer appears; only a regular file is kept.
//
// Anyone who can write beside an image controls what lies there, and images are copied and
// restored together with their neighbours. So the files the engine makes itself beside an image
// (its journal, sidecar, undo log and write-back file, each under the image's name) are made
// with O_EXCL and never through a link, and one is read for a repair only when openOwn() finds
// there a regular file of this user that nobody else may write and that has no other name.
#ifndef VELNAR_REGULARFILE_H
#define VELNAR_REGULARFILE_H

#include <cstdint>
#include <string>

namespace velnar {

class RegularFile {
public:
    // A blocking descriptor of path opened with flags (close-on-exec; made with mode when
    // O_CREAT is among them); -1 when it cannot be opened or is not a regular file (errno EINVAL
    // then). size, when given, learns the file's length. O_NOFOLLOW in flags refuses a link
    // (ELOOP).
    static int open(const std::string &path, int flags, uint64_t *size = nullptr, unsigned mode = 0644);
    // The whole file into text; false when it is missing, unreadable or not a regular file.
    // flags are added to the open (O_NOFOLLOW).
    static bool read(const std::string &path, std::string &text, int flags = 0);

    // A name for a new file of the engine in folder (its temporary one): "velnar-<word>-XXXXXX",
    // XXXXXX random. Nothing is made.
    static std::string nameIn(const std::string &folder, const std::string &word);
    // Makes a new file at path, O_CREAT | O_EXCL | O_NOFOLLOW, mode 0600, open for reading and
    // writing; -1 with errno when something is already there (EEXIST) or it cannot be made.
    static int create(const std::string &path);

    // Makes the name of the file at path durable in its folder: 0, or the errno of the failure.
    // Some file systems cannot sync a folder at all (EINVAL): there a name is as durable as it
    // gets.
    static int syncFolder(const std::string &path);

    enum class Own { Yes, Missing, No };
    // Whether path names a file the engine may have made under one of its fixed names beside an
    // image (the journal, an undo log, a write-back file): a regular file of this process's
    // user with one link that nobody else may write, opened without following a link and
    // without waiting on a FIFO. Missing when nothing is there. With Yes and fd given, fd gets
    // a read-only descriptor of that very file, for the caller to use instead of the name. why
    // learns what is wrong otherwise, naming path.
    static Own openOwn(const std::string &path, std::string &why, int *fd = nullptr);
    // The same checks on a file open on fd.
    static bool ownFile(int fd, std::string &why);

    // Moves whatever is at path (a file, a link, a FIFO) aside to a free name beside it,
    // "<path>.set-aside" or "<path>.set-aside-N", without opening or following it; the new
    // path, or empty when nothing could be moved.
    static std::string setAside(const std::string &path);
    // Removes path when it is still the file fd is open on (a name swapped meanwhile is left).
    static bool removeIfSame(const std::string &path, int fd);
};

} // namespace velnar

#endif // VELNAR_REGULARFILE_H
