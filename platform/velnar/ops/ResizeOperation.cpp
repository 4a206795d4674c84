#include "ResizeOperation.h"

#include "CommitContext.h"
#include "DiskImage.h"
#include "ProgressReporter.h"
#include "jobs/Jobs.h"

#include <algorithm>

namespace velnar {

ResizeOperation::ResizeOperation(uint32_t type, int disk, uint32_t part, uint64_t start, uint64_t end)
    : Operation(type, disk, part), m_start(start), m_end(end)
{
}

int ResizeOperation::validate(const Layouts &layouts) const
{
    const Partition *p = nullptr;
    int rc = findPartition(layouts, m_disk, m_part, p);
    if (rc != VE_OK)
        return rc;
    if (m_end <= m_start)
        return VE_INVALID_PARTITION_LENGTH;
    uint64_t from = 0, to = 0;
    layouts[size_t(m_disk)].spaceAround(*p, from, to);
    const uint64_t footprint = p->cls == PC_Logical ? Layout::kTrack : 0;
    if (m_start < from + footprint || m_end > to)
        return VE_INVALID_PARTITION_LENGTH;
    if (m_end - m_start < p->minLength || m_end - m_start > std::max(p->length, p->maxLength))
        return VE_INVALID_PARTITION_LENGTH;
    return VE_OK;
}

uint64_t ResizeOperation::preview(Layouts &layouts) const
{
    Layout &layout = layouts[size_t(m_disk)];
    Partition &p = *layout.findPartition(m_part);
    const uint64_t newLength = m_end - m_start;
    const uint64_t used = p.length - std::min(p.freeSectors, p.length);
    p.freeSectors = p.hasFileSystem() && newLength > used ? newLength - used : 0;
    // A logical that keeps its start keeps its EBR where it is (other tools leave more than a
    // track between the two); one that moves takes the track in front of its new start.
    if (p.cls == PC_Logical && m_start != p.start)
        p.ebrSector = m_start - Layout::kTrack;
    p.start = m_start;
    p.length = newLength;
    if (p.minLength > newLength)
        p.minLength = newLength;
    layout.normalize();
    return m_start;
}

int ResizeOperation::execute(CommitContext &ctx)
{
    const Partition old = *ctx.layouts[size_t(m_disk)].findPartition(m_part);
    DiskImage &image = ctx.image(m_disk);
    const uint64_t newLength = m_end - m_start;
    const bool fs = old.hasFileSystem();
    int rc = VE_OK;
    if (fs && newLength < old.length) {
        rc = jobs::resizeFileSystem(image, old.start * 512, old.length * 512, newLength * 512,
                                    ctx.reporter.jobProgress(0, 30));
        if (rc != VE_OK)
            return rc;
    }
    if (m_start != old.start) {
        rc = jobs::copyBlocks(image, old.start * 512, image, m_start * 512, std::min(old.length, newLength) * 512,
                              ctx.reporter.jobProgress(30, 80));
        if (rc != VE_OK)
            return rc;
        if (old.fsType == "vfat" || old.fsType == "ntfs") {
            rc = jobs::setHiddenSectors(image, m_start * 512, m_start);
            if (rc != VE_OK)
                return rc;
        }
    }
    // A grow goes into space the table does not give the partition yet, so the file system
    // grows first: if it cannot, the entry keeps the length its file system has.
    uint64_t finalLength = newLength;
    int growRc = VE_OK;
    if (fs && newLength > old.length) {
        growRc = jobs::resizeFileSystem(image, m_start * 512, old.length * 512, newLength * 512,
                                        ctx.reporter.jobProgress(80, 95));
        if (growRc != VE_OK)
            finalLength = old.length;
    }
    step(ctx, 80);
    Layouts next = ctx.layouts;
    preview(next);
    Partition &p = *next[size_t(m_disk)].partitionAt(m_start);
    p.length = finalLength;
    rc = ctx.commitLayout(m_disk, next[size_t(m_disk)]);
    if (rc != VE_OK)
        return rc;
    Layout &now = ctx.layouts[size_t(m_disk)];
    now.probe(image, *now.partitionAt(m_start));
    return growRc;
}

} // namespace velnar
