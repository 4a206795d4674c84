// Where a lost volume that passed its check keeps its own bytes, for telling of two volumes that
// overlap whether the other's bytes have overwritten it. Two kinds of places tell it: the
// structures its check read sound (a boot sector, the allocation tables, the first records of
// $MFT and of its mirror, superblocks, group descriptors, the root folder), which hold its own
// bytes and so none of another volume's; and what its allocation map marks in use, where its
// data lies. A volume found through a copy of its start has a map no library reads while that
// start is lost: all of it counts as in use.
#ifndef VELNAR_VOLUMEFOOTPRINT_H
#define VELNAR_VOLUMEFOOTPRINT_H

#include "FreeSpaceMap.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace velnar {

class DiskImage;

namespace jobs {

class VolumeFootprint {
public:
    // The volume of kind at [offset, offset+length) bytes of image. bootCopy, when it was found
    // through a copy of its start, is that copy: a FAT or NTFS boot sector, or an ext superblock.
    VolumeFootprint(DiskImage &image, FreeSpaceMap::Kind kind, uint64_t offset, uint64_t length,
                    const std::vector<uint8_t> *bootCopy = nullptr);

    // Whether the other volume's bytes lie where this one keeps its own: a sound structure of the
    // other lies where this volume's map marks data, or this volume's own start (lost: it was
    // found through a copy) lies where the other's map marks data.
    bool overwrittenBy(const VolumeFootprint &other) const;

private:
    using Runs = std::vector<std::pair<uint64_t, uint64_t>>;

    // Reads what the volume is and where its sound structures lie, once.
    void load() const;
    // Whether the volume's map marks any byte of runs (from its start) in use.
    FreeSpaceMap::Use use(const Runs &runs) const;

    DiskImage *m_image;
    FreeSpaceMap::Kind m_kind;
    uint64_t m_offset, m_length;
    bool m_throughCopy;
    std::vector<uint8_t> m_bootCopy;

    mutable bool m_loaded = false;
    mutable Runs m_structures; // bytes of the image
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_VOLUMEFOOTPRINT_H
