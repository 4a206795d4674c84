/*
 * Places a new partition in a free region, writes its file system and only then commits the table
 * that names it. preview() does the placing for display and for execute() alike, so both arrive at
 * the same start, length and cluster size. A failed format therefore returns before the entry is
 * committed.
 */
#include "CreateOperation.h"

#include "CommitContext.h"
#include "DiskImage.h"
#include "FileSystemRules.h"
#include "ProgressReporter.h"
#include "jobs/Jobs.h"

namespace velnar {

CreateOperation::CreateOperation(int disk, uint32_t region, const CreatePartitionParam &param)
    : Operation(AF_Create, disk, region),
      m_start(param.StartOffSet),
      m_length(param.PartitionLenght),
      m_cls(param.PartitionClass),
      m_letter(letterOf(param.PartitionDirveLetter)),
      m_fsType(param.PartitionFilesystemType),
      m_spc(param.PartitionSectorsPerCluster),
      m_label(text16(param.PartitionVolume, 130))
{
}

int CreateOperation::validate(const Layouts &layouts) const
{
    Region region;
    int rc = findFreeRegion(layouts, m_disk, m_part, region);
    if (rc == VE_OK)
        rc = placementAllowed(layouts[size_t(m_disk)], region, m_cls, m_start, m_length);
    if (rc == VE_OK)
        rc = letterFree(layouts, m_letter);
    if (rc != VE_OK)
        return rc;
    if (m_fsType == 0)
        return VE_OK; // no file system: no label or cluster size to check, none is written
    // A logical's length includes the track for its EBR; the file system gets only the rest.
    const uint64_t dataLength = m_cls == PC_Logical ? m_length - Layout::kTrack : m_length;
    // The type must be offered for this size and be a single bit: 4 & 3 is 0 and passes, while 6 &
    // 5 is 4 and is refused.
    if (!(FileSystemRules::formatMask(dataLength) & m_fsType) || (m_fsType & (m_fsType - 1)))
        return VE_INVALID_FILESYSTEM;
    if (!FileSystemRules::clusterAllowed(m_fsType, dataLength, m_spc))
        return VE_INVALID_CLUSTER_SIZE;
    return FileSystemRules::labelRefusal(m_fsType, m_label);
}

uint64_t CreateOperation::preview(Layouts &layouts) const
{
    Layout &layout = layouts[size_t(m_disk)];
    Region region;
    layout.findRegion(m_part, region);
    Partition &p = place(layout, region, m_cls, m_start, m_length);
    p.mbrType = FileSystemRules::systemIdFor(m_fsType);
    p.letter = m_letter;
    p.fsType = fsTypeName(m_fsType);
    if (m_fsType) {
        p.label = m_label;
        p.freeSectors = freshFree(p.length);
        // A cluster size of 0 in the request means the default for the partition's placed length.
        p.sectorsPerCluster = m_spc ? m_spc : FileSystemRules::clusters(m_fsType, p.length).deflt;
        freshLimits(p);
    }
    return p.start;
}

int CreateOperation::execute(CommitContext &ctx)
{
    Layouts next = ctx.layouts;
    const uint64_t start = preview(next);
    Layout &layout = next[size_t(m_disk)];
    // Found by start, because m_part names the free region, not the new partition.
    Partition &p = *layout.partitionAt(start);
    DiskImage &image = ctx.image(m_disk);
    if (!step(ctx, 10))
        return VE_CANCELLED;
    // Without a file system the old one's signatures must go, or it would show up again.
    // The default is the one the cluster query offered, not whatever the formatter would pick.
    const uint32_t spc = m_fsType ? p.sectorsPerCluster : 0;
    int rc = jobs::makeFileSystem(image, p.start * 512, p.length * 512, m_fsType, spc, m_fsType ? m_label : u"",
                                  p.start);
    if (rc != VE_OK)
        return rc;
    // The result is ignored: the file system is already written, so a stop no longer holds back
    // the commit.
    step(ctx, 80);
    rc = ctx.commitLayout(m_disk, layout);
    if (rc != VE_OK)
        return rc;
    // Looked up in ctx.layouts, since p belongs to the local copy.
    Partition &made = *ctx.layouts[size_t(m_disk)].partitionAt(start);
    ctx.layouts[size_t(m_disk)].probe(image, made);
    return VE_OK;
}

} // namespace velnar
