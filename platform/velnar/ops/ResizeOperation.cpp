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
    // A move keeps the partition's length: a new one is a resize, asked for as one.
    if (type() == AF_Move && m_end - m_start != p->length)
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
        return p->resizeRefusal ? p->resizeRefusal : VE_INVALID_PARTITION_LENGTH;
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

    // ext and NTFS are resized in place. Before the resizer writes, the journal records that its
    // undo log (made beside the image first) puts the old bytes back, then the table (fallback); the
    // table entry of the new length follows from one Commit record that replaces it. A failure
    // or a kill before that is undone by the journal's repair, at once or at the next start.
    bool journaled = false;
    auto resizeAt = [&](uint64_t start, uint64_t length, const Layout &fallback, const jobs::Progress &progress,
                        std::string &undoPath) {
        const jobs::ResizeJournal named = [&](uint64_t at, uint64_t bytes, uint64_t id) {
            journaled = true;
            return ctx.journalResize(m_disk, fallback, at, bytes, id);
        };
        return jobs::resizeFileSystem(image, start * 512, old.length * 512, length * 512, progress, named, &undoPath);
    };
    // The table naming the result; the undo log goes once it stands.
    auto commitWith = [&](const Layout &layout) { return ctx.commitResized(m_disk, layout); };

    int rc = VE_OK;
    if (fs && newLength < old.length) {
        // The shrunk file system and an entry of its new length, still at the old start, go to
        // the disk before any move: a checker finds fault with a volume that ends before its
        // partition does.
        Layout shrunk = ctx.layouts[size_t(m_disk)];
        shrunk.partitionAt(old.start)->length = newLength;
        shrunk.normalize();
        std::string undoPath;
        rc = resizeAt(old.start, newLength, ctx.layouts[size_t(m_disk)], ctx.reporter.jobProgress(0, 30), undoPath);
        if (rc == VE_OK && !undoPath.empty())
            rc = commitWith(shrunk);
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
    // A grow goes into space the table does not give the partition yet. If the file system
    // cannot grow, the entry keeps the length its file system has, where any move put it.
    int growRc = VE_OK;
    bool committed = false;
    if (fs && newLength > old.length && old.fsType == "vfat") {
        // The entry and the tables and boot sectors from one journal record, the entry written
        // first: whatever stops it, the volume never claims more than its partition holds, and
        // the next start (or the repair made at once) finishes the grow.
        bool began = false;
        growRc = jobs::growFatFileSystem(image, m_start * 512, newLength * 512, [&](const std::vector<jobs::Patch> &patches) {
            began = true;
            const int rc = ctx.commitPatch(m_disk, m_start * 512, newLength * 512, patches,
                                           "growing the FAT volume at sector " + std::to_string(m_start), nextLayout);
            committed = rc == VE_OK;
            return rc;
        });
        if (growRc != VE_OK && began)
            return growRc; // the journal's repair finishes what was begun
        if (growRc != VE_OK)
            p.length = old.length;
    } else if (fs && newLength > old.length) {
        // The resizer first, its entry after it.
        Layouts moved = ctx.layouts;
        ResizeOperation(type(), m_disk, m_part, m_start, m_start + old.length).preview(moved);
        std::string undoPath;
        growRc = resizeAt(m_start, newLength, moved[size_t(m_disk)], ctx.reporter.jobProgress(80, 95), undoPath);
        if (growRc != VE_OK && journaled)
            return growRc; // the repair puts back what the resizer wrote, and the table after the move
        if (growRc == VE_OK && !undoPath.empty()) {
            if ((rc = commitWith(nextLayout)) != VE_OK)
                return rc;
            committed = true;
        }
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
