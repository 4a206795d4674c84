// Feeds arbitrary disks to the table reader. Besides "no crash, no undefined behaviour", every
// table it accepts must be sane (inside the disk, logicals inside their container, nothing
// overlapping) and must read back with the same partitions after being encoded. Their EBRs may
// come back elsewhere: the encoder drops an EBR that holds no logical at the head of the chain,
// so the first logical is then described from the container's first sector.
#include "EngineInterface.h"
#include "MbrCodec.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace velnar;

namespace {

struct Disk {
    std::vector<uint8_t> bytes;
    uint64_t claimedSectors;

    bool read(uint64_t sector, uint8_t *out) const
    {
        if (sector >= bytes.size() / 512)
            return false; // past what exists: a truncated image
        std::memcpy(out, &bytes[sector * 512], 512);
        return true;
    }
};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool samePartition(const TableEntry &a, const TableEntry &b)
{
    return a.type == b.type && a.active == b.active && a.start == b.start && a.length == b.length
           && a.number == b.number;
}

void checkSane(const DiskTable &table, uint64_t diskSectors)
{
    for (const TableEntry &e : table.slots)
        if (e.type)
            check(e.start > 0 && e.length > 0 && e.start + e.length <= diskSectors);
    check(table.logicals.size() <= MbrCodec::kMaxLogicals + 1);
    if (const TableEntry *ext = table.extended()) {
        uint64_t previousEnd = ext->start;
        for (const TableEntry &l : table.logicals) {
            check(l.ebrSector >= previousEnd && l.start > l.ebrSector);
            check(l.start + l.length <= ext->start + ext->length);
            previousEnd = l.start + l.length;
        }
    } else {
        check(table.logicals.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    Disk disk;
    // Byte 0: bit 0 stamps a valid signature on every sector, so the chain itself gets explored.
    // Byte 1: extra sectors the disk claims beyond its bytes (reads there fail).
    const bool stamp = data[0] & 1;
    disk.bytes.assign(data + 2, data + size);
    disk.bytes.resize((disk.bytes.size() + 511) / 512 * 512 + 512, 0);
    if (stamp)
        for (size_t s = 0; s < disk.bytes.size(); s += 512) {
            disk.bytes[s + 510] = 0x55;
            disk.bytes[s + 511] = 0xAA;
        }
    disk.claimedSectors = disk.bytes.size() / 512 + uint64_t(data[1]) * 8;
    auto reader = [&](uint64_t s, uint8_t *out) { return disk.read(s, out); };

    DiskTable table;
    const int rc = MbrCodec::readTable(disk.claimedSectors, reader, table);
    check(rc == VE_OK || rc == VE_BAD_PARTITION_TABLE || rc == VE_LOAD_PARTITION);
    if (rc != VE_OK)
        return 0;

    checkSane(table, disk.claimedSectors);

    // Encoded and read again, the table holds the same partitions.
    Disk copy = disk;
    for (const SectorImage &s : MbrCodec::encodeTable(table, reader)) {
        check(s.sector < copy.bytes.size() / 512);
        std::memcpy(&copy.bytes[s.sector * 512], s.bytes.data(), 512);
    }
    DiskTable again;
    check(MbrCodec::readTable(copy.claimedSectors, [&](uint64_t s, uint8_t *out) { return copy.read(s, out); },
                              again) == VE_OK);
    checkSane(again, copy.claimedSectors);
    for (size_t i = 0; i < 4; ++i)
        check(samePartition(table.slots[i], again.slots[i]));
    check(table.logicals.size() == again.logicals.size());
    for (size_t i = 0; i < table.logicals.size(); ++i)
        check(samePartition(table.logicals[i], again.logicals[i]));
    return 0;
}
