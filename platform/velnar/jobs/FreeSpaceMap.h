// Which blocks of a partition a resizer may overwrite without their old bytes being kept in its
// undo log: those in clusters the file system's own bitmap calls free (nothing reads them once
// the old bitmap is back), and those past the partition's old end (space a grow takes from
// outside it). Keeping only the rest is what makes an undo log small against the volume.
#ifndef VELNAR_FREESPACEMAP_H
#define VELNAR_FREESPACEMAP_H

#include <cstdint>
#include <utility>
#include <vector>

namespace velnar {

class DiskImage;

namespace jobs {

class FreeSpaceMap {
public:
    enum class Kind { Ntfs, Ext, Fat };

    // One bit per undo granule (UndoFormat.h) of [offset, offset+rangeLength), set where nothing
    // needs keeping; the volume lies in [offset, offset+oldLength). Empty when the volume's
    // bitmap cannot be read: then every block is kept.
    static std::vector<uint8_t> granules(DiskImage &image, Kind kind, uint64_t offset, uint64_t oldLength,
                                         uint64_t rangeLength);

    // Whether the volume in [offset, offset+length) keeps anything in the byte runs [from, to)
    // (from its start), as its own allocation map tells: Used, Free, or Unknown when the map
    // cannot be read. What lies before its first cluster (FAT: its tables) is its own, as is
    // the copy of the boot sector after an NTFS volume's last cluster; other space past the last
    // cluster holds nothing of it.
    enum class Use { Free, Used, Unknown };
    static Use use(DiskImage &image, Kind kind, uint64_t offset, uint64_t length,
                   const std::vector<std::pair<uint64_t, uint64_t>> &runs);
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_FREESPACEMAP_H
