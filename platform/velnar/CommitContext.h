// What an operation works with at commit: the disks as they stand now (each operation leaves
// them as its preview said), their images and sidecars, and the reporter of the running call.
#ifndef VELNAR_COMMITCONTEXT_H
#define VELNAR_COMMITCONTEXT_H

#include "Layout.h"

#include <string>
#include <vector>

namespace velnar {

class DiskImage;
class ProgressReporter;

class CommitContext {
public:
    CommitContext(std::vector<Layout> &layouts, std::vector<DiskImage *> images,
                  std::vector<std::string> sidecarPaths, ProgressReporter &reporter)
        : layouts(layouts), images(std::move(images)), sidecarPaths(std::move(sidecarPaths)), reporter(reporter)
    {
    }

    DiskImage &image(int disk) { return *images[size_t(disk)]; }

    // Writes the table and the sidecar of next to the disk and makes it the disk's layout.
    int commitLayout(int disk, const Layout &next);
    // Writes only the sidecar (letters are not in the table).
    int commitSidecar(int disk, const Layout &next);

    std::vector<Layout> &layouts;
    std::vector<DiskImage *> images;
    std::vector<std::string> sidecarPaths;
    ProgressReporter &reporter;
};

} // namespace velnar

#endif // VELNAR_COMMITCONTEXT_H
