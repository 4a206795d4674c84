// What an MBR cannot hold, kept in a small text file beside each image ("<image>.velnar"):
// drive letters (virtual here) and the "in use" mark of partitions that only the boot-time mode
// may change. Partitions are keyed by their first sector.
//
//   letter <first sector> <letter>
//   inuse <first sector>
#ifndef VELNAR_SIDECAR_H
#define VELNAR_SIDECAR_H

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace velnar {

class Sidecar {
public:
    static std::string pathFor(const std::string &imagePath) { return imagePath + ".velnar"; }

    // A missing or unreadable file, or one that is not a regular file (a FIFO, a device), is an
    // empty sidecar; unknown lines are skipped.
    static Sidecar load(const std::string &path);
    bool save(const std::string &path) const { return writeText(path, text()); }
    std::string text() const;

    // Writes the file under a temporary name, makes it durable and renames it into place: a
    // failure leaves the old file whole and no temporary one behind. prepareText stops before
    // the rename (commitText does it), for a caller that must change something else in between.
    // A failed prepareText leaves errno as the failing call set it (ENOSPC: the host is full).
    static bool writeText(const std::string &path, const std::string &text);
    static bool prepareText(const std::string &path, const std::string &text);
    static bool commitText(const std::string &path);
    static void dropText(const std::string &path);

    std::map<uint64_t, char> letters;
    std::set<uint64_t> inUse;

    char letterAt(uint64_t start) const;
    bool inUseAt(uint64_t start) const { return inUse.count(start) != 0; }
};

} // namespace velnar

#endif // VELNAR_SIDECAR_H
