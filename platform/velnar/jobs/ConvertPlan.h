// What a FAT volume needs to become NTFS in its partition, learnt from its tables and folders
// alone: no file's data is read. Every name is checked against what NTFS holds, and the new
// volume's use of space is counted the way mkntfs and libntfs-3g lay it out, erring on the
// side of too much.
#ifndef VELNAR_CONVERTPLAN_H
#define VELNAR_CONVERTPLAN_H

#include "DiskImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velnar {
namespace volumes {
struct FatEntry;
}
namespace jobs {

class ConvertPlan {
public:
    // Reads the FAT at [offset, offset+length) of image; the NTFS is to fill the whole length.
    // 0, or why it cannot become NTFS there: VE_INVALID_FILESYSTEM (no FAT that fits),
    // VE_VOLUME_NEEDS_CHECK (folders that do not form a tree, a file without its clusters),
    // VE_EILSEQ (a name Windows cannot use: a character it refuses, a lone surrogate, a device
    // name), VE_ENAMETOOLONG (over 255 units), VE_EEXIST (two names of a folder NTFS takes for
    // one), VE_ENOSPC (the files do not fit once NTFS's own structures are counted),
    // VE_READ_DISK.
    int read(DiskImage &image, uint64_t offset, uint64_t length);

    uint64_t files() const { return m_files; }
    uint64_t folders() const { return m_folders; }
    uint64_t fileBytes() const { return m_fileBytes; }
    // Bytes of the new volume in use once every file is in: file data, MFT records, folder
    // indexes and what a fresh volume holds.
    uint64_t ntfsBytes() const;
    // The parts of that: file data and folder indexes (taken from the data zone), MFT records.
    uint64_t dataBytes() const { return m_dataBytes + m_indexBytes; }
    uint64_t mftBytes() const;
    // The new volume's own size (its last sector keeps the backup boot sector).
    uint64_t volumeBytes() const { return m_volumeBytes; }
    // The first cluster of every folder but the root.
    const std::vector<uint32_t> &folderClusters() const { return m_folderClusters; }

    // The cluster size mkntfs chooses for a volume of this many bytes.
    static uint32_t clusterBytesFor(uint64_t volumeBytes);
    // What a volume mkntfs just made uses, in bytes.
    static uint64_t freshBytes(uint64_t volumeBytes);
    // 0 when NTFS keeps name as a Windows name, else VE_EILSEQ or VE_ENAMETOOLONG.
    static int checkName(const std::u16string &name);

private:
    int checkFolder(const std::vector<volumes::FatEntry> &entries, bool root);
    void count(const volumes::FatEntry &entry);

    uint64_t m_volumeBytes = 0;
    uint32_t m_clusterBytes = 4096;
    uint64_t m_files = 0;
    uint64_t m_folders = 0;
    uint64_t m_fileBytes = 0;
    uint64_t m_dataBytes = 0;
    uint64_t m_indexBytes = 0;
    std::vector<uint32_t> m_folderClusters;
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_CONVERTPLAN_H
