/*
 * Sets or clears the active mark of a primary partition, worked out on a copy of the layouts that
 * is then committed as a whole.
 */
#include "SetActiveOperation.h"

#include "CommitContext.h"

namespace velnar {

SetActiveOperation::SetActiveOperation(int disk, uint32_t part, bool active)
    : Operation(AF_SetActive, disk, part), m_active(active)
{
}

int SetActiveOperation::validate(const Layouts &layouts) const
{
    const Partition *p = nullptr;
    int rc = findPartition(layouts, m_disk, m_part, p);
    if (rc != VE_OK)
        return rc;
    return p->cls == PC_Primary ? VE_OK : VE_INVALID_PARTITION_TYPE;
}

uint64_t SetActiveOperation::preview(Layouts &layouts) const
{
    Layout &layout = layouts[size_t(m_disk)];
    // Setting clears the mark on every partition, the target included, before the target gets it
    // back. Clearing leaves the other partitions' marks alone.
    for (Partition &o : layout.partitions)
        if (m_active)
            o.active = false; // an MBR boots from one partition only
    Partition &p = *layout.findPartition(m_part);
    p.active = m_active;
    return p.start;
}

int SetActiveOperation::execute(CommitContext &ctx)
{
    if (!step(ctx, 30))
        return VE_CANCELLED;
    Layouts next = ctx.layouts;
    preview(next);
    return ctx.commitLayout(m_disk, next[size_t(m_disk)]);
}

} // namespace velnar
