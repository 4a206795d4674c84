#include "DeleteOperation.h"

#include "CommitContext.h"
#include "DiskImage.h"
#include "Journal.h"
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

int DeleteOperation::shredAndRemove(CommitContext &ctx, int disk, const Partition &p, const Layout &next, int passes,
                                    const jobs::Progress &progress)
{
    const uint64_t at = p.start * kSectorSize, length = p.length * kSectorSize;
    // The first pass overwrites from the front; a few blocks spread over the partition tell
    // whether it began.
    std::vector<std::pair<uint64_t, uint32_t>> untouched;
    const uint64_t block = std::min<uint64_t>(Journal::kSampleBytes, length);
    for (uint64_t i = 0; i < 8 && length >= block; ++i)
        untouched.push_back({at + (length - block) * i / 7 / kSectorSize * kSectorSize, uint32_t(block)});
    int rc = ctx.prepareLayout(disk, next, "shredding the partition at sector " + std::to_string(p.start), untouched);
    if (rc != VE_OK)
        return rc;
    rc = jobs::shred(ctx.image(disk), at, length, passes, progress);
    if (rc != VE_OK && !shredBegan(rc)) {
        ctx.dropPrepared(disk);
        return rc;
    }
    const int tableRc = ctx.applyPrepared(disk);
    return rc != VE_OK ? rc : tableRc;
}

int DeleteOperation::execute(CommitContext &ctx)
{
    const Partition p = *ctx.layouts[size_t(m_disk)].findPartition(m_part);
    Layouts next = ctx.layouts;
    preview(next);
    if (m_shred)
        return shredAndRemove(ctx, m_disk, p, next[size_t(m_disk)], shredPasses(m_level), ctx.reporter.jobProgress(0, 90));
    // The table write is the whole of a plain delete: a stop heard before it keeps the partition
    // untouched, one heard after it (in the closing reports) no longer changes the answer.
    if (!step(ctx, 50))
        return VE_CANCELLED;
    return ctx.commitLayout(m_disk, next[size_t(m_disk)]);
}

} // namespace velnar
