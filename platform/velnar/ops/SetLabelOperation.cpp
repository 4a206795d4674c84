/*
 * Changes the label inside a partition's file system. Preview only alters the queued record, and
 * execute does not use it: the label job hands its patches to a callback that commits them through
 * the journal. The partition is then probed again.
 */
#include "SetLabelOperation.h"

#include "CommitContext.h"
#include "FileSystemRules.h"
#include "jobs/Jobs.h"

namespace velnar {

SetLabelOperation::SetLabelOperation(int disk, uint32_t part, const std::u16string &label)
    : Operation(AF_SetLabel, disk, part), m_label(label)
{
}

int SetLabelOperation::validate(const Layouts &layouts) const
{
    const Partition *p = nullptr;
    int rc = findPartition(layouts, m_disk, m_part, p);
    if (rc != VE_OK)
        return rc;
    if (!p->hasFileSystem())
        return VE_INVALID_FILESYSTEM;
    if ((rc = fileSystemIntact(*p)) != VE_OK)
        return rc;
    // Both FAT kinds are checked under the FAT16 rules, and a file system that is neither FAT nor
    // NTFS under the Linux ones.
    const uint32_t fs = p->isFat() ? FST_FAT16 : p->fsType == "ntfs" ? FST_NTFS : FST_Linux;
    return FileSystemRules::relabelRefusal(fs, m_label);
}

uint64_t SetLabelOperation::preview(Layouts &layouts) const
{
    Partition &p = *layouts[size_t(m_disk)].findPartition(m_part);
    p.label = m_label;
    return p.start;
}

int SetLabelOperation::execute(CommitContext &ctx)
{
    Layout &layout = ctx.layouts[size_t(m_disk)];
    Partition &p = *layout.findPartition(m_part);
    if (!step(ctx, 20))
        return VE_CANCELLED;
    // Through the journal: a kill or a failed write leaves the old label or the new one, never
    // a volume half relabelled.
    int rc = jobs::setFileSystemLabel(ctx.image(m_disk), p.start * 512, p.length * 512, m_label,
                                      [&](const std::vector<jobs::Patch> &patches) {
                                          return ctx.commitPatch(m_disk, p.start * 512, p.length * 512, patches,
                                                                 "writing the new label of the volume at sector "
                                                                     + std::to_string(p.start));
                                      });
    // The probe also runs after a failure, since either label may then be on the disk. p refers to
    // the live layout, so no copy has to be stored back.
    layout.probe(ctx.image(m_disk), p);
    return rc;
}

} // namespace velnar
