#include "DeleteOperation.h"

#include "CommitContext.h"
#include "DiskImage.h"
#include "ProgressReporter.h"
#include "jobs/Jobs.h"

#include <algorithm>

namespace velnar {

DeleteOperation::DeleteOperation(int disk, uint32_t part, const RemovePartitionParam &param)
    : Operation(AF_Delete, disk, part), m_shred(param.DestroyData != 0), m_level(param.DectoryLevel)
{
}

int DeleteOperation::shredPasses(uint32_t level)
{
    switch (level) {
    case L_LOW: return 3;
    case L_MID: return 7;
    case L_HIGH: return 35;
    default: return 0;
    }
}

bool DeleteOperation::shredBegan(int rc)
{
    // The shred job refuses these before it writes anything.
    return rc != VE_OK && rc != VE_EINVAL && rc != VE_ALLOC_MEMORY;
}

int DeleteOperation::validate(const Layouts &layouts) const
{
    const Partition *p = nullptr;
    int rc = findPartition(layouts, m_disk, m_part, p);
    if (rc != VE_OK)
        return rc;
    return m_shred && shredPasses(m_level) == 0 ? VE_EINVAL : VE_OK;
}

uint64_t DeleteOperation::preview(Layouts &layouts) const
{
    Layout &layout = layouts[size_t(m_disk)];
    const Partition *p = layout.findPartition(m_part);
    layout.partitions.erase(layout.partitions.begin() + (p - layout.partitions.data()));
    layout.normalize();
    return 0;
}

int DeleteOperation::execute(CommitContext &ctx)
{
    const Partition p = *ctx.layouts[size_t(m_disk)].findPartition(m_part);
    int rc = VE_OK;
    if (m_shred) {
        rc = jobs::shred(ctx.image(m_disk), p.start * 512, p.length * 512, shredPasses(m_level),
                         ctx.reporter.jobProgress(0, 90));
        // Once shredding has begun, the file system is gone: an entry left behind would point at
        // a broken volume. So a stopped or failed shred still takes the entry away.
        if (rc != VE_OK && !shredBegan(rc))
            return rc;
    } else if (!step(ctx, 50)) {
        return VE_CANCELLED;
    }
    Layouts next = ctx.layouts;
    preview(next);
    const int tableRc = ctx.commitLayout(m_disk, next[size_t(m_disk)]);
    return rc != VE_OK ? rc : tableRc;
}

} // namespace velnar
