#include "CopyPartitionOperation.h"

#include "CommitContext.h"
#include "DiskImage.h"
#include "FileSystemRules.h"
#include "MoveSums.h"
#include "ProgressReporter.h"
#include "jobs/Jobs.h"

#include <algorithm>

namespace velnar {

CopyPartitionOperation::CopyPartitionOperation(int sourceDisk, uint32_t sourcePart, const CopyPartitionParam &param)
    : Operation(AF_CopyPartition, int(param.DestinationDisk), param.DestinationPart),
      m_sourceDisk(sourceDisk),
      m_sourcePart(sourcePart),
      m_start(param.StartOffSet),
      m_length(param.PartitionLenght),
      m_cls(param.PartitionClass),
      m_letter(param.PartitionDriver >= 'a' && param.PartitionDriver <= 'z' ? char(param.PartitionDriver - 32)
                                                                             : param.PartitionDriver),
      m_label(text16(param.PartitionVolume, 260))
{
}

int CopyPartitionOperation::validate(const Layouts &layouts) const
{
    const Partition *src = nullptr;
    int rc = findPartition(layouts, m_sourceDisk, m_sourcePart, src);
    if (rc != VE_OK)
        return rc;
    if (!src->hasFileSystem())
        return VE_INVALID_FILESYSTEM;
    if ((rc = fileSystemIntact(*src)) != VE_OK)
        return rc;
    if (m_length < src->length)
        return VE_INVALID_PARTITION_LENGTH;
    Region region;
    rc = findFreeRegion(layouts, m_disk, m_part, region);
    if (rc == VE_OK)
        rc = placementAllowed(layouts[size_t(m_disk)], region, m_cls, m_start, footprint(*src));
    if (rc != VE_OK)
        return rc;
    rc = letterFree(layouts, m_letter);
    if (rc != VE_OK)
        return rc;
    const uint32_t fs = src->isFat() ? FST_FAT16 : src->fsType == "ntfs" ? FST_NTFS : FST_Linux;
    if (m_label == src->label)
        return VE_OK; // kept as it is, nothing to write
    return FileSystemRules::relabelAllowed(fs, m_label) ? VE_OK : VE_EINVAL;
}

uint64_t CopyPartitionOperation::footprint(const Partition &src) const
{
    // The request names the copy's length; a logical also needs its EBR's track in front of
    // the data. A request that leaves no room for it (the wizard asks for the source's exact
    // length) takes the track from the free region, as a created logical does.
    if (m_cls != PC_Logical)
        return m_length;
    return std::max(m_length, src.length + Layout::kTrack);
}

uint64_t CopyPartitionOperation::copyLength(const Partition &src) const
{
    // The dialogs ask for the whole region; a file system that cannot grow that far (a FAT
    // beyond its tables) gets a copy of the length it can fill, and the rest stays free.
    const uint64_t track = m_cls == PC_Logical ? Layout::kTrack : 0;
    const uint64_t wanted = footprint(src);
    const uint64_t reach = std::max(src.length, src.maxLength);
    return reach >= wanted - track ? wanted : reach + track;
}

uint64_t CopyPartitionOperation::preview(Layouts &layouts) const
{
    const Partition src = *layouts[size_t(m_sourceDisk)].findPartition(m_sourcePart);
    Layout &layout = layouts[size_t(m_disk)];
    Region region;
    layout.findRegion(m_part, region);
    Partition &p = place(layout, region, m_cls, m_start, copyLength(src));
    p.mbrType = src.mbrType;
    p.fsType = src.fsType;
    p.fsId = src.fsId;
    p.label = m_label;
    p.letter = src.hidden() ? 0 : m_letter;
    p.sectorsPerCluster = src.sectorsPerCluster;
    p.freeSectors = src.freeSectors + (p.length - src.length);
    p.minLength = src.minLength;
    p.maxLength = src.maxLength;
    p.resizeRefusal = src.resizeRefusal;
    return p.start;
}

int CopyPartitionOperation::execute(CommitContext &ctx)
{
    const Partition src = *ctx.layouts[size_t(m_sourceDisk)].findPartition(m_sourcePart);
    Layouts next = ctx.layouts;
    const uint64_t start = preview(next);
    const Partition dst = *next[size_t(m_disk)].partitionAt(start);
    if (dst.length < src.length)
        return VE_INVALID_PARTITION_LENGTH; // never write past the copy's own entry
    DiskImage &to = ctx.image(m_disk);
    // Data first: until the table names it, a stopped copy is only bytes in free space. The
    // sums taken as it reads prove all of it to a repair that writes the table after a kill.
    CommitContext::Placed placed;
    placed.at = dst.start * 512;
    placed.masked = src.fsType == "vfat" || src.fsType == "ntfs";
    int rc = jobs::copySummed(ctx.image(m_sourceDisk), src.start * 512, to, dst.start * 512, src.length * 512,
                              ctx.reporter.jobProgress(0, 80), placed.sums, placed.masked);
    if (rc != VE_OK)
        return rc;
    if (src.fsType == "vfat" || src.fsType == "ntfs") {
        rc = jobs::setHiddenSectors(to, dst.start * 512, dst.start, src.length * 512);
        if (rc != VE_OK)
            return rc;
    }
    // Still in free space: grow and label the copy before the table names it. A copy whose
    // file system cannot grow gets an entry of the file system's length.
    int late = VE_OK;
    if (dst.length > src.length) {
        late = jobs::resizeFileSystem(to, dst.start * 512, src.length * 512, dst.length * 512,
                                      ctx.reporter.jobProgress(80, 90));
        if (late != VE_OK)
            next[size_t(m_disk)].partitionAt(start)->length = src.length;
    }
    if (late == VE_OK && m_label != src.label)
        late = jobs::setFileSystemLabel(to, dst.start * 512, dst.length * 512, m_label);
    // A grow or a label changed the copy after it was summed, wherever the tool chose: its
    // sums are taken once more, of the whole entry.
    const uint64_t entry = next[size_t(m_disk)].partitionAt(start)->length * 512;
    if ((dst.length > src.length || m_label != src.label)
        && (rc = sumData(to, placed.at, entry, placed.masked, placed.sums)) != VE_OK)
        return rc;
    rc = ctx.commitLayout(m_disk, next[size_t(m_disk)], nullptr, &placed);
    if (rc != VE_OK)
        return rc;
    Layout &now = ctx.layouts[size_t(m_disk)];
    now.probe(to, *now.partitionAt(start));
    return late;
}

int CopyPartitionOperation::sumData(DiskImage &image, uint64_t at, uint64_t length, bool masked,
                                    std::vector<JournalSum> &sums)
{
    sums.clear();
    const uint64_t chunk = MoveSums::chunkFor(length);
    std::vector<uint8_t> bytes(size_t(std::min(chunk, length)));
    for (uint64_t done = 0; done < length;) {
        const uint64_t n = std::min<uint64_t>(bytes.size(), length - done);
        const int rc = image.read(at + done, bytes.data(), n);
        if (rc != VE_OK)
            return rc;
        MoveSums::add(sums, chunk, done, bytes.data(), n, masked);
        done += n;
    }
    return VE_OK;
}

} // namespace velnar
