/*
 * Hides or shows a partition by setting or clearing bit 0x10 of its MBR type and changing its
 * letter, worked out on a copy of the layouts that is then committed.
 */
#include "HideOperation.h"

#include "CommitContext.h"

namespace velnar {

HideOperation::HideOperation(int disk, uint32_t part, char letter, bool hide)
    : Operation(hide ? AF_Hide : AF_Unhide, disk, part), m_letter(hide ? 0 : letter), m_hide(hide)
{
}

int HideOperation::validate(const Layouts &layouts) const
{
    const Partition *p = nullptr;
    int rc = findPartition(layouts, m_disk, m_part, p);
    if (rc != VE_OK)
        return rc;
    if (m_hide ? !p->hideable() : !p->hidden())
        return VE_INVALID_PARTITION_TYPE;
    // Hiding stored letter 0 in the constructor, which this check accepts, so only showing can be
    // refused over a letter.
    return letterFree(layouts, m_letter);
}

uint64_t HideOperation::preview(Layouts &layouts) const
{
    Partition &p = *layouts[size_t(m_disk)].findPartition(m_part);
    if (m_hide)
        p.mbrType = uint8_t(p.mbrType | 0x10);
    else
        p.mbrType = uint8_t(p.mbrType & ~0x10);
    p.letter = m_letter;
    return p.start;
}

int HideOperation::execute(CommitContext &ctx)
{
    if (!step(ctx, 30))
        return VE_CANCELLED;
    Layouts next = ctx.layouts;
    preview(next);
    return ctx.commitLayout(m_disk, next[size_t(m_disk)]);
}

} // namespace velnar
