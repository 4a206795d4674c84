#include "ResizeOperation.h"

#include "CommitContext.h"
#include "DiskImage.h"
#include "Journal.h"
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
    // A move leaves the file system as it is; a new length would have a resizer work inside it.
    if (m_end - m_start != p->length && (rc = fileSystemIntact(*p)) != VE_OK)
        return rc;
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
    Journal &journal = ctx.journal(m_disk);
    const uint64_t newLength = m_end - m_start;
    const bool fs = old.hasFileSystem();
    Layouts next = ctx.layouts;
    preview(next);
    Layout &nextLayout = next[size_t(m_disk)];
    Partition &p = *nextLayout.partitionAt(m_start);

    // The resizers work on a temporary copy; the journal names it, so a start after a kill
    // removes it, and writes its result back.
    jobs::ResultHandover handover;
    handover.named = [&](const std::string &path) { return journal.nameTemp(path); };
    int rc = VE_OK;
    if (fs && newLength < old.length) {
        // The shrunk file system and an entry of its new length, still at the old start, go to
        // the disk from one journal record: a checker finds fault with a volume that ends
        // before its partition does.
        Layout shrunk = ctx.layouts[size_t(m_disk)];
        shrunk.partitionAt(old.start)->length = newLength;
        shrunk.normalize();
        handover.writeBack = [&](const std::string &path, uint64_t at, uint64_t length) {
            CommitContext::WriteBack wb{path, at, length};
            return ctx.commitLayout(m_disk, shrunk, &wb);
        };
        rc = jobs::resizeFileSystem(image, old.start * 512, old.length * 512, newLength * 512,
                                    ctx.reporter.jobProgress(0, 30), &handover);
        if (rc != VE_OK)
            return rc;
    }
    if (m_start != old.start) {
        const bool bootSector = old.fsType == "vfat" || old.fsType == "ntfs";
        rc = jobs::copyBlocks(image, old.start * 512, image, m_start * 512, std::min(old.length, newLength) * 512,
                              ctx.reporter.jobProgress(30, 80), &journal, bootSector ? old.start : 0);
        if (rc != VE_OK)
            return rc; // put back already
        if (bootSector
            && (rc = jobs::setHiddenSectors(image, m_start * 512, m_start, std::min(old.length, newLength) * 512)) != VE_OK)
            return rc; // the journal's record of the move puts it back
    }
    // A grow goes into space the table does not give the partition yet, so the file system and
    // its entry grow together, from one journal record; if it cannot grow, the entry keeps the
    // length its file system has.
    int growRc = VE_OK;
    bool committed = false;
    if (fs && newLength > old.length) {
        handover.writeBack = [&](const std::string &path, uint64_t at, uint64_t length) {
            CommitContext::WriteBack wb{path, at, length};
            const int wrc = ctx.commitLayout(m_disk, nextLayout, &wb);
            committed = wrc == VE_OK;
            return wrc;
        };
        growRc = jobs::resizeFileSystem(image, m_start * 512, old.length * 512, newLength * 512,
                                        ctx.reporter.jobProgress(80, 95), &handover);
        // A FAT grows in place, without a handover: its entry is written below.
        if (growRc != VE_OK)
            p.length = old.length;
    }
    step(ctx, 80);
    if (!committed) {
        rc = ctx.commitLayout(m_disk, nextLayout);
        if (rc != VE_OK)
            return rc;
    }
    Layout &now = ctx.layouts[size_t(m_disk)];
    now.probe(image, *now.partitionAt(m_start));
    return growRc;
}

} // namespace velnar
