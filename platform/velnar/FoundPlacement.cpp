#include "FoundPlacement.h"

#include "EngineInterface.h"

#include <algorithm>

namespace velnar {

namespace {

// Every layout of n finds is tried for each run of them that may form the container: a few
// hundred finds would make that slow, and no table holds more than a few dozen.
constexpr size_t kMostPlanned = 32;

bool overlap(uint64_t aFrom, uint64_t aTo, uint64_t bFrom, uint64_t bTo)
{
    return aFrom < bTo && bFrom < aTo;
}

} // namespace

int FoundPlacement::place(Layout &layout, std::vector<Find> &finds)
{
    std::vector<Find> planned;
    int rc = candidates(layout, finds, planned);
    if (rc != VE_OK)
        return rc;
    // Whole slots first; where one of them is in the way of a layout, the volumes alone.
    for (const bool whole : {true, false}) {
        std::vector<Find> set = planned;
        if (whole && !takeSlotLengths(layout, set))
            continue;
        Trial best = tryRun(layout, set, 0, 0);
        bool noSlot = best.failure == VE_TOO_MANY_PRIMARY;
        for (size_t first = set.size(); first-- > 0;)
            for (size_t last = set.size(); last > first; --last) {
                Trial t = tryRun(layout, set, first, last);
                noSlot = noSlot || t.failure == VE_TOO_MANY_PRIMARY;
                if (t.betterThan(best))
                    best = std::move(t);
            }
        if (best.failure != VE_OK) {
            rc = noSlot ? VE_TOO_MANY_PRIMARY : VE_INVALID_PARTITION_TABLE;
            continue;
        }
        // Only the wanted finds are written now; the plan keeps a place for the others.
        Layout out = layout;
        for (size_t i = 0; i < set.size(); ++i) {
            if (!set[i].wanted)
                continue;
            Partition v = set[i].volume;
            v.active = set[i].remains.active;
            const int placed = best.cls[i] == PC_Logical ? asLogical(out, v, best.ebr[i]) : asPrimary(out, v);
            if (placed != VE_OK)
                return placed;
            for (Find &f : finds)
                if (f.wanted && f.volume.start == v.start)
                    f.volume.length = v.length;
        }
        layout = out;
        return VE_OK;
    }
    return rc;
}

bool FoundPlacement::takeSlotLengths(const Layout &layout, std::vector<Find> &set)
{
    const std::vector<Find> volumes = set;
    bool longer = false;
    for (size_t i = 0; i < set.size(); ++i) {
        Find &f = set[i];
        const uint64_t from = f.volume.start, to = from + f.slotLength;
        bool fits = f.slotLength > f.volume.length && to <= layout.usableEnd() && clearOfTable(layout, from, to);
        for (size_t j = 0; j < volumes.size() && fits; ++j)
            fits = j == i || !overlap(from, to, volumes[j].volume.start, volumes[j].volume.end());
        if (fits) {
            f.volume.length = f.slotLength;
            longer = true;
        }
    }
    return longer;
}

int FoundPlacement::candidates(const Layout &layout, const std::vector<Find> &finds, std::vector<Find> &out)
{
    out.clear();
    for (const Find &f : finds) {
        if (!f.wanted)
            continue;
        if (!clearOfTable(layout, f.volume.start, f.volume.end()))
            return VE_INVALID_PARTITION_TABLE;
        for (const Find &w : out)
            if (overlap(f.volume.start, f.volume.end(), w.volume.start, w.volume.end()))
                return VE_INVALID_PARTITION_TABLE;
        out.push_back(f);
    }
    // Another find that overlaps one is a second reading of the same place (a volume moved, an
    // image inside a volume, volumes made in each other's free space): which one holds the data
    // is the user's choice, not the plan's.
    for (size_t i = 0; i < finds.size() && out.size() < kMostPlanned; ++i) {
        const Find &f = finds[i];
        if (f.wanted || !clearOfTable(layout, f.volume.start, f.volume.end()))
            continue;
        bool alone = true;
        for (size_t j = 0; j < finds.size(); ++j)
            alone = alone && (j == i || !overlap(f.volume.start, f.volume.end(), finds[j].volume.start, finds[j].volume.end()));
        if (alone)
            out.push_back(f);
    }
    std::sort(out.begin(), out.end(), [](const Find &a, const Find &b) { return a.volume.start < b.volume.start; });
    return VE_OK;
}

FoundPlacement::Trial FoundPlacement::tryRun(const Layout &layout, const std::vector<Find> &finds, size_t first, size_t last)
{
    Trial t;
    t.layout = layout;
    t.cls.assign(finds.size(), 0);
    t.ebr.assign(finds.size(), 0);
    auto put = [&](size_t i, bool logical) {
        Partition v = finds[i].volume;
        v.active = finds[i].remains.active;
        int rc = VE_INVALID_PARTITION_TABLE;
        if (logical) {
            for (uint64_t ebr : ebrsFor(layout, finds[i]))
                if ((rc = asLogical(t.layout, v, ebr)) == VE_OK) {
                    t.ebr[i] = ebr;
                    break;
                }
        } else {
            rc = asPrimary(t.layout, v);
        }
        if (rc == VE_OK) {
            t.cls[i] = logical ? PC_Logical : PC_Primary;
            ++t.placed;
            t.asTheyWere += logical == wasLogical(finds[i]);
        } else if (finds[i].wanted && t.failure == VE_OK) {
            t.failure = rc;
        }
    };
    for (size_t i = first; i < last; ++i)
        put(i, true);
    for (size_t i = 0; i < finds.size(); ++i)
        if (i < first || i >= last)
            put(i, false);
    t.inDiskOrder = inDiskOrder(t.layout);
    return t;
}

bool FoundPlacement::Trial::betterThan(const Trial &other) const
{
    if ((failure == VE_OK) != (other.failure == VE_OK))
        return failure == VE_OK;
    if (placed != other.placed)
        return placed > other.placed;
    if (inDiskOrder != other.inDiskOrder)
        return inDiskOrder;
    return asTheyWere > other.asTheyWere;
}

std::vector<uint64_t> FoundPlacement::ebrsFor(const Layout &layout, const Find &f)
{
    const uint64_t start = f.volume.start;
    std::vector<uint64_t> ebrs;
    if (wasLogical(f))
        ebrs.push_back(f.remains.ebrSector);
    if (start >= 2 * Layout::kTrack && (ebrs.empty() || ebrs.front() != start - Layout::kTrack))
        ebrs.push_back(start - Layout::kTrack);
    // Inside the container only an EBR of its own counts.
    if (layout.hasExtended() && start >= layout.extStart && start < layout.extEnd())
        ebrs.erase(std::remove_if(ebrs.begin(), ebrs.end(), [&](uint64_t ebr) { return ebr < layout.extStart; }), ebrs.end());
    return ebrs;
}

bool FoundPlacement::wasLogical(const Find &f)
{
    return f.remains.ebrSector >= Layout::kTrack && f.remains.ebrSector < f.volume.start;
}

bool FoundPlacement::clearOfTable(const Layout &layout, uint64_t from, uint64_t to)
{
    for (const Partition &p : layout.partitions)
        if (overlap(from, to, p.footprintStart(), p.end()))
            return false;
    // Within the container or outside it, never across its edge.
    return !layout.hasExtended() || !((from < layout.extStart && layout.extStart < to) || (from < layout.extEnd() && layout.extEnd() < to));
}

bool FoundPlacement::inDiskOrder(const Layout &layout)
{
    // fdisk lists the four slots, then the logicals in chain order, and wants their starts rising.
    const DiskTable table = layout.toTable();
    uint64_t last = 0;
    bool rising = true;
    auto next = [&](const TableEntry &e) {
        if (e.length == 0)
            return;
        rising = rising && e.start >= last;
        last = e.start;
    };
    for (const TableEntry &e : table.slots)
        next(e);
    for (const TableEntry &e : table.logicals)
        next(e);
    return rising;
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
