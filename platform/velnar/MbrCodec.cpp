#include "MbrCodec.h"

#include "EngineInterface.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace velnar {

namespace {

constexpr size_t kSlotOffset = 446;

uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putLe32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// CHS as the 255 x 63 geometry gives it; positions past cylinder 1023 get the usual maximum.
void putChs(uint8_t *p, uint64_t lba)
{
    const uint64_t heads = 255, sectors = 63;
    uint64_t cyl = lba / (heads * sectors);
    uint64_t head = (lba / sectors) % heads;
    uint64_t sec = lba % sectors + 1;
    if (cyl > 1023) {
        cyl = 1023;
        head = 254;
        sec = 63;
    }
    p[0] = uint8_t(head);
    p[1] = uint8_t((sec & 0x3F) | ((cyl >> 2) & 0xC0));
    p[2] = uint8_t(cyl & 0xFF);
}

bool allZero(const uint8_t *p, size_t n)
{
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

bool validStatus(uint8_t status)
{
    return status == 0x00 || status == 0x80;
}

// Tools place a logical's data one track (63) or one MiB (2048) after its EBR.
constexpr uint32_t kEbrDistances[] = {2048, 63};

// Where a logical whose data lies far from the EBR that describes it belongs. Another tool that
// deletes the first logical moves the next one's entry into the container's first EBR and leaves
// that logical's own EBR behind; the space between is the deleted partition's, not this one's.
// Its EBR is taken back to the sector that still describes it, else one track before its data.
uint64_t homeOf(const TableEntry &e, uint64_t ebr, const MbrCodec::SectorReader &read)
{
    if (e.start - ebr <= kEbrDistances[0])
        return ebr;
    uint8_t sector[512];
    for (uint32_t distance : kEbrDistances) {
        const uint64_t at = e.start - distance;
        if (!read(at, sector) || !MbrCodec::hasSignature(sector))
            continue;
        const MbrSlot s = MbrCodec::decodeSlots(sector)[0];
        if (s.type == e.type && s.start == distance && s.count == e.length)
            return at;
    }
    return e.start - kEbrDistances[1];
}

} // namespace

std::array<MbrSlot, 4> MbrCodec::decodeSlots(const uint8_t *sector)
{
    std::array<MbrSlot, 4> slots{};
    for (size_t i = 0; i < 4; ++i) {
        const uint8_t *e = sector + kSlotOffset + i * 16;
        slots[i].status = e[0];
        slots[i].type = e[4];
        slots[i].start = le32(e + 8);
        slots[i].count = le32(e + 12);
    }
    return slots;
}

void MbrCodec::encodeSlots(const std::array<MbrSlot, 4> &slots, uint8_t *sector)
{
    for (size_t i = 0; i < 4; ++i) {
        uint8_t *e = sector + kSlotOffset + i * 16;
        std::memset(e, 0, 16);
        const MbrSlot &s = slots[i];
        if (s.isEmpty())
            continue;
        e[0] = s.status;
        e[4] = s.type;
        putLe32(e + 8, s.start);
        putLe32(e + 12, s.count);
    }
    sector[510] = 0x55;
    sector[511] = 0xAA;
}

int MbrCodec::readTable(uint64_t diskSectors, const SectorReader &read, DiskTable &table)
{
    table = DiskTable{};
    uint8_t sector[512];
    if (diskSectors == 0 || !read(0, sector))
        return VE_LOAD_PARTITION;
    if (allZero(sector, sizeof sector))
        return VE_OK;
    if (!hasSignature(sector))
        return VE_BAD_PARTITION_TABLE;
    table.hasSignature = true;

    const auto slots = decodeSlots(sector);
    for (size_t i = 0; i < 4; ++i) {
        const MbrSlot &s = slots[i];
        if (s.type == 0)
            continue; // an unused slot, whatever else it holds
        if (!validStatus(s.status) || s.count == 0 || s.start == 0 || uint64_t(s.start) + s.count > diskSectors)
            return VE_BAD_PARTITION_TABLE;
        TableEntry &e = table.slots[i];
        e.number = int(i) + 1;
        e.type = s.type;
        e.active = s.status == 0x80;
        e.start = s.start;
        e.length = s.count;
        if (isExtendedType(s.type)) {
            if (table.extendedSlot >= 0)
                return VE_BAD_PARTITION_TABLE;
            table.extendedSlot = int(i);
        }
    }
    for (size_t i = 0; i < 4; ++i) {
        for (size_t j = i + 1; j < 4; ++j) {
            const TableEntry &a = table.slots[i], &b = table.slots[j];
            if (a.type && b.type && a.start < b.start + b.length && b.start < a.start + a.length)
                return VE_BAD_PARTITION_TABLE;
        }
    }

    const TableEntry *ext = table.extended();
    if (!ext)
        return VE_OK;
    const uint64_t extStart = ext->start, extEnd = ext->start + ext->length;
    std::set<uint64_t> visited;
    uint64_t cur = extStart;
    int number = 5;
    for (;;) {
        if (!visited.insert(cur).second || table.logicals.size() >= kMaxLogicals)
            return VE_BAD_PARTITION_TABLE;
        if (!read(cur, sector))
            return VE_LOAD_PARTITION;
        if (cur == extStart && allZero(sector, sizeof sector))
            return VE_OK; // a container nobody has put a logical in yet
        if (!hasSignature(sector))
            return VE_BAD_PARTITION_TABLE;
        const auto ebr = decodeSlots(sector);
        uint64_t footprintEnd = cur + 1;
        if (ebr[0].type != 0) {
            const MbrSlot &s = ebr[0];
            const uint64_t start = cur + s.start;
            if (isExtendedType(s.type) || !validStatus(s.status) || s.count == 0 || s.start == 0
                || start + s.count > extEnd)
                return VE_BAD_PARTITION_TABLE;
            TableEntry e;
            e.number = number++;
            e.type = s.type;
            e.active = s.status == 0x80;
            e.start = start;
            e.length = s.count;
            e.ebrSector = homeOf(e, cur, read);
            table.logicals.push_back(e);
            footprintEnd = start + s.count;
        }
        const MbrSlot &link = ebr[1];
        if (link.type == 0)
            return VE_OK;
        const uint64_t next = extStart + link.start;
        if (!isExtendedType(link.type) || link.count == 0 || next <= cur || next < footprintEnd
            || next + link.count > extEnd)
            return VE_BAD_PARTITION_TABLE;
        cur = next;
    }
}

std::vector<SectorImage> MbrCodec::encodeTable(const DiskTable &table, const SectorReader &read)
{
    std::vector<SectorImage> out;
    SectorImage mbr{0, {}};
    if (!read(0, mbr.bytes.data()))
        mbr.bytes.fill(0);
    std::array<MbrSlot, 4> slots{};
    for (size_t i = 0; i < 4; ++i) {
        const TableEntry &e = table.slots[i];
        if (!e.type)
            continue;
        slots[i] = {uint8_t(e.active ? 0x80 : 0x00), e.type, uint32_t(e.start), uint32_t(e.length)};
    }
    encodeSlots(slots, mbr.bytes.data());
    for (size_t i = 0; i < 4; ++i) {
        uint8_t *e = mbr.bytes.data() + kSlotOffset + i * 16;
        if (!slots[i].isEmpty()) {
            putChs(e + 1, slots[i].start);
            putChs(e + 5, uint64_t(slots[i].start) + slots[i].count - 1);
        }
    }
    out.push_back(mbr);

    const TableEntry *ext = table.extended();
    if (!ext)
        return out;
    std::vector<TableEntry> logicals = table.logicals;
    std::sort(logicals.begin(), logicals.end(),
              [](const TableEntry &a, const TableEntry &b) { return a.ebrSector < b.ebrSector; });
    auto linkTo = [&](size_t i) -> MbrSlot {
        const TableEntry &n = logicals[i];
        return {0, 0x05, uint32_t(n.ebrSector - ext->start), uint32_t(n.start + n.length - n.ebrSector)};
    };
    if (logicals.empty()) {
        SectorImage head{ext->start, {}};
        encodeSlots({}, head.bytes.data());
        out.push_back(head);
        return out;
    }
    for (size_t i = 0; i < logicals.size(); ++i) {
        const TableEntry &l = logicals[i];
        // The container's first EBR always describes the first logical, however far on its data
        // lies: a chain that starts with an EBR holding nothing is what careful tools take for
        // damage ("empty partition"). Where that logical's own EBR would be stays unwritten; the
        // reader gives it back as its home, so the space before it still counts as free.
        const uint64_t at = i == 0 ? ext->start : l.ebrSector;
        SectorImage ebr{at, {}};
        std::array<MbrSlot, 4> s{};
        s[0] = {uint8_t(l.active ? 0x80 : 0x00), l.type, uint32_t(l.start - at), uint32_t(l.length)};
        if (i + 1 < logicals.size())
            s[1] = linkTo(i + 1);
        encodeSlots(s, ebr.bytes.data());
        out.push_back(ebr);
    }
    return out;
}

} // namespace velnar
