// The undo log of a resize made in place: beside the image under its name (Journal::undoLogFor),
// the old bytes of every block the resizer overwrote in its range (UndoFormat.h), so that a
// failed or killed resize can be put back exactly, at once or at the next start
// (JournalRecovery). It costs what the resizer changes, not the volume's size.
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

    // A name for a new log in a temporary folder: "velnar-undo-" and six random characters.
    static std::string nameIn(const std::string &folder);

    // A number for a new log's header, at random and never 0: the journal record that needs
    // the log keeps it, so that no other log is taken for this one.
    static uint64_t newId();

    // Makes the log at path for [at, at+length) of an image (RegularFile::create: never over an
    // existing file or through a link, readable by its owner only), with its header (id, or a
    // new one when 0) and its name in the folder durable: a journal record may need it from
    // then on. VE_EEXIST when the name is taken; the log stays open for the resizer to append
    // to.
    int create(const std::string &path, uint64_t at, uint64_t length, uint64_t id = 0);
    int fd() const { return m_fd; }
    void close();

    // Puts back every block the log at path holds into [at, at+length) of image, writing only
    // what differs, and flushes the image. The resizer starts only once the log's header is
    // durable, so a log that is missing or whose header is not whole was lost: VE_EINVAL, as for
    // one made for another range or a link or other non-regular file, with nothing written. The
    // log ends at its first record that is cut short. restored, when given, learns the bytes put
    // back.
    static int replay(DiskImage &image, const std::string &path, uint64_t at, uint64_t length,
                      uint64_t *restored = nullptr);
    // The same from the log open on fd (a file already checked to be the engine's own).
    static int replay(DiskImage &image, int fd, uint64_t at, uint64_t length, uint64_t *restored = nullptr);

    // Why the log open on fd may not be replayed into image (empty when it may): its header is
    // not whole, it is not the log with id, or a block it holds old bytes of holds neither those
    // nor any state the resizer's writes left it in, as the log's sums of them say (a backup put
    // in the image's place, another volume). name says which log in the reason. Reads every
    // block the log holds once.
    static std::string mismatch(DiskImage &image, int fd, uint64_t at, uint64_t length, uint64_t id,
                                const std::string &name = "its undo log");

private:
    int m_fd = -1;
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_UNDOLOG_H
