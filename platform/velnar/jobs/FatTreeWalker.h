// Visits every folder and file of a FAT volume, a folder's entries before the folders below it,
// and tells when a folder's whole content has been visited. Only the tables and folders are
// read; what is held at a time is the entries of the folders on the path down to the current one.
#ifndef VELNAR_FATTREEWALKER_H
#define VELNAR_FATTREEWALKER_H

#include "FatVolume.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace velnar {
namespace jobs {

class FatTreeWalker {
public:
    // Each callback answers 0 to go on, or an engine code that ends the walk with it.
    // folder: all entries of a folder, as read, before any of them is visited.
    std::function<int(const std::vector<volumes::FatEntry> &entries)> folder;
    // entry: one entry; parent is the handle its folder got (the root's is root). For a folder,
    // handle is what its own entries get as their parent.
    std::function<int(const volumes::FatEntry &entry, uint64_t parent, uint64_t &handle)> entry;
    // done: a folder (not the root) whose entries and everything below them have been visited.
    std::function<int(const volumes::FatEntry &folder, uint64_t handle)> done;

    // 0, VE_READ_DISK when a folder cannot be read, VE_VOLUME_NEEDS_CHECK when the folders do not
    // form a tree (a folder without clusters, one met twice), or a callback's code.
    int walk(const volumes::FatVolume &volume, uint64_t root) const;
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_FATTREEWALKER_H
