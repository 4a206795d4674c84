// Puts back the copy of a boot sector or superblock over the damaged primary of a volume being
// recovered. The bytes go to the disk together with the volume's partition, from one journal
// record that holds them as runs of the image (CommitContext::commitPatch). A kill before that
// record leaves the damaged start, still found through its copy; one after it is finished at the
// next start. The bytes each run replaces are kept, so that a restore the volume's checker then
// rejects can be put back as it was.
#ifndef VELNAR_PRIMARYRESTORE_H
#define VELNAR_PRIMARYRESTORE_H

#include "DiskImage.h"
#include "Jobs.h"

#include <cstdint>
#include <vector>

namespace velnar {
namespace jobs {

class PrimaryRestore {
public:
    // Judges the volume at [offset, offset+length) of image (VolumeCheck, through the copy at
    // copyAt when the search met one there) as a find whose partition type is of family
    // (Engine::familyOf). 0 when it is whole where it stands, or through a copy (needed() then
    // says so): VE_VOLUME_NEEDS_CHECK when it is not whole, VE_INVALID_FILESYSTEM when the copy
    // tells of another kind of volume.
    int judge(DiskImage &image, uint64_t offset, uint64_t length, uint32_t family, uint64_t copyAt = 0);
    bool needed() const { return !m_runs.empty(); }

    // The runs that put the start back: where each goes on the image (bytes) and its bytes.
    const std::vector<Patch> &patches() const { return m_runs; }
    // The same runs as the image held them when judged.
    const std::vector<Patch> &before() const { return m_before; }

private:
    std::vector<Patch> m_runs;
    std::vector<Patch> m_before;
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_PRIMARYRESTORE_H
