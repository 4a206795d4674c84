// Puts back the copy of a boot sector or superblock over the damaged primary of volumes being
// recovered, and undoes that unless the volumes are then judged whole.
#ifndef VELNAR_PRIMARYRESTORE_H
#define VELNAR_PRIMARYRESTORE_H

#include "DiskImage.h"

#include <cstdint>
#include <vector>

namespace velnar {
namespace jobs {

class PrimaryRestore {
public:
    PrimaryRestore() = default;
    // Whatever was written and not kept goes back as it was.
    ~PrimaryRestore();
    PrimaryRestore(const PrimaryRestore &) = delete;
    PrimaryRestore &operator=(const PrimaryRestore &) = delete;

    // Judges the volume at [offset, offset+length) of image again (VolumeCheck); when it stands
    // only through a copy, writes the copy over the damaged primary, durably. 0, or the
    // failure's code (what was written for this volume is then put back at once).
    int restore(DiskImage &image, uint64_t offset, uint64_t length);
    // The volumes were judged whole: what was written stays.
    void keep() { m_undo.clear(); }

private:
    struct Undo {
        DiskImage *image;
        uint64_t at;
        std::vector<uint8_t> bytes;
    };
    void putBack(size_t from);

    std::vector<Undo> m_undo;
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_PRIMARYRESTORE_H
