// The demo disks a fresh machine gets: sparse images with real file systems, made once.
#ifndef VELNAR_DEMODISKS_H
#define VELNAR_DEMODISKS_H

#include <string>
#include <vector>

namespace velnar {

class DemoDisks {
public:
    // Makes the images in folder unless they are there, and returns their paths. An image is
    // made under a temporary name and renamed when complete, so a half-made disk is never used.
    static std::vector<std::string> ensure(const std::string &folder);
    // A 64 GiB disk: active FAT32 system partition (in use), NTFS data, an extended partition
    // with a FAT16 and a Linux logical, free space inside and after it.
    static bool makeMainDisk(const std::string &path);
    // A 32 GiB disk with an empty table.
    static bool makeEmptyDisk(const std::string &path, unsigned long long bytes);
};

} // namespace velnar

#endif // VELNAR_DEMODISKS_H
