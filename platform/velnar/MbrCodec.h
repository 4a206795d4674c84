// The MBR and the EBR chain of an extended partition, decoded from sectors and encoded back.
//
// No I/O: sectors come in through a reader callback and go out as a list of sector images, so
// the reader can be fed hostile bytes (tests, fuzzing) and a table can be checked before any of
// it is written. Every position is an absolute sector number unless a field says otherwise.
#ifndef VELNAR_MBRCODEC_H
#define VELNAR_MBRCODEC_H

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace velnar {

// One 16-byte slot of an MBR or EBR, with its start as stored (relative to whatever the slot is
// relative to).
struct MbrSlot {
    uint8_t status = 0;
    uint8_t type = 0;
    uint32_t start = 0;
    uint32_t count = 0;
    bool isEmpty() const { return type == 0 && count == 0 && start == 0; }
};

// A table entry with absolute positions.
struct TableEntry {
    int number = 0;          // 1-4 for the MBR slots, 5 and up for logicals in chain order
    uint8_t type = 0;
    bool active = false;
    uint64_t start = 0;
    uint64_t length = 0;
    uint64_t ebrSector = 0;  // logicals: where the EBR that describes it belongs (see readTable)
};

struct DiskTable {
    std::array<TableEntry, 4> slots{};   // type 0 = unused slot; the extended entry sits in its slot
    int extendedSlot = -1;               // index into slots, or -1
    std::vector<TableEntry> logicals;    // chain order
    bool hasSignature = false;           // false for a blank disk

    const TableEntry *extended() const { return extendedSlot >= 0 ? &slots[size_t(extendedSlot)] : nullptr; }
};

struct SectorImage {
    uint64_t sector;
    std::array<uint8_t, 512> bytes;
};

class MbrCodec {
public:
    // Returns true with the 512 bytes of the sector, false when it cannot be read.
    using SectorReader = std::function<bool(uint64_t sector, uint8_t *out)>;

    // More logicals than this is taken as a damaged chain rather than a real layout.
    static constexpr size_t kMaxLogicals = 128;
    // An MBR holds 32-bit sector numbers.
    static constexpr uint64_t kMaxAddressable = 0xFFFFFFFFull;

    static bool isExtendedType(uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

    static std::array<MbrSlot, 4> decodeSlots(const uint8_t *sector);
    static bool hasSignature(const uint8_t *sector) { return sector[510] == 0x55 && sector[511] == 0xAA; }
    // Puts the four slots and the signature into a sector, keeping its boot code and disk id.
    static void encodeSlots(const std::array<MbrSlot, 4> &slots, uint8_t *sector);

    // Reads the MBR and the EBR chain of a disk of diskSectors sectors. A logical's ebrSector is
    // where its EBR belongs: one whose data lies more than a MiB past the EBR that describes it
    // (the container's first EBR, after another tool deleted the first logical) is given the
    // EBR sector that still describes it a MiB or a track before its data, else one a track
    // before: the space between is free. Returns 0, or
    // VE_LOAD_PARTITION when a sector cannot be read, or VE_BAD_PARTITION_TABLE when the table
    // is not one the engine would dare to write to (bad signature, entries past the end or
    // overlapping, zero-length entries, a chain that loops or leaves its container, too many
    // logicals). An all-zero MBR is a blank disk: 0 and an empty table.
    static int readTable(uint64_t diskSectors, const SectorReader &read, DiskTable &table);

    // The sectors that make the disk hold table: the MBR (sector 0, boot code kept from the
    // current MBR the reader gives) and one EBR per logical. The container's first EBR always
    // describes the first logical (or nothing, in an empty container); every further logical's
    // EBR is written at its ebrSector. Unused slots of an EBR are zero. The caller must pass a
    // table that readTable would accept.
    static std::vector<SectorImage> encodeTable(const DiskTable &table, const SectorReader &read);
};

} // namespace velnar

#endif // VELNAR_MBRCODEC_H
