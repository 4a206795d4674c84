#include "CommitContext.h"

#include "DiskImage.h"
#include "EngineInterface.h"
#include "Sidecar.h"

namespace velnar {

int CommitContext::commitSidecar(int disk, const Layout &next)
{
    Sidecar s;
    for (const Partition &p : next.partitions) {
        if (p.letter)
            s.letters[p.start] = p.letter;
        if (p.inUse)
            s.inUse.insert(p.start);
    }
    if (!s.save(sidecarPaths[size_t(disk)]))
        return VE_WRITE_DISK;
    layouts[size_t(disk)] = next;
    return VE_OK;
}

int CommitContext::commitLayout(int disk, const Layout &next)
{
    int rc = next.writeTable(image(disk));
    if (rc != VE_OK)
        return rc;
    return commitSidecar(disk, next);
}

} // namespace velnar
