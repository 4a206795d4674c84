// The undo log of a resize made in place: beside the image, the old bytes of every block the
// resizer overwrote in its range (UndoFormat.h), so that a failed or killed resize can be put
// back exactly, at once or at the next start (JournalRecovery). It costs what the resizer
// changes, not the volume's size.
#ifndef VELNAR_UNDOLOG_H
#define VELNAR_UNDOLOG_H

#include <cstdint>
#include <string>

namespace velnar {

class DiskImage;

namespace jobs {

class UndoLog {
public:
    UndoLog() = default;
    ~UndoLog();
    UndoLog(const UndoLog &) = delete;
    UndoLog &operator=(const UndoLog &) = delete;

    // A name for a new log in folder: "velnar-undo-" and six random characters.
    static std::string nameIn(const std::string &folder);

    // Makes the log at path for [at, at+length) of an image (RegularFile::create: never over an
    // existing file or through a link, readable by its owner only), with its header and its name
    // in the folder durable. VE_EEXIST when the name is taken; the log stays open for the
    // resizer to append to.
    int create(const std::string &path, uint64_t at, uint64_t length);
    int fd() const { return m_fd; }
    void close();

    // Puts back every block the log at path holds into [at, at+length) of image, writing only
    // what differs, and flushes the image. A log that is missing or whose header never became
    // whole was made before the resizer started: nothing to put back, 0. One made for another
    // range, or a link or other non-regular file, is VE_EINVAL with nothing written. The log
    // ends at its first record that is cut short. restored, when given, learns the bytes put
    // back.
    static int replay(DiskImage &image, const std::string &path, uint64_t at, uint64_t length,
                      uint64_t *restored = nullptr);
    // The same from the log open on fd (a file already checked to be the engine's own).
    static int replay(DiskImage &image, int fd, uint64_t at, uint64_t length, uint64_t *restored = nullptr);

private:
    int m_fd = -1;
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_UNDOLOG_H
