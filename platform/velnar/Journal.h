// The journal beside an image ("<image>.velnar-journal"): what a commit is doing to the image at
// a moment when a kill would leave the user's data in neither its old nor its new place, so the
// next start can finish or undo it (JournalRecovery).
//
// It holds one record at a time. A record goes to the older of two slots and is made durable
// (fdatasync) before the step it describes begins; the slot with the higher sequence number and
// a good checksum is the current one, so a write cut short leaves the previous record in force.
// Each slot has its own area for bytes a step overwrites before they have been moved.
//
// A record is acted on only when the image holds, in full, every byte its repair relies on in a
// state the record allows: it keeps checksums of those bytes (a move's of every chunk it moved,
// a patch's of every sector it writes, ...). Nothing else ties a journal to its image: an image
// copied or renamed with its journal is repaired as the original would be.
//
// A record names no file. The one file a repair may read besides the image (a resize's undo log,
// a conversion's new volume) lies beside it under the image's name with the suffix of its role,
// as the journal does, and is made (durably) before the record that needs it: whatever carries
// the image with its files (cp img*, cp -a, rsync, tar, mv) carries the repair whole, under any
// new name.
#ifndef VELNAR_JOURNAL_H
#define VELNAR_JOURNAL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velnar {

class DiskImage;

// A block of the image and the checksums it may hold when the record is acted on (one: it must
// be as it was; two: as it was or as the step leaves it).
struct JournalSample {
    uint64_t at = 0;     // bytes into the image
    uint32_t length = 0; // at most kSampleBytes
    uint32_t count = 1;
    std::array<uint32_t, 2> crc{};

    bool accepts(uint32_t value) const { return crc[0] == value || (count > 1 && crc[1] == value); }
};

// The checksum of [at, at+length) of the bytes a move carries, counted from the start of what it
// moves, wherever they lie now (MoveSums); of a Commit, of the image at sumsAt + at.
struct JournalSum {
    uint64_t at = 0, length = 0;
    uint32_t crc = 0;
};

using TableSectors = std::vector<std::pair<uint64_t, std::array<uint8_t, 512>>>;

struct JournalRecord {
    enum Kind : uint32_t { None = 0, Move = 1, Commit = 2, Patch = 3, Resize = 4 };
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

    // Commit: the bytes of the file beside the image (Journal::writeBackFor) go to [writeBackAt,
    // +writeBackLength) of the image, then the table sectors, then the sidecar text (when
    // hasSidecar), all redone at the next start.
    // Move: the table sectors the move overwrites (a logical's own EBR when it moves left over
    // it), written back once the move is put back.
    uint64_t writeBackAt = 0, writeBackLength = 0;
    bool writeBack = false;
    TableSectors sectors;
    bool hasSidecar = false;
    std::string sidecar;

    // Patch: ranges (bytes) of the image that get new bytes, the backup holding them in order;
    // redone at the next start, then its table sectors and sidecar, when it has them (a grow's
    // new entry). An in-place change of a file system's metadata.
    std::vector<std::pair<uint64_t, uint64_t>> extents;

    // What the step is, for the log when the next start finishes it ("a copy of ... onto it").
    std::string note;

    // Filled by a journal bound to its image: the partition the step works on as the table
    // names it when the step began (bytes; 0 length: none). A Commit's write-back: the partition
    // the volume written back was made for.
    uint64_t partStart = 0, partLength = 0;
    // Blocks of the image and what each must hold for the record to be acted on.
    std::vector<JournalSample> samples;
    // Commit: blocks the step overwrites first, as they were before it; when every one still
    // holds that, the step never began and there is nothing to finish.
    std::vector<JournalSample> untouched;
    // Move: the sums of every byte it has moved, taken as it read them; a repair's cover all it
    // moves back. Commit that points the table at a move's result: that move's sums of the data
    // at sumsAt. With hiddenSector set, a boot sector's place field counts as zeros in them.
    std::vector<JournalSum> sums;
    uint64_t sumsAt = 0;
    // Move: the sums of the bytes of the step under way, read whole before it began (a step
    // that keeps a backup of them).
    std::vector<JournalSum> stepSums;
    // Commit with a write-back: the sums of [writeBackAt, +writeBackLength), chunk by chunk (at
    // from writeBackAt), as the image held it before and as the file holds it. A record that
    // comes with both, one sum a chunk (jobs::RangeSums), keeps them; the journal reads both
    // for one that does not.
    std::vector<JournalSum> writeBackWas, writeBackIs;

    // Whether the work this record tells of is over: a move that reached its end (put back or
    // done, its table still to come), or no work at all. A commit and a patch are over only once
    // the journal is told (finish()).
    bool finished() const;

    // Resize: a resizer works in place on [undoAt, +undoLength) of the image, and the undo log
    // beside it (Journal::undoLogFor, jobs/UndoLog) holds the old bytes of every block it
    // changed, and the checksums of every state a write of the resizer left such a block in.
    // undoId is the log's own (in its header): the log is made before the record and the record
    // before the resizer starts, so the sums of what it writes can only come with the log, made
    // durable before each write. Until a Commit replaces the record (update()), the repair puts
    // the old bytes back, then writes sectors and the sidecar: the table the disk had before.
    // Over only once the journal is told.
    uint64_t undoAt = 0, undoLength = 0, undoId = 0;

    // Move, while a section of it goes in lanes (sectionLength not 0): the sectionLength bytes
    // after the done ones are cut into lanes of laneLength from the moving edge, each moved by
    // the shift on its own, and laneDone bytes of every lane (at most its length) are durably at
    // dst. The backup holds the shift-long block at the far end of each lane but the last: the
    // next lane's first step overwrites it before its own lane moves it, last. Once the section
    // is done its bytes count as done.
    uint64_t sectionLength = 0, laneLength = 0, laneDone = 0;
};

class Journal {
public:
    static std::string pathFor(const std::string &imagePath) { return imagePath + ".velnar-journal"; }
    // The files a repair reads, beside the image as its journal is: a resize's undo log and the
    // new volume a conversion writes back.
    static std::string undoLogFor(const std::string &imagePath) { return imagePath + ".velnar-undo"; }
    static std::string writeBackFor(const std::string &imagePath) { return imagePath + ".velnar-part"; }
    // The one of them the repair of record reads (empty: none).
    static std::string fileFor(const std::string &imagePath, const JournalRecord &record);
    // Both, for what clears or sets them aside.
    static std::vector<std::string> filesFor(const std::string &imagePath)
    {
        return {undoLogFor(imagePath), writeBackFor(imagePath)};
    }
    // The most bytes one record's backup may hold: a move by less than a chunk goes in steps of
    // this length, and a sync costs the disk as much as writing a few MiB, so they are long.
    static constexpr uint64_t kBackupBytes = uint64_t(32) << 20;
    // The most sectors one Patch record changes: each has a sample of its own.
    static constexpr uint64_t kMostPatchSectors = 4096;
    // The bytes one sample covers.
    static constexpr uint32_t kSampleBytes = 4096;

    // image, when given, binds the journal to it: every record then samples the state of the
    // image the step relies on.
    explicit Journal(std::string path, DiskImage *image = nullptr);
    ~Journal();
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    const std::string &path() const { return m_path; }
    DiskImage *image() const { return m_image; }

    // Makes the file (a new one, never through a link, mode 0600) with all its space
    // allocated, so that a full host file system stops a commit before it starts (VE_ENOSPC),
    // not in the middle, and its name durable in its folder. A journal already under the name
    // holds a repair not yet done (a start finishes or sets aside every other):
    // VE_UPDATE_PARTITION, and it is left as it is.
    int open();
    // Writes the record (and the backup bytes of a Move or Patch) durably over the older slot.
    // A record that begins other work while the one in force is not finished() is refused with
    // VE_UPDATE_PARTITION: a failed commit or a move half done is what the repair needs. A move
    // goes on with Move records; a commit goes on only through update().
    int write(const JournalRecord &record, const uint8_t *backup = nullptr, uint64_t backupLength = 0);
    // Replaces the record in force by the next state of the same work (a commit whose table
    // changes as its step goes on).
    int update(const JournalRecord &record, const uint8_t *backup = nullptr, uint64_t backupLength = 0);
    // Writes the next record of the move in force with the same backup as the record in force,
    // without writing its bytes again: the older slot's area must hold them already (the move
    // wrote its record with them twice). VE_EINVAL when it does not.
    int writeKeepingBackup(const JournalRecord &record);
    // Records that the work in force is done. A file beside the image that it needed is then
    // the engine's leftover, which the next start clears.
    int finish();
    // Takes up a record loaded from the file (a repair), so that the repair's own records go on
    // from it.
    int resume(const JournalRecord &record);
    // Records that nothing is under way, then removes the file.
    int clear();
    void close();
    // Lets go of the file and of the record in force, without writing: the file was moved
    // aside or is gone.
    void forget();

    const JournalRecord &current() const { return m_current; }

    // Whether the record in force of some journal of this process still needs the file at path
    // (a commit writes it back from there, a resize puts its old bytes back from there): its
    // owner must leave it for the repair.
    static bool needs(const std::string &path);

    enum class Found { Nothing, Record, Empty, Damaged };
    // What lies at path: Nothing when no file is there; Empty for a journal made but never
    // written; Record with the current record; Damaged otherwise (no good slot, one of an older
    // build's format, not a regular file, a link, another user's file), why saying what is wrong.
    static Found examine(const std::string &path, JournalRecord &record, std::vector<uint8_t> &backup, std::string &why);
    // The current record of the file at path: false when there is none.
    static bool load(const std::string &path, JournalRecord &record, std::vector<uint8_t> &backup);

    // Checksum of the bytes a sample covers.
    static uint32_t checksum(const uint8_t *data, uint64_t length);
    // The data partitions ([start, end) in bytes) that the table written as sectors names and
    // the image's own table does not: where a commit points the table at data put there before.
    static std::vector<std::pair<uint64_t, uint64_t>> namedAnew(DiskImage &image, const TableSectors &sectors);

    // Moves the journal at path aside for a person to look at, keeping only its record: a copy of
    // the record in force (and its backup bytes) under "<path>.set-aside" (or "-2" up to "-4",
    // the oldest replaced when all are taken), then the journal goes. Anything else there (a
    // journal with no readable record, another user's file) is renamed as it is. The new path,
    // or empty when nothing could be moved.
    static std::string setAside(const std::string &path);

private:
    int put(const JournalRecord &record, const uint8_t *backup, uint64_t backupLength, bool keepBackup = false);
    void bind(JournalRecord &record, const uint8_t *backup, uint64_t backupLength);
    void setNeeded(const JournalRecord &record);
    // The image this journal is beside (its own path without the suffix).
    std::string imagePath() const;

    std::string m_path;
    DiskImage *m_image;
    int m_fd = -1;
    uint64_t m_sequence = 0;
    // Backup bytes: what each slot's area is known to hold (written by this object), and the
    // backup of the record in force.
    struct Area {
        bool known = false;
        uint64_t length = 0;
        uint32_t crc = 0;
        bool operator==(const Area &o) const { return known && o.known && length == o.length && crc == o.crc; }
    };
    Area m_area[2], m_held;
    JournalRecord m_current;
    std::string m_needed;
};

} // namespace velnar

#endif // VELNAR_JOURNAL_H
