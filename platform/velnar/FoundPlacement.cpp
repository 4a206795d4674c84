#include "FoundPlacement.h"

#include "EngineInterface.h"

#include <algorithm>
#include <vector>

namespace velnar {

int FoundPlacement::place(Layout &layout, Partition found, const Remains &remains)
{
    found.active = remains.active;
    // Where its EBR may go: where the one left behind still lies, else a track before its data.
    std::vector<uint64_t> ebrs;
    if (remains.ebrSector >= Layout::kTrack && remains.ebrSector < found.start)
        ebrs.push_back(remains.ebrSector);
    if (found.start >= 2 * Layout::kTrack)
        ebrs.push_back(found.start - Layout::kTrack);
    auto logical = [&] {
        int rc = VE_INVALID_PARTITION_TABLE;
        for (uint64_t ebr : ebrs)
            if ((rc = asLogical(layout, found, ebr)) == VE_OK)
                break;
        return rc;
    };

    if (layout.hasExtended() && found.start >= layout.extStart && found.start < layout.extEnd()) {
        // Inside the container only an EBR of its own counts.
        ebrs.erase(std::remove_if(ebrs.begin(), ebrs.end(), [&](uint64_t ebr) { return ebr < layout.extStart; }), ebrs.end());
        return logical();
    }
    const bool wasLogical = remains.ebrSector != 0 && !ebrs.empty() && ebrs.front() == remains.ebrSector;
    const int first = wasLogical ? logical() : asPrimary(layout, found);
    if (first == VE_OK)
        return VE_OK;
    const int second = wasLogical ? asPrimary(layout, found) : logical();
    if (second == VE_OK)
        return VE_OK;
    return first == VE_TOO_MANY_PRIMARY || second == VE_TOO_MANY_PRIMARY ? VE_TOO_MANY_PRIMARY : VE_INVALID_PARTITION_TABLE;
}

int FoundPlacement::asLogical(Layout &layout, Partition found, uint64_t ebr)
{
    const bool grow = layout.hasExtended();
    const uint64_t from = grow ? std::min(layout.extStart, ebr) : ebr;
    const uint64_t to = grow ? std::max(layout.extEnd(), found.end()) : found.end();
    if (!clearOfPrimaries(layout, from, to, false) || !clearOfLogicals(layout, ebr, found.end()))
        return VE_INVALID_PARTITION_TABLE;
    if (!grow) {
        const int slot = layout.takeSlotFor(from);
        if (slot < 0)
            return VE_TOO_MANY_PRIMARY;
        layout.extendedSlot = slot;
        layout.extendedType = 0x0F;
    }
    // Growing the container moves none of its EBRs: the one at its old start describes the
    // logical it described before, and the first EBR at the new start describes this one.
    layout.extStart = from;
    layout.extLength = to - from;
    found.cls = PC_Logical;
    found.ebrSector = ebr;
    layout.partitions.push_back(found);
    layout.normalize();
    return VE_OK;
}

int FoundPlacement::asPrimary(Layout &layout, Partition found)
{
    if (!clearOfPrimaries(layout, found.start, found.end(), true))
        return VE_INVALID_PARTITION_TABLE;
    const int slot = layout.takeSlotFor(found.start);
    if (slot < 0)
        return VE_TOO_MANY_PRIMARY;
    found.cls = PC_Primary;
    found.number = slot + 1;
    // One active primary at most: a system boots from the first it meets.
    for (const Partition &p : layout.partitions)
        if (p.cls == PC_Primary && p.active)
            found.active = false;
    layout.partitions.push_back(found);
    layout.normalize();
    return VE_OK;
}

bool FoundPlacement::clearOfPrimaries(const Layout &layout, uint64_t from, uint64_t to, bool containerBlocks)
{
    if (containerBlocks && layout.hasExtended() && from < layout.extEnd() && layout.extStart < to)
        return false;
    for (const Partition &p : layout.partitions)
        if (p.cls == PC_Primary && from < p.end() && p.start < to)
            return false;
    return true;
}

bool FoundPlacement::clearOfLogicals(const Layout &layout, uint64_t from, uint64_t to)
{
    for (const Partition &p : layout.partitions)
        if (p.cls == PC_Logical && from < p.end() && p.footprintStart() < to)
            return false;
    return true;
}

} // namespace velnar
