/*
 * Sets a partition's drive letter. validate() refuses hidden partitions, and execute() runs
 * preview() on a copy of the layouts, then commits that copy's disk to the sidecar.
 */
#include "ChangeLetterOperation.h"

#include "CommitContext.h"

namespace velnar {

ChangeLetterOperation::ChangeLetterOperation(int disk, uint32_t part, char letter)
    : Operation(AF_ChangeDriveLetter, disk, part), m_letter(letter)
{
}

int ChangeLetterOperation::validate(const Layouts &layouts) const
{
    const Partition *p = nullptr;
    int rc = findPartition(layouts, m_disk, m_part, p);
    if (rc != VE_OK)
        return rc;
    if (p->hidden())
        return VE_INVALID_PARTITION_TYPE;
    return letterFree(layouts, m_letter, p);
}

uint64_t ChangeLetterOperation::preview(Layouts &layouts) const
{
    // Dereferenced unchecked, so the partition must exist: validate() has to have passed on
    // equivalent layouts.
    Partition &p = *layouts[size_t(m_disk)].findPartition(m_part);
    p.letter = m_letter;
    return p.start;
}

int ChangeLetterOperation::execute(CommitContext &ctx)
{
    if (!step(ctx, 30))
        return VE_CANCELLED;
    Layouts next = ctx.layouts;
    preview(next);
    return ctx.commitSidecar(m_disk, next[size_t(m_disk)]);
}

} // namespace velnar
