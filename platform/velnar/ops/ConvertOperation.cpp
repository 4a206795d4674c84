#include "ConvertOperation.h"

#include "CommitContext.h"
#include "DiskImage.h"
#include "ProgressReporter.h"
#include "jobs/Jobs.h"

namespace velnar {

ConvertOperation::ConvertOperation(int disk, uint32_t part, const ConvertPartitionParam &param)
    : Operation(AF_Convert, disk, part), m_target(param.PartitionFilesystemType)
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
    return p->isFat() && m_target == FST_NTFS ? VE_OK : VE_INVALID_FILESYSTEM;
}

uint64_t ConvertOperation::preview(Layouts &layouts) const
{
    Partition &p = *layouts[size_t(m_disk)].findPartition(m_part);
    p.mbrType = uint8_t(PSI_NTFS | (p.hidden() ? 0x10 : 0));
    p.fsType = "ntfs";
    p.fsId = PSI_NTFS;
    p.sectorsPerCluster = 8;
    freshLimits(p);
    return p.start;
}

int ConvertOperation::execute(CommitContext &ctx)
{
    const Partition p = *ctx.layouts[size_t(m_disk)].findPartition(m_part);
    DiskImage &image = ctx.image(m_disk);
    int rc = jobs::convertToNtfs(image, p.start * 512, p.length * 512, ctx.reporter.jobProgress(0, 90));
    if (rc != VE_OK)
        return rc;
    Layouts next = ctx.layouts;
    preview(next);
    rc = ctx.commitLayout(m_disk, next[size_t(m_disk)]);
    if (rc == VE_OK)
        ctx.layouts[size_t(m_disk)].probe(image, *ctx.layouts[size_t(m_disk)].partitionAt(p.start));
    return rc;
}

} // namespace velnar
