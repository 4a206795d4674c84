/*
 * Turns a disk's partition table into a list of partitions with what their file systems report,
 * answers questions about slots and free space, and turns the list back into a table to write.
 * load() reads the table, setTable() builds the partitions from it, and probe() then fills in what
 * each volume says. Regions, slots and free runs are worked out afresh on each call, so no cached
 * answer goes stale when a partition changes. The extended container lives in its own fields and
 * not in the list, so code that counts or bounds entries must look at both.
 */
#include "Layout.h"

#include "DiskImage.h"
#include "EngineInterface.h"
#include "Sidecar.h"
#include "jobs/Jobs.h"

#include <algorithm>
#include <utility>

namespace velnar {

namespace {

// These ids are the ones hideable() accepts plus 0x10, such as 0x07 and 0x17, so the two lists
// must change together.
bool isHiddenId(uint8_t id)
{
    switch (id) {
    case 0x11: case 0x14: case 0x16: case 0x17: case 0x1B: case 0x1C: case 0x1E:
        return true;
    default:
        return false;
    }
}

using Span = std::pair<uint64_t, uint64_t>; // [first, second)

// The runs of [lo, hi) that no span covers.
std::vector<Span> gaps(std::vector<Span> taken, uint64_t lo, uint64_t hi)
{
    // The sweep below needs the spans in order of their start. With [100,200), [150,180) and
    // [300,400) taken in [63,500), it yields [63,100), [200,300) and [400,500).
    std::sort(taken.begin(), taken.end());
    std::vector<Span> out;
    uint64_t cursor = lo;
    for (const Span &s : taken) {
        if (s.first > cursor && cursor < hi)
            out.push_back({cursor, std::min(s.first, hi)});
        // The maximum keeps a span nested in an earlier one from pulling the cursor back, which
        // would report taken sectors as free.
        cursor = std::max(cursor, s.second);
    }
    if (cursor < hi)
        out.push_back({cursor, hi});
    return out;
}

} // namespace

bool Partition::hidden() const
{
    return isHiddenId(mbrType);
}

bool Partition::hideable() const
{
    switch (mbrType) {
    case 0x01: case 0x04: case 0x06: case 0x07: case 0x0B: case 0x0C: case 0x0E:
        return true;
    default:
        return false;
    }
}

bool Partition::isFat() const
{
    return fsType == "vfat";
}

uint32_t Partition::systemId() const
{
    // A hidden id decides the answer before the file system is looked at, so a hidden volume
    // reports as hidden whatever probe() found in it.
    switch (mbrType) {
    case 0x14: case 0x16: case 0x1E: return PSI_HiddenFAT16;
    case 0x1B: case 0x1C: return PSI_HiddenFAT32;
    case 0x17: return PSI_HiddenNTFS;
    case 0x11: return 0x11;
    default: break;
    }
    if (!hasFileSystem())
        return refused ? mbrType : PSI_Unformatted; // a refused volume keeps the table's word
    if (fsType == "vfat") {
        if (fsId == PSI_FAT16 || fsId == PSI_FAT32)
            return fsId; // what the boot sector says beats the table's id
        // Reached when the boot sector gave neither FAT16 nor FAT32, so the table's id has to
        // settle which FAT it is.
        if (mbrType == 0x01)
            return 0x01;
        return (mbrType == 0x0B || mbrType == 0x0C) ? PSI_FAT32 : PSI_FAT16;
    }
    if (fsType == "ntfs")
        return PSI_NTFS;
    if (fsType.compare(0, 3, "ext") == 0)
        return PSI_Linux;
    return mbrType;
}

uint64_t Layout::usableEnd() const
{
    return std::min<uint64_t>(sectors(), MbrCodec::kMaxAddressable + 1);
}

std::vector<Region> Layout::regions() const
{
    std::vector<Region> out;
    std::vector<Span> outer, inner;
    for (size_t i = 0; i < partitions.size(); ++i) {
        const Partition &p = partitions[i];
        Region r;
        r.partition = int(i);
        r.start = p.start;
        r.length = p.length;
        r.cls = p.cls;
        r.partNum = uint32_t(p.number);
        out.push_back(r);
        (p.cls == PC_Logical ? inner : outer).push_back({p.footprintStart(), p.end()});
    }
    // A layout in error lists no free space, so nothing can be offered for creation on a disk
    // whose table could not be used.
    if (error == 0) {
        auto addFree = [&](const std::vector<Span> &runs, uint32_t cls) {
            for (const Span &g : runs) {
                // A run of exactly one cylinder, 16065 sectors, is dropped too; 16066 is the
                // shortest one listed.
                if (g.second - g.first <= kCylinder)
                    continue; // too small to hold anything the dialogs would offer
                Region r;
                r.isFree = true;
                r.start = g.first;
                r.length = g.second - g.first;
                r.cls = cls;
                out.push_back(r);
            }
        };
        if (hasExtended()) {
            // The whole container counts as taken among the primaries; otherwise its sectors would
            // be listed a second time as primary free space.
            outer.push_back({extStart, extEnd()});
            addFree(gaps(inner, extStart, extEnd()), PC_Logical);
        }
        addFree(gaps(outer, kTrack, usableEnd()), PC_Primary);
    }
    std::stable_sort(out.begin(), out.end(), [](const Region &a, const Region &b) { return a.start < b.start; });
    // Free runs are numbered after the sort, so 1000 is the first on the disk. The numbers depend
    // on position: once the layout changes, the same number can mean another run.
    uint32_t next = kFirstFreeNumber;
    for (Region &r : out)
        if (r.isFree)
            r.partNum = next++;
    return out;
}

// Leaves out untouched when no region has the number.
bool Layout::findRegion(uint32_t partNum, Region &out) const
{
    for (const Region &r : regions()) {
        if (r.partNum == partNum) {
            out = r;
            return true;
        }
    }
    return false;
}

Partition *Layout::findPartition(uint32_t number)
{
    for (Partition &p : partitions)
        if (uint32_t(p.number) == number)
            return &p;
    return nullptr;
}

const Partition *Layout::findPartition(uint32_t number) const
{
    // The cast is allowed because the search it borrows writes nothing; that must stay so, as the
    // object may really be const.
    return const_cast<Layout *>(this)->findPartition(number);
}

// Matches the first data sector exactly: a sector inside a partition, or a logical's EBR sector,
// finds nothing.
Partition *Layout::partitionAt(uint64_t start)
{
    for (Partition &p : partitions)
        if (p.start == start)
            return &p;
    return nullptr;
}

int Layout::usedSlots() const
{
    int n = hasExtended() ? 1 : 0;
    for (const Partition &p : partitions)
        if (p.cls == PC_Primary)
            ++n;
    return n;
}

// Slots count from 0 and partition numbers from 1, hence the + 1 in the comparison.
int Layout::firstFreeSlot() const
{
    for (int slot = 0; slot < 4; ++slot) {
        if (slot == extendedSlot)
            continue;
        bool taken = false;
        for (const Partition &p : partitions)
            taken = taken || (p.cls == PC_Primary && p.number == slot + 1);
        if (!taken)
            return slot;
    }
    return -1;
}

// Returns a slot index from 0 to 3 and may renumber primaries or move the container on the way.
// The new entry itself is not added, so the caller has to store it with number slot + 1.
int Layout::takeSlotFor(uint64_t start)
{
    struct Entry {
        uint64_t start;
        int slot;
        Partition *primary; // nullptr for the container and for the new entry
    };
    std::vector<Entry> entries;
    for (Partition &p : partitions)
        if (p.cls == PC_Primary && p.number >= 1 && p.number <= 4)
            entries.push_back({p.start, p.number - 1, &p});
    if (hasExtended())
        entries.push_back({extStart, extendedSlot, nullptr});
    if (entries.size() >= 4)
        return -1;
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.start < b.start; });
    // Entries are sorted by start here, so a falling slot means the table is out of disk order,
    // and existing numbers are left alone.
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i - 1].slot > entries[i].slot)
            return firstFreeSlot();

    const size_t at = size_t(std::upper_bound(entries.begin(), entries.end(), start,
                                              [](uint64_t s, const Entry &e) { return s < e.start; })
                             - entries.begin());
    // The placeholder slot -1 is never compared, since the count of moved entries skips position
    // at.
    entries.insert(entries.begin() + long(at), Entry{start, -1, nullptr});
    // Every increasing choice of slots, as a bit mask with one bit per entry: the first that
    // moves the fewest existing entries wins.
    std::vector<int> best;
    size_t fewest = SIZE_MAX;
    // With primaries at 63 in slot 0 and at 200000 in slot 1, a new one at 100000 needs three
    // slots. Slots 0,1,2 and 0,1,3 and 0,2,3 each move one entry, 1,2,3 moves two. The tie goes to
    // the lowest list, 0,1,2, so the new entry gets slot 1 and the later primary becomes number 3.
    for (unsigned mask = 0; mask < 16; ++mask) {
        std::vector<int> slots;
        for (int slot = 0; slot < 4; ++slot)
            if (mask & (1u << slot))
                slots.push_back(slot);
        if (slots.size() != entries.size())
            continue;
        size_t moved = 0;
        for (size_t i = 0; i < entries.size(); ++i)
            moved += i != at && entries[i].slot != slots[i];
        if (moved < fewest || (moved == fewest && slots < best)) {
            fewest = moved;
            best = slots;
        }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i == at)
            continue;
        if (entries[i].primary)
            entries[i].primary->number = best[i] + 1;
        else
            extendedSlot = best[i];
    }
    return best[at];
}

void Layout::normalize()
{
    // Sorting moves partitions within the vector, so pointers from findPartition() and indexes in
    // a Region must be fetched again afterwards. Primaries keep their numbers, which are their
    // slots in the table.
    std::stable_sort(partitions.begin(), partitions.end(),
                     [](const Partition &a, const Partition &b) { return a.footprintStart() < b.footprintStart(); });
    int number = 5;
    for (Partition &p : partitions)
        if (p.cls == PC_Logical)
            p.number = number++;
}

void Layout::spaceAround(const Partition &p, uint64_t &from, uint64_t &to) const
{
    const bool logical = p.cls == PC_Logical;
    from = logical ? extStart : kTrack;
    to = logical ? extEnd() : usableEnd();
    // Narrows the run to the nearest neighbour on each side. For a primary at [1000000,2000000)
    // with neighbours [63,500000) and [3000000,4000000), the result is [500000,3000000). A span
    // that overlaps the partition moves neither bound.
    auto bound = [&](uint64_t s, uint64_t e) {
        if (e <= p.footprintStart())
            from = std::max(from, e);
        else if (s >= p.end())
            to = std::min(to, s);
    };
    for (const Partition &o : partitions) {
        if (&o == &p || (o.cls == PC_Logical) != logical)
            continue;
        bound(o.footprintStart(), o.end());
    }
    if (!logical && hasExtended())
        bound(extStart, extEnd());
}

DiskTable Layout::toTable() const
{
    DiskTable t;
    t.hasSignature = true;
    for (const Partition &p : partitions) {
        TableEntry e;
        e.number = p.number;
        e.type = p.mbrType;
        e.active = p.active;
        e.start = p.start;
        e.length = p.length;
        e.ebrSector = p.ebrSector;
        // The range check keeps the index inside the four slots; a primary with another number is
        // left out of the table.
        if (p.cls == PC_Primary && p.number >= 1 && p.number <= 4)
            t.slots[size_t(p.number - 1)] = e;
        else if (p.cls == PC_Logical)
            t.logicals.push_back(e);
    }
    // Runs after the loop, so the container's fields are what ends up in its slot.
    if (hasExtended()) {
        TableEntry &e = t.slots[size_t(extendedSlot)];
        e.number = extendedSlot + 1;
        e.type = extendedType;
        e.start = extStart;
        e.length = extLength;
        t.extendedSlot = extendedSlot;
    }
    return t;
}

void Layout::setTable(const DiskTable &table)
{
    partitions.clear();
    // Without a container in the new table, extStart and extLength keep their former values, so
    // they mean something only while hasExtended() is true.
    extendedSlot = kNoExtended;
    hasSignature = table.hasSignature;
    for (size_t i = 0; i < 4; ++i) {
        const TableEntry &e = table.slots[i];
        if (!e.type)
            continue;
        if (int(i) == table.extendedSlot) {
            extendedSlot = int(i);
            extendedType = e.type;
            extStart = e.start;
            extLength = e.length;
            continue;
        }
        Partition p;
        p.number = e.number;
        p.cls = PC_Primary;
        p.mbrType = e.type;
        p.active = e.active;
        p.start = e.start;
        p.length = e.length;
        partitions.push_back(p);
    }
    for (const TableEntry &e : table.logicals) {
        Partition p;
        p.number = e.number;
        p.cls = PC_Logical;
        p.mbrType = e.type;
        p.active = e.active;
        p.start = e.start;
        p.length = e.length;
        p.ebrSector = e.ebrSector;
        partitions.push_back(p);
    }
    normalize();
}

Layout Layout::load(DiskImage &image, int diskNum, const Sidecar &sidecar, DiskTable &table)
{
    Layout layout;
    layout.diskNum = diskNum;
    layout.sizeBytes = image.size();
    // Cleared first, so that a return before the table is read does not hand back the caller's old
    // contents.
    table = DiskTable();
    if (layout.sectors() == 0) {
        layout.error = VE_LOAD_PARTITION;
        return layout;
    }
    int rc = MbrCodec::readTable(layout.sectors(),
                                 [&](uint64_t s, uint8_t *out) { return image.readSectors(s, out, 1) == VE_OK; },
                                 table);
    if (rc != VE_OK) {
        layout.error = rc;
        return layout;
    }
    // A protective entry means the real table is a GUID one, which this engine neither reads
    // nor may overwrite with an MBR.
    for (const TableEntry &e : table.slots) {
        if (e.type == 0xEE) {
            layout.error = VE_BAD_PARTITION_TABLE;
            return layout;
        }
    }
    layout.setTable(table);
    for (Partition &p : layout.partitions) {
        layout.probe(image, p);
        // The sidecar is asked by start sector and not by number, so renumbering does not lose a
        // letter. A hidden partition gets none, even if the sidecar has one for it.
        p.letter = p.hidden() ? 0 : sidecar.letterAt(p.start);
        p.inUse = sidecar.inUseAt(p.start);
    }
    return layout;
}

int Layout::writeTable(DiskImage &image) const
{
    // The sectors are all encoded before the first write, so the callback reads the image as it
    // was before this table.
    const auto sectors = MbrCodec::encodeTable(
        toTable(), [&](uint64_t s, uint8_t *out) { return image.readSectors(s, out, 1) == VE_OK; });
    for (const SectorImage &s : sectors) {
        int rc = image.writeSectors(s.sector, s.bytes.data(), 1);
        // Stops at the first failure with the earlier sectors already written, so an error can
        // leave the image with part of the new table.
        if (rc != VE_OK)
            return rc;
    }
    return image.flush();
}

void Layout::probe(DiskImage &image, Partition &p) const
{
    jobs::FileSystemInfo info;
    // Everything is reset first because the partition may carry results of an earlier probe; the
    // early returns then leave it as one without a file system and without length limits.
    p.fsType.clear();
    p.fsId = 0;
    p.label.clear();
    p.freeSectors = 0;
    p.sectorsPerCluster = 0;
    p.minLength = 0;
    p.maxLength = UINT64_MAX;
    p.resizeRefusal = 0;
    p.refused = false;
    p.damaged = false;
    if (jobs::probeFileSystem(image, p.start * 512, p.length * 512, info) != VE_OK)
        return;
    // Set before the systemId test, because a refused volume may come back without an id, and
    // systemId() needs the flag to fall back on the table's type.
    p.refused = info.refused;
    if (info.systemId == 0)
        return;
    p.fsType = info.type;
    p.fsId = info.systemId;
    p.damaged = info.damaged;
    p.label = info.label;
    p.freeSectors = std::min(info.freeSectors, p.length);
    p.sectorsPerCluster = info.sectorsPerCluster;
    // One probe gives the limits too: it read the volume where it lies, and nothing more is run.
    p.minLength = std::min<uint64_t>((info.minimumBytes + 511) / 512, p.length);
    if (info.maximumBytes != UINT64_MAX)
        p.maxLength = std::max(p.length, info.maximumBytes / 512);
    p.resizeRefusal = info.resizeRefusal;
}

} // namespace velnar
