/*
 * Walks the folder tree depth first with an explicit stack instead of recursion. The last Level in
 * the path is the folder being visited; a subfolder is read and pushed as soon as its entry has
 * been reported, and its parent resumes at the next entry once it is popped. The first callback
 * code other than VE_OK ends the walk, with no done calls for the folders still open.
 */
#include "FatTreeWalker.h"

#include "EngineInterface.h"

#include <unordered_set>

namespace velnar {
namespace jobs {

namespace {

struct Level {
    volumes::FatEntry self;
    uint64_t handle = 0;
    std::vector<volumes::FatEntry> entries;
    size_t next = 0;
};

} // namespace

int FatTreeWalker::walk(const volumes::FatVolume &volume, uint64_t root) const
{
    // Cluster numbers start at 2, so 100 clusters are numbered 2 to 101 and limit is 102.
    const uint64_t limit = uint64_t(volume.boot().clusterCount()) + 2;
    // A folder's first cluster is its identity: one met again means the folders loop.
    std::unordered_set<uint32_t> seen;
    // Seeded so that an entry leading back to the root counts as a loop.
    if (volume.boot().kind() == BootSector::Kind::Fat32)
        seen.insert(volume.boot().rootCluster());
    std::vector<Level> path(1);
    path[0].handle = root;
    int rc = VE_OK;
    auto open = [&](Level &level, uint32_t cluster) -> int {
        if (!volume.entries(cluster, level.entries))
            return VE_READ_DISK;
        return folder ? folder(level.entries) : VE_OK;
    };
    if ((rc = open(path[0], 0)) != VE_OK)
        return rc;
    while (!path.empty()) {
        Level &level = path.back();
        if (level.next == level.entries.size()) {
            // Size 1 means the root, which gets no done call.
            if (path.size() > 1 && done && (rc = done(level.self, level.handle)) != VE_OK)
                return rc;
            path.pop_back();
            continue;
        }
        const volumes::FatEntry &e = level.entries[level.next++];
        uint64_t handle = 0;
        if (entry && (rc = entry(e, level.handle, handle)) != VE_OK)
            return rc;
        if (!e.folder())
            continue;
        // The range is tested first, so only valid clusters enter seen.
        if (e.firstCluster < 2 || e.firstCluster >= limit || !seen.insert(e.firstCluster).second)
            return VE_VOLUME_NEEDS_CHECK;
        Level below;
        below.self = e;
        below.handle = handle;
        if ((rc = open(below, e.firstCluster)) != VE_OK)
            return rc;
        path.push_back(std::move(below)); // level is not used past this point
    }
    return VE_OK;
}

} // namespace jobs
} // namespace velnar
