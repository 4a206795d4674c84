#include "CopyDiskOperation.h"

#include "CommitContext.h"
#include "DiskImage.h"
#include "Journal.h"
#include "ProgressReporter.h"
#include "jobs/Jobs.h"

namespace velnar {

CopyDiskOperation::CopyDiskOperation(int sourceDisk, int destinationDisk, uint32_t letterMask)
    : Operation(AF_CopyDisk, destinationDisk, 0), m_sourceDisk(sourceDisk), m_letterMask(letterMask)
{
}

int CopyDiskOperation::validate(const Layouts &layouts) const
{
    int rc = diskUsable(layouts, m_sourceDisk);
    if (rc == VE_OK)
        rc = diskUsable(layouts, m_disk);
    if (rc != VE_OK)
        return rc;
    if (m_sourceDisk == m_disk)
        return VE_EINVAL;
    if (layouts[size_t(m_disk)].sizeBytes < layouts[size_t(m_sourceDisk)].sizeBytes)
        return VE_ENOSPC;
    return VE_OK;
}

std::vector<std::pair<int, uint64_t>> CopyDiskOperation::touched(const Layouts &layouts) const
{
    std::vector<std::pair<int, uint64_t>> out;
    for (const Partition &p : layouts[size_t(m_disk)].partitions)
        out.push_back({m_disk, p.start});
    return out;
}

uint64_t CopyDiskOperation::preview(Layouts &layouts) const
{
    Layout copy = layouts[size_t(m_sourceDisk)];
    copy.diskNum = m_disk;
    copy.sizeBytes = layouts[size_t(m_disk)].sizeBytes;
    layouts[size_t(m_disk)].partitions.clear();
    // The copies get letters of their own from the free ones the caller passed, lowest first.
    uint32_t free = m_letterMask & ~0x3u;
    for (const Layout &l : layouts)
        for (const Partition &p : l.partitions)
            if (p.letter && !p.hidden())
                free &= ~(1u << (p.letter - 'A'));
    for (Partition &p : copy.partitions) {
        p.inUse = false;
        if (!p.letter)
            continue;
        p.letter = 0;
        for (int i = 2; i < 26; ++i) {
            if (free & (1u << i)) {
                p.letter = char('A' + i);
                free &= ~(1u << i);
                break;
            }
        }
    }
    layouts[size_t(m_disk)] = copy;
    return 0;
}

int CopyDiskOperation::execute(CommitContext &ctx)
{
    Layouts next = ctx.layouts;
    preview(next);
    DiskImage &from = ctx.image(m_sourceDisk);
    DiskImage &to = ctx.image(m_disk);
    // A full host file system fails the copy here, before the destination is touched.
    int rc = jobs::reserveCopy(from, 512, to, 512, from.size() - 512);
    if (rc != VE_OK)
        return rc;
    // The destination's table is emptied first, and the journal keeps that record in force
    // while the data is copied: a stop, a failure or a kill leaves a disk without partitions
    // rather than entries that point at half-copied data, and the next start says why.
    Layout empty = ctx.layouts[size_t(m_disk)];
    empty.partitions.clear();
    empty.extendedSlot = Layout::kNoExtended;
    std::vector<std::pair<uint64_t, uint32_t>> untouched = {{0, 512}};
    if (to.size() >= (2u << 20))
        untouched.push_back({1u << 20, Journal::kSampleBytes}); // where a first partition's data begins
    const std::string source = from.path().substr(from.path().rfind('/') + 1);
    rc = ctx.prepareLayout(m_disk, empty, "copying the disk \"" + source + "\" onto this one", untouched);
    if (rc == VE_OK)
        rc = ctx.applyPrepared(m_disk, true);
    if (rc == VE_OK)
        rc = jobs::copyBlocks(from, 512, to, 512, from.size() - 512, ctx.reporter.jobProgress(0, 90));
    if (rc != VE_OK)
        return rc;
    // The source's table, with its boot code, replaces the empty one from the same record.
    return ctx.commitPrepared(m_disk, next[size_t(m_disk)], &from);
}

} // namespace velnar
