// What an operation works with at commit: the disks as they stand now (each operation leaves
// them as its preview said), their images, journals and sidecars, and the reporter of the
// running call.
#ifndef VELNAR_COMMITCONTEXT_H
#define VELNAR_COMMITCONTEXT_H

#include "Layout.h"

#include <string>
#include <vector>

namespace velnar {

class DiskImage;
class Journal;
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
          reporter(reporter)
    {
    }

    DiskImage &image(int disk) { return *images[size_t(disk)]; }
    Journal &journal(int disk) { return *journals[size_t(disk)]; }

    // A result a tool left in a temporary file, to be written over [at, at+length) of the image
    // together with the table.
    struct WriteBack {
        std::string path;
        uint64_t at = 0;
        uint64_t length = 0;
    };

    // Writes the table and the sidecar of next to the disk (and first, writeBack when given) and
    // makes it the disk's layout. The journal holds all of it before any is written, so a kill
    // on the way is finished at the next start. Refused with VE_EBUSY, before anything is
    // written, when the table on the disk is no longer the one this engine read or wrote last.
    // dropAfter names a file beside the image that the finished commit makes useless (a
    // resize's undo log): the journal keeps its name until the next start removes it.
    int commitLayout(int disk, const Layout &next, const WriteBack *writeBack = nullptr,
                     const std::string &dropAfter = std::string());
    // Records, before a resizer writes in place, that [at, at+length) of the disk may change and
    // that the undo log at undoPath keeps the old bytes of whatever does: until commitLayout
    // replaces the record, the repair puts them back and writes the table and sidecar of
    // fallback.
    int journalResize(int disk, const Layout &fallback, const std::string &undoPath, uint64_t at, uint64_t length);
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
};

} // namespace velnar

#endif // VELNAR_COMMITCONTEXT_H
