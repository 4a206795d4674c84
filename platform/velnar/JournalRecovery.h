// Puts an image right at start-up from what its journal says was under way when the engine
// stopped: a move is put back (or its repair finished), a commit of a table is carried out
// again. Runs before the disk is read, and only by the engine that holds the image's lock.
#ifndef VELNAR_JOURNALRECOVERY_H
#define VELNAR_JOURNALRECOVERY_H

#include <string>

namespace velnar {

class DiskImage;
class Journal;

class JournalRecovery {
public:
    // 0 when there was nothing to do or the repair is done (the journal is then cleared);
    // otherwise the code of the failure, with the journal kept for the next try. report gets a
    // line saying what was finished or undone (empty when nothing was).
    static int run(DiskImage &image, Journal &journal, const std::string &sidecarPath, std::string &report);
};

} // namespace velnar

#endif // VELNAR_JOURNALRECOVERY_H
