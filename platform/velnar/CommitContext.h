// What an operation works with at commit: the disks as they stand now (each operation leaves
// them as its preview said), their images, journals and sidecars, and the reporter of the
// running call.
#ifndef VELNAR_COMMITCONTEXT_H
#define VELNAR_COMMITCONTEXT_H

#include "Journal.h"
#include "Layout.h"
#include "jobs/Jobs.h"

#include <string>
#include <vector>

namespace velnar {

class DiskImage;
class ProgressReporter;

class CommitContext {
public:
    CommitContext(std::vector<Layout> &layouts, std::vector<DiskImage *> images, std::vector<Journal *> journals,
                  std::vector<std::string> sidecarPaths, std::vector<DiskTable> tables, ProgressReporter &reporter)
        : layouts(layouts),
          images(std::move(images)),
          journals(std::move(journals)),
          sidecarPaths(std::move(sidecarPaths)),
          tables(std::move(tables)),
          reporter(reporter),
          m_prepared(this->images.size())
    {
    }

    DiskImage &image(int disk) { return *images[size_t(disk)]; }
    Journal &journal(int disk) { return *journals[size_t(disk)]; }

    // A result a tool left in the write-back file beside the image (Journal::writeBackFor), to
    // be written over [at, at+length) of the image together with the table. was and is, when the
    // step brings them, are the sums of that range of the image and of the file, one a chunk of
    // MoveSums::chunkFor(length), which the step took as it read both for its own work
    // (jobs::RangeSums); without them the journal reads both to take them.
    struct WriteBack {
        uint64_t at = 0;
        uint64_t length = 0;
        std::vector<JournalSum> was, is;
    };

    // Data a step put where next's new entry points, before the table names it (a copy's), and
    // the sums of all of it taken as the step read it (MoveSums, from at). masked: a boot
    // sector's place field counts as zeros in them.
    struct Placed {
        uint64_t at = 0;
        std::vector<JournalSum> sums;
        bool masked = false;
    };

    // Writes the table and the sidecar of next to the disk (and first, writeBack when given) and
    // makes it the disk's layout. The journal holds all of it before any is written, so a kill
    // on the way is finished at the next start, and a failure by the recovery the engine runs at
    // once. Refused with VE_EBUSY, before anything is written, when the table on the disk is no
    // longer the one this engine read or wrote last; with VE_UPDATE_PARTITION while the journal
    // still holds work that failed (its repair comes first).
    // With placed, the record proves that data by its sums in full before a repair writes the table.
    int commitLayout(int disk, const Layout &next, const WriteBack *writeBack = nullptr, const Placed *placed = nullptr);

    // A change of the table that a long step leads to (a shred, a disk copy). prepareLayout
    // puts next in the journal before the step begins, so that a kill or a failure during the
    // step ends with next on the disk at the next start (or at once): never with a table that
    // names half-overwritten data. untouched are blocks (bytes, at most Journal::kSampleBytes
    // each) the step overwrites first, as they are now: while they all still are, the step never
    // began and nothing is finished. note says what the step is, for the log.
    int prepareLayout(int disk, const Layout &next, const std::string &note,
                      const std::vector<std::pair<uint64_t, uint32_t>> &untouched);
    // Writes the prepared layout. With keep, its record stays in force: a step that goes on
    // after it (a disk copy's) still ends with this layout when it is cut short.
    int applyPrepared(int disk, bool keep = false);
    // The step never began: the prepared layout is dropped, the disk keeps its table.
    int dropPrepared(int disk);
    // Replaces the prepared layout by next and writes it: the step reached its end. The MBR's
    // boot code comes from bootFrom's when given (a disk copy's source).
    int commitPrepared(int disk, const Layout &next, DiskImage *bootFrom = nullptr);

    // An in-place change of a file system's metadata: patches (whole sectors, inside the
    // partition [partStart, +partLength), in bytes) go to the disk from one journal record, so
    // that a kill or a failure leaves the old volume or the new one, never a mix.
    int commitPatch(int disk, uint64_t partStart, uint64_t partLength, const std::vector<jobs::Patch> &patches,
                    const std::string &note);
    // The same with the table and sidecar of next, from the same record: written before the
    // patches (a grow's longer entry), and next is the disk's layout once they are.
    int commitPatch(int disk, uint64_t partStart, uint64_t partLength, const std::vector<jobs::Patch> &patches,
                    const std::string &note, const Layout &next);

    // A file system resized in place (jobs::resizeFileSystem). journalResize records, once the
    // undo log beside the image is made (Journal::undoLogFor, its header carrying id) and
    // before the resizer writes, that [at, at+length) of the disk may change and that the log
    // keeps the old bytes of whatever does and the sums of what the resizer writes: until
    // commitResized replaces the record, a kill or a failure ends with those bytes put back and
    // the table and sidecar of fallback written (the layout the disk has, or had after a move
    // the resize follows).
    int journalResize(int disk, const Layout &fallback, uint64_t at, uint64_t length, uint64_t id);
    // Writes next, whose entry names the resized file system, as the end of the resize journalled
    // last, then removes the undo log, useless from then on (a start after a kill removes it).
    int commitResized(int disk, const Layout &next);
    // Writes only the sidecar (letters are not in the table).
    int commitSidecar(int disk, const Layout &next);

    // VE_EBUSY when the table on the disk is no longer the one this engine read or wrote last
    // (another writer changed it); 0 otherwise.
    int checkTable(int disk);
    // Takes the table on the disk now as the one this engine wrote (after writing it raw).
    void tableWritten(int disk);

    // The table on the disk now: 0, or the reader's code.
    static int readTable(DiskImage &image, DiskTable &table);
    static bool sameTable(const DiskTable &a, const DiskTable &b);

    std::vector<Layout> &layouts;
    std::vector<DiskImage *> images;
    std::vector<Journal *> journals;
    std::vector<std::string> sidecarPaths;
    // The table each disk had when this engine read or last wrote it.
    std::vector<DiskTable> tables;
    ProgressReporter &reporter;

private:
    static std::string sidecarText(const Layout &layout);
    // The journal record that writes next (and writeBack), and prepares its sidecar text; 0 or
    // the code that stops the commit before anything is written.
    int recordFor(int disk, const Layout &next, const WriteBack *writeBack, DiskImage *bootFrom,
                  JournalRecord &record);
    // Carries out a journalled record of the disk and makes next its layout.
    int apply(int disk, const JournalRecord &record, const Layout &next);
    // After failure while the record in force was carried out: the repair the engine would
    // make anyway, at once. 0 when it completed the change (the log says so), else failure.
    int repaired(int disk, int failure);
    // Tells the journal that the change of the record in force is on the disk. Its failure is
    // the journal's: the change stands and the answer is 0.
    int finished(int disk);
    // The same for a record that writes next: once completed, next is the disk's layout.
    int completedBy(int disk, int failure, const Layout &next);

    int patch(int disk, uint64_t partStart, uint64_t partLength, const std::vector<jobs::Patch> &patches,
              const std::string &note, const Layout *next);

    struct Prepared {
        JournalRecord record;
        Layout layout;
    };
    std::vector<Prepared> m_prepared;
};

} // namespace velnar

#endif // VELNAR_COMMITCONTEXT_H
