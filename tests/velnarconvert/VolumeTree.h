// Every folder and file of a volume with what a conversion must keep: names, data digest,
// times and attributes. A FAT is read through the engine's FAT reader, an NTFS through
// libntfs-3g itself, so the two are compared without the engine's NTFS code in between.
#ifndef VELNAR_TEST_VOLUMETREE_H
#define VELNAR_TEST_VOLUMETREE_H

#include <cstdint>
#include <map>
#include <string>

struct TreeNode {
    bool folder = false;
    uint64_t size = 0;
    uint64_t digest = 0;
    uint32_t attributes = 0;  // read-only 0x01, hidden 0x02, system 0x04, archive 0x20
    std::string dosName;      // the 8.3 name in UTF-8, upper case
    // 100-ns units since 1970 UTC.
    int64_t created = 0;
    int64_t modified = 0;
    int64_t accessed = 0;
};

// Keyed by the path from the root in UTF-8 ("/a/b.txt").
using VolumeTree = std::map<std::string, TreeNode>;

VolumeTree fatTree(const std::string &image, uint64_t offset, uint64_t length);
// The NTFS in a file of its own (a partition copied out); empty when it will not mount.
VolumeTree ntfsTree(const std::string &volume);

// Bytes of the NTFS in the file that are in use, as its bitmap counts them; 0 when it will not
// mount.
uint64_t ntfsUsedBytes(const std::string &volume);

// One line for each way the two differ (a missing or extra path, a field), the first limit.
std::string differences(const VolumeTree &want, const VolumeTree &have, size_t limit = 20);

#endif // VELNAR_TEST_VOLUMETREE_H
