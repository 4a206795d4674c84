/*
 * Puts a new file system into an existing partition and updates its table entry to match.
 * Validation tests the type, cluster size and label against the partition's length. Execute runs
 * preview on a copy of the layouts, so the formatter and the table work from the same values. The
 * file system is written first, and if that fails the table is not committed.
 */
#include "FormatOperation.h"

#include "CommitContext.h"
#include "DiskImage.h"
#include "FileSystemRules.h"
#include "ProgressReporter.h"
#include "jobs/Jobs.h"

namespace velnar {

FormatOperation::FormatOperation(int disk, uint32_t part, const FormatPartitionParam &param)
    : Operation(AF_Format, disk, part),
      m_fsType(param.PartitionFilesystemType),
      m_spc(param.PartitionSectorsPerCluster),
      m_label(text16(param.PartitionVolume, 130))
{
}

int FormatOperation::validate(const Layouts &layouts) const
{
    const Partition *p = nullptr;
    int rc = findPartition(layouts, m_disk, m_part, p);
    if (rc != VE_OK)
        return rc;
    // Exactly one type bit must be set: 6 & 5 leaves 4, so a combination is refused even when the
    // mask allows one of its bits.
    if (m_fsType == 0 || (m_fsType & (m_fsType - 1)) || !(FileSystemRules::formatMask(p->length) & m_fsType))
        return VE_INVALID_FILESYSTEM;
    if (!FileSystemRules::clusterAllowed(m_fsType, p->length, m_spc))
        return VE_INVALID_CLUSTER_SIZE;
    return FileSystemRules::labelRefusal(m_fsType, m_label);
}

uint64_t FormatOperation::preview(Layouts &layouts) const
{
    Partition &p = *layouts[size_t(m_disk)].findPartition(m_part);
    const bool hidden = p.hidden();
    p.mbrType = uint8_t(FileSystemRules::systemIdFor(m_fsType) | (hidden ? 0x10 : 0));
    p.fsType = fsTypeName(m_fsType);
    p.fsId = 0;
    p.damaged = false;
    p.label = m_label;
    p.freeSectors = freshFree(p.length);
    p.sectorsPerCluster = m_spc ? m_spc : FileSystemRules::clusters(m_fsType, p.length).deflt;
    freshLimits(p);
    return p.start;
}

int FormatOperation::execute(CommitContext &ctx)
{
    Layouts next = ctx.layouts;
    const uint64_t start = preview(next);
    Layout &layout = next[size_t(m_disk)];
    Partition &p = *layout.partitionAt(start);
    if (!step(ctx, 10))
        return VE_CANCELLED;
    DiskImage &image = ctx.image(m_disk);
    // The default is the one the cluster query offered, not whatever the formatter would pick.
    int rc = jobs::makeFileSystem(image, p.start * 512, p.length * 512, m_fsType, p.sectorsPerCluster, m_label,
                                  p.start);
    if (rc != VE_OK)
        return rc;
    // The answer is ignored: the old contents are gone by now, so the entry has to be committed
    // even after a stop.
    step(ctx, 80);
    rc = ctx.commitLayout(m_disk, layout);
    if (rc == VE_OK)
        ctx.layouts[size_t(m_disk)].probe(image, *ctx.layouts[size_t(m_disk)].partitionAt(start));
    return rc;
}

} // namespace velnar
