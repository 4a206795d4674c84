// Puts an image right at start-up from what its journal says was under way when the engine
// stopped: a move is put back (or its repair finished), a commit of a table or a patch of a
// file system's metadata is carried out again. Runs before the disk is read, and only by the
// engine that holds the image's lock; the engine also runs it at once after a commit that
// failed half-way, so that a failed step is put right like a killed one.
//
// The journal and the files beside the image are not trusted: a record is acted on only when
// the image holds what its repair relies on (the sums of every byte a move carries or a patch
// writes, the sums an undo log keeps of every state of the blocks it puts back, the samples of
// the table), every range in it lies inside the image and is the one the engine writes for the
// partition it names (a move takes it whole, a write-back is that partition), its table sectors
// are the image's own MBR and EBR places, and the file its repair reads (an undo log, a volume
// to write back) lies beside the image under the image's name, whole, and is the engine's own.
// Anything else is set aside (renamed, never replayed or deleted) with the files beside it, and
// the image is left as it is; such a file that no record in force needs is the engine's
// leftover, and goes.
#ifndef VELNAR_JOURNALRECOVERY_H
#define VELNAR_JOURNALRECOVERY_H

#include <cstdint>
#include <string>
#include <vector>

namespace velnar {

class DiskImage;
class Journal;
struct JournalRecord;

class JournalRecovery {
public:
    // 0 when there was nothing to do, the repair is done (the journal is then cleared) or the
    // journal was set aside; otherwise the code of the failure, with the journal kept for the
    // next try. report gets a line for each thing done, undone or set aside (none when nothing
    // was). completed, when given, learns whether the repair carried the record's change out
    // (a table written, a patch made) rather than putting the image back or doing nothing,
    // even when the journal could not be cleared after it.
    static int run(DiskImage &image, Journal &journal, const std::string &sidecarPath,
                   std::vector<std::string> &report, bool *completed = nullptr);

    // Why the record may not be acted on for image (empty when it may). backup is the record's.
    static std::string mismatch(DiskImage &image, const JournalRecord &record, const std::vector<uint8_t> &backup);
};

} // namespace velnar

#endif // VELNAR_JOURNALRECOVERY_H
