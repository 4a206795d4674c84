// Which file systems fit a partition of a given length, and with which cluster sizes, following
// the file systems' own limits. Lengths are in 512-byte sectors; cluster sizes in sectors.
#ifndef VELNAR_FILESYSTEMRULES_H
#define VELNAR_FILESYSTEMRULES_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace velnar {

struct ClusterRange {
    uint32_t minimum = 0;
    uint32_t deflt = 0;
    uint32_t maximum = 0;
    bool valid() const { return minimum != 0 && minimum <= maximum; }
};

class FileSystemRules {
public:
    // FAT16 needs 4085..65524 clusters, FAT32 at least 65525; both at most 64 sectors per cluster.
    static constexpr uint64_t kFat16MinClusters = 4085;
    static constexpr uint64_t kFat16MaxClusters = 65524;
    static constexpr uint64_t kFat32MinClusters = 65525;
    static constexpr uint64_t kFat32MaxClusters = 0x0FFFFFF5;
    static constexpr uint32_t kFatMaxSpc = 64;
    static constexpr uint32_t kNtfsMaxSpc = 128;
    // Below this the NTFS tools refuse to make a volume.
    static constexpr uint64_t kNtfsMinSectors = 4096;

    // ClusterRange of a FilesystemType bit (FAT16, FAT32, NTFS); invalid when it does not fit.
    static ClusterRange clusters(uint32_t fsType, uint64_t length);
    // FilesystemType bits (FAT16 | FAT32 | NTFS) that can be made on the length.
    static uint32_t formatMask(uint64_t length);
    // 0 (the default) or a power of two inside the range.
    static bool clusterAllowed(uint32_t fsType, uint64_t length, uint32_t sectorsPerCluster);
    // Longest label the file system stores (FAT 11 bytes, NTFS 32 characters).
    static size_t maxLabelLength(uint32_t fsType);
    // 0 when a new file system of that type can be made with the label; VE_ENAMETOOLONG for a
    // label longer than it stores, VE_EILSEQ for a character it does not take (FAT: ASCII only,
    // none of "*+,./:;<=>?[\]| and no control characters). FAT_ / FST_ bits as for clusters(),
    // FST_Linux for ext2/3/4 (16 bytes of UTF-8).
    static int labelRefusal(uint32_t fsType, const std::u16string &label);
    // The same for an existing file system relabelled in place.
    static int relabelRefusal(uint32_t fsType, const std::u16string &label);
    static bool relabelAllowed(uint32_t fsType, const std::u16string &label)
    {
        return relabelRefusal(fsType, label) == 0;
    }
    // The MBR id a new file system of that type gets.
    static uint8_t systemIdFor(uint32_t fsType);
};

} // namespace velnar

#endif // VELNAR_FILESYSTEMRULES_H
