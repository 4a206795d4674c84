// Puts back the copy of a boot sector or superblock over the damaged primary of a volume being
// recovered. The bytes go to the disk together with the volume's partition, from one journal
// record: a file beside the image holds them as one run of the image, which the record writes
// back. A kill before that record leaves the damaged start, still found through its copy; one
// after it is finished at the next start.
#ifndef VELNAR_PRIMARYRESTORE_H
#define VELNAR_PRIMARYRESTORE_H

#include "DiskImage.h"
#include "PartitionFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velnar {
namespace jobs {

class PrimaryRestore {
public:
    // Judges the volume at [offset, offset+length) of image (VolumeCheck) as a find whose
    // partition type is of family (Engine::familyOf). 0 when it is whole where it stands, or
    // through a copy (needed() then says so): VE_VOLUME_NEEDS_CHECK when it is not whole,
    // VE_INVALID_FILESYSTEM when the copy tells of another kind of volume.
    int judge(DiskImage &image, uint64_t offset, uint64_t length, uint32_t family);
    bool needed() const { return !m_bytes.empty(); }

    // Writes the run into a new file beside the image, which named (the journal) learns before
    // the file is made. path, at and length then say what to write back where (bytes). The file
    // goes with this object unless a journal record still needs it.
    int stage(DiskImage &image, const std::function<int(const std::string &)> &named, std::string &path,
              uint64_t &at, uint64_t &length);

private:
    uint64_t m_at = 0;
    std::vector<uint8_t> m_bytes;
    PartitionFile m_file;
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_PRIMARYRESTORE_H
