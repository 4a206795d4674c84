/*
 * Holds the checks, lookups and layout edits that the queued operations share. The checks return a
 * refusal code and change nothing, while place() edits the layout it is given and tests nothing,
 * so placementAllowed() has to accept the same region, class, start and length first. Partition
 * lookups hand back pointers into the layouts themselves, which adding or removing partitions can
 * leave stale.
 */
#include "Operation.h"

#include "CommitContext.h"
#include "ProgressReporter.h"

#include <cstring>

namespace velnar {

int Operation::GetPartition(PartitionInfo *out)
{
    if (!out)
        return VE_EINVAL;
    *out = before;
    return VE_OK;
}

int Operation::GetResultPartition(PartitionInfo *out)
{
    if (!out)
        return VE_EINVAL;
    *out = after;
    return VE_OK;
}

int Operation::GetCopySource(PartitionInfo *out)
{
    if (!out)
        return VE_EINVAL;
    *out = source;
    return VE_OK;
}

std::vector<std::pair<int, uint64_t>> Operation::touched(const Layouts &layouts) const
{
    const Partition *p = nullptr;
    if (findPartition(layouts, m_disk, m_part, p) == VE_OK)
        return {{m_disk, p->start}};
    return {};
}

int Operation::diskUsable(const Layouts &layouts, int disk)
{
    if (disk < 0 || size_t(disk) >= layouts.size())
        return VE_EINVAL;
    // A layout that carries an error answers with that code, so the lookups built on this check do
    // not search it.
    return layouts[size_t(disk)].error;
}

int Operation::findPartition(const Layouts &layouts, int disk, uint32_t part, const Partition *&out)
{
    int rc = diskUsable(layouts, disk);
    if (rc != VE_OK)
        return rc;
    out = layouts[size_t(disk)].findPartition(part);
    return out ? VE_OK : VE_EINVAL;
}

int Operation::findFreeRegion(const Layouts &layouts, int disk, uint32_t part, Region &out)
{
    int rc = diskUsable(layouts, disk);
    if (rc != VE_OK)
        return rc;
    if (!layouts[size_t(disk)].findRegion(part, out) || !out.isFree)
        return VE_EINVAL;
    return VE_OK;
}

int Operation::letterFree(const Layouts &layouts, char letter, const Partition *self)
{
    if (letter == 0)
        return VE_OK;
    if (letter < 'C' || letter > 'Z')
        return VE_INVALID_DRIVE_LETTER;
    // Letters are compared across all disks, and a hidden partition's letter does not count as
    // taken. self is matched by address, so it must point into these same layouts; a copy would
    // clash with its own original.
    for (const Layout &l : layouts)
        for (const Partition &p : l.partitions)
            if (&p != self && p.letter == letter && !p.hidden())
                return VE_INVALID_DRIVE_LETTER;
    return VE_OK;
}

int Operation::placementAllowed(const Layout &layout, const Region &region, uint32_t cls, uint64_t start,
                                uint64_t length)
{
    if (cls != PC_Primary && cls != PC_Logical)
        return VE_INVALID_PARTITION_TYPE;
    const uint64_t regionEnd = region.start + region.length;
    // A start outside the free region lands on another partition, its EBR or the container's.
    if (start < region.start || start >= regionEnd)
        return VE_INVALID_PARTITION_TABLE;
    // Comparing with the room left after start avoids adding start and length, which could wrap.
    // In a region of 1000 sectors from 1000, a start of 1900 leaves at most 100.
    if (length == 0 || length > regionEnd - start)
        return VE_INVALID_PARTITION_LENGTH;
    if (cls == PC_Logical && length <= Layout::kTrack)
        return VE_INVALID_PARTITION_LENGTH; // the EBR's track alone
    if (region.cls == PC_Logical)
        return cls == PC_Logical ? VE_OK : VE_INVALID_PARTITION_TYPE;
    if (cls == PC_Logical && layout.hasExtended())
        return VE_INVALID_PARTITION_TYPE; // logicals live only inside the one container
    // A primary takes one of the table's slots, and so does the container made for a first
    // logical. A logical inside an existing container returned earlier because it needs none.
    if (layout.firstFreeSlot() < 0)
        return VE_TOO_MANY_PRIMARY;
    return VE_OK;
}

Partition &Operation::place(Layout &layout, const Region &region, uint32_t cls, uint64_t start, uint64_t length)
{
    Partition p;
    p.cls = cls;
    if (cls == PC_Primary) {
        p.number = layout.takeSlotFor(start) + 1;
        p.start = start;
        p.length = length;
    } else {
        if (region.cls == PC_Primary) {
            // The new container takes the rest of the free run, so further logicals fit in it.
            layout.extendedSlot = layout.takeSlotFor(start);
            layout.extendedType = 0x0F;
            layout.extStart = start;
            // The length runs to the region's end, not the logical's: in a region of 9000 sectors
            // from 1000, a start of 2000 gives a container of 8000.
            layout.extLength = region.start + region.length - start;
        }
        p.ebrSector = start;
        // The EBR's track comes out of the requested range, so start and length both give it up
        // and the end stays where it was asked for.
        p.start = start + Layout::kTrack;
        p.length = length - Layout::kTrack;
    }
    // p is a local copy and the vector may be rearranged, so the new entry is found again by its
    // first sector.
    const uint64_t at = p.start;
    layout.partitions.push_back(p);
    layout.normalize();
    return *layout.partitionAt(at);
}

char Operation::letterOf(const char *text)
{
    const char c = text[0];
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

std::u16string Operation::text16(const void *text, size_t max)
{
    std::u16string s;
    const auto *bytes = static_cast<const unsigned char *>(text);
    for (size_t i = 0; i < max; ++i) {
        char16_t unit;
        std::memcpy(&unit, bytes + i * sizeof unit, sizeof unit);
        if (!unit)
            break;
        s += unit;
    }
    return s;
}

bool Operation::step(CommitContext &ctx, uint32_t percent)
{
    return ctx.reporter.advanceTo(percent);
}

} // namespace velnar

namespace velnar {

void Operation::freshLimits(Partition &p)
{
    p.minLength = p.length;
    // UINT64_MAX sets no ceiling here; a resize is then bounded by the free space around the
    // partition.
    p.maxLength = p.isFat() ? p.length : UINT64_MAX;
    p.resizeRefusal = 0;
}

const char *Operation::fsTypeName(uint32_t fsType)
{
    switch (fsType) {
    case FST_FAT16:
    case FST_FAT32:
        return "vfat";
    case FST_NTFS:
        return "ntfs";
    default:
        return "";
    }
}

} // namespace velnar
