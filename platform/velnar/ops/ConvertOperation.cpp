#include "ConvertOperation.h"

#include "CommitContext.h"
#include "DiskImage.h"
#include "Journal.h"
#include "ProgressReporter.h"
#include "jobs/ConvertPlan.h"
#include "jobs/Jobs.h"

namespace velnar {

ConvertOperation::ConvertOperation(int disk, uint32_t part, const ConvertPartitionParam &param, DiskImage *image)
    : Operation(AF_Convert, disk, part), m_target(param.PartitionFilesystemType), m_image(image)
{
}

int ConvertOperation::validate(const Layouts &layouts) const
{
    const Partition *p = nullptr;
    int rc = findPartition(layouts, m_disk, m_part, p);
    if (rc != VE_OK)
        return rc;
    if ((rc = fileSystemIntact(*p)) != VE_OK)
        return rc;
    if (!p->isFat() || m_target != FST_NTFS || p->refused || !m_image || !m_image->isOpen())
        return VE_INVALID_FILESYSTEM;
    // A conversion waits alone in the queue, so the partition is on the disk as the layout says.
    return jobs::checkConvertible(*m_image, p->start * kSectorSize, p->length * kSectorSize, &m_ntfsBytes);
}

uint64_t ConvertOperation::preview(Layouts &layouts) const
{
    Partition &p = *layouts[size_t(m_disk)].findPartition(m_part);
    p.mbrType = uint8_t(PSI_NTFS | (p.hidden() ? 0x10 : 0));
    p.fsType = "ntfs";
    p.fsId = PSI_NTFS;
    p.sectorsPerCluster = jobs::ConvertPlan::clusterBytesFor(p.length * kSectorSize) / kSectorSize;
    if (m_ntfsBytes)
        p.freeSectors = (p.length - 1) - std::min(p.length - 1, m_ntfsBytes / kSectorSize);
    freshLimits(p);
    return p.start;
}

int ConvertOperation::execute(CommitContext &ctx)
{
    const Partition p = *ctx.layouts[size_t(m_disk)].findPartition(m_part);
    DiskImage &image = ctx.image(m_disk);
    Layouts next = ctx.layouts;
    preview(next);
    // The new volume is built in the file beside the image that the journal's repair writes back
    // from (a start after a kill before the record needs it removes it), and goes to the disk
    // with the new entry from one journal record. The journal takes its room first: a host that
    // fills while the volume is built must still hold that record.
    int rc = ctx.journal(m_disk).open();
    if (rc != VE_OK)
        return rc;
    jobs::ResultHandover handover;
    handover.path = Journal::writeBackFor(image.path());
    handover.writeBack = [&](uint64_t at, uint64_t length, const std::vector<JournalSum> &was,
                             const std::vector<JournalSum> &is) {
        if (!step(ctx, 90))
            return int(VE_CANCELLED); // the last moment a stop leaves the FAT as it was
        CommitContext::WriteBack wb{at, length, was, is};
        return ctx.commitLayout(m_disk, next[size_t(m_disk)], &wb);
    };
    rc = jobs::convertToNtfs(image, p.start * kSectorSize, p.length * kSectorSize, ctx.reporter.jobProgress(0, 90),
                             &handover);
    if (rc == VE_OK)
        ctx.layouts[size_t(m_disk)].probe(image, *ctx.layouts[size_t(m_disk)].partitionAt(p.start));
    return rc;
}

} // namespace velnar
