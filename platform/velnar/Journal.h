// The journal beside an image ("<image>.velnar-journal"): what a commit is doing to the image at
// a moment when a kill would leave the user's data in neither its old nor its new place, so the
// next start can finish or undo it (JournalRecovery).
//
// It holds one record at a time. A record goes to the older of two slots and is made durable
// (fdatasync) before the step it describes begins; the slot with the higher sequence number and
// a good checksum is the current one, so a write cut short leaves the previous record in force.
// Each slot has its own area for bytes a step overwrites before they have been moved.
#ifndef VELNAR_JOURNAL_H
#define VELNAR_JOURNAL_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velnar {

struct JournalRecord {
    enum Kind : uint32_t { None = 0, Move = 1, Commit = 2, Resize = 3 };
    Kind kind = None;

    // Move: [src, src+length) of the image is moving to dst (the ranges overlap). done bytes
    // from the moving edge (the back for a move right, the front for a move left) are durably at
    // dst. backup holds the bytes at backupAt that the step under way overwrites before they
    // were moved.
    uint64_t src = 0, dst = 0, length = 0, done = 0;
    uint64_t backupAt = 0;
    // A repair is finished at the next start; any other move is put back.
    bool repair = false;
    // After a move is put back, the FAT/NTFS boot sector at src is told it starts here again
    // (0: nothing to tell).
    uint64_t hiddenSector = 0;

    // Commit: the file's bytes go to [writeBackAt, +writeBackLength) of the image, then the
    // table sectors, then the sidecar text (when hasSidecar), all redone at the next start.
    uint64_t writeBackAt = 0, writeBackLength = 0;
    bool writeBack = false;
    std::vector<std::pair<uint64_t, std::array<uint8_t, 512>>> sectors;
    bool hasSidecar = false;
    std::string sidecar;

    // A temporary file of the running step; removed at the next start (after a write-back from
    // it, for a Commit).
    std::string tempPath;

    // Resize: a resizer works in place on [undoAt, +undoLength) of the image, and the undo log
    // tempPath ("velnar-undo-...", jobs/UndoLog) holds the old bytes of every block it changed.
    // Until a Commit replaces the record, the repair puts them back, then writes sectors and the
    // sidecar: the table the disk had before.
    uint64_t undoAt = 0, undoLength = 0;
};

class Journal {
public:
    static std::string pathFor(const std::string &imagePath) { return imagePath + ".velnar-journal"; }
    // The most bytes one record's backup may hold.
    static constexpr uint64_t kBackupBytes = uint64_t(4) << 20;

    explicit Journal(std::string path) : m_path(std::move(path)) {}
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    const std::string &path() const { return m_path; }

    // Creates the file with all its space allocated, so that a full host file system stops a
    // commit before it starts (VE_ENOSPC), not in the middle.
    int open();
    // Writes the record (and the backup bytes of a Move) durably over the older slot.
    int write(const JournalRecord &record, const uint8_t *backup = nullptr, uint64_t backupLength = 0);
    // Adds a temporary file to the record in force (one without backup bytes), so that a start
    // after a kill removes it.
    int nameTemp(const std::string &tempPath);
    // Records that nothing is under way, then removes the file.
    int clear();
    void close();

    // The current record of the file at path: false when there is none (no file, or no good slot).
    static bool load(const std::string &path, JournalRecord &record, std::vector<uint8_t> &backup);

private:
    std::string m_path;
    int m_fd = -1;
    uint64_t m_sequence = 0;
    JournalRecord m_current;
};

} // namespace velnar

#endif // VELNAR_JOURNAL_H
