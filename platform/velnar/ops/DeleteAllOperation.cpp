/*
 * Empties a disk's partition table, on request shredding each partition's data first. Without
 * shredding, one commit removes everything; with it, execute() goes through the partitions in
 * turn, passing shredAndRemove() a layout that lacks the current one, and ends with the same
 * commit of an empty table.
 */
#include "DeleteAllOperation.h"

#include "CommitContext.h"
#include "DeleteOperation.h"
#include "DiskImage.h"
#include "ProgressReporter.h"
#include "jobs/Jobs.h"

namespace velnar {

DeleteAllOperation::DeleteAllOperation(int disk, const RemovePartitionParam &param)
    : Operation(AF_DeleteAllPartitions, disk, 0), m_shred(param.DestroyData != 0), m_level(param.DectoryLevel)
{
}

int DeleteAllOperation::validate(const Layouts &layouts) const
{
    int rc = diskUsable(layouts, m_disk);
    if (rc != VE_OK)
        return rc;
    if (layouts[size_t(m_disk)].partitions.empty())
        return VE_EINVAL;
    // The level matters only when shredding; one that yields no passes is refused here.
    return m_shred && DeleteOperation::shredPasses(m_level) == 0 ? VE_EINVAL : VE_OK;
}

std::vector<std::pair<int, uint64_t>> DeleteAllOperation::touched(const Layouts &layouts) const
{
    std::vector<std::pair<int, uint64_t>> out;
    for (const Partition &p : layouts[size_t(m_disk)].partitions)
        out.push_back({m_disk, p.start});
    return out;
}

uint64_t DeleteAllOperation::preview(Layouts &layouts) const
{
    Layout &layout = layouts[size_t(m_disk)];
    layout.partitions.clear();
    layout.extendedSlot = Layout::kNoExtended;
    return 0;
}

int DeleteAllOperation::execute(CommitContext &ctx)
{
    // A copy, so the loop does not depend on the list in ctx.layouts, which changes as entries go.
    const std::vector<Partition> parts = ctx.layouts[size_t(m_disk)].partitions;
    if (m_shred) {
        // One partition at a time, each entry going once its shredding begins: a stop, a
        // failure or a kill leaves the partitions not yet touched as they were.
        const uint32_t share = 90 / uint32_t(parts.size() ? parts.size() : 1);
        // Progress is shared evenly in whole percents: four partitions get 22 each, so the last
        // ends at 88.
        uint32_t at = 0;
        for (const Partition &p : parts) {
            // Taken afresh each round, so entries removed earlier do not come back.
            Layout next = ctx.layouts[size_t(m_disk)];
            const Partition *q = next.partitionAt(p.start);
            next.partitions.erase(next.partitions.begin() + (q - next.partitions.data()));
            next.normalize();
            const int rc = DeleteOperation::shredAndRemove(ctx, m_disk, p, next, DeleteOperation::shredPasses(m_level),
                                                           ctx.reporter.jobProgress(at, at + share));
            if (rc != VE_OK)
                return rc;
            at += share;
        }
    } else if (!step(ctx, 50)) {
        return VE_CANCELLED;
    }
    Layouts next = ctx.layouts;
    preview(next);
    return ctx.commitLayout(m_disk, next[size_t(m_disk)]);
}

} // namespace velnar
