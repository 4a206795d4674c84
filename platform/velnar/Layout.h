// One disk as the engine sees it: its partitions (primaries and logicals, never the extended
// container itself) and the unallocated regions between them, in disk order.
//
// A Layout is a value: the queue copies it and lets each pending operation change the copy, so
// that every answer reflects the queue. Logicals occupy their EBR track as well ("footprint"),
// which is what free space is measured against.
#ifndef VELNAR_LAYOUT_H
#define VELNAR_LAYOUT_H

#include "MbrCodec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velnar {

class DiskImage;
class Sidecar;

struct Partition {
    int number = 0;                 // 1-4 primaries, 5 and up logicals
    uint32_t cls = 1;               // PartitionClass
    uint8_t mbrType = 0;            // the id in the table
    bool active = false;
    uint64_t start = 0;             // first data sector
    uint64_t length = 0;
    uint64_t ebrSector = 0;         // logicals only
    char letter = 0;                // 'C'..'Z', 0 for none (kept in the sidecar)
    bool inUse = false;             // needs the boot-time mode to be changed (sidecar)
    std::string fsType;             // "vfat", "ntfs", "ext2".., empty when none was found
    uint32_t fsId = 0;              // the id the file system itself calls for, 0 when not read
    std::u16string label;
    uint64_t freeSectors = 0;
    uint32_t sectorsPerCluster = 0;
    uint64_t minLength = 0;         // smallest length its file system can be shrunk to
    uint64_t maxLength = UINT64_MAX; // largest length its file system can be grown to
    int resizeRefusal = 0;          // the code for a length past those two, where the file
                                    // system's state sets them (0: VE_INVALID_PARTITION_LENGTH)
    bool refused = false;           // its volume claims more than the partition holds: not read
    bool damaged = false;           // its file system's metadata claims more than the volume
                                    // holds: listed, free space unknown, not written inside

    uint64_t footprintStart() const { return cls == 4 ? ebrSector : start; }
    uint64_t end() const { return start + length; }
    bool hidden() const;
    bool hideable() const;
    bool isFat() const;
    bool hasFileSystem() const { return !fsType.empty(); }
    // The PartitionType of the record.
    uint32_t systemId() const;
};

struct Region {
    bool isFree = false;
    int partition = -1;             // index into partitions when not free
    uint64_t start = 0;
    uint64_t length = 0;
    uint32_t cls = 1;               // free regions: 4 inside the extended container, else 1
    uint32_t partNum = 0;
};

class Layout {
public:
    static constexpr uint64_t kTrack = 63;
    static constexpr uint64_t kCylinder = 255 * 63;
    static constexpr uint32_t kFirstFreeNumber = 1000;
    static constexpr int kNoExtended = -1;

    int diskNum = 0;
    uint64_t sizeBytes = 0;
    int error = 0;                  // 0, or the code every operation on this disk gets
    std::vector<Partition> partitions;
    int extendedSlot = kNoExtended; // MBR slot index of the container
    uint8_t extendedType = 0x0F;
    uint64_t extStart = 0;
    uint64_t extLength = 0;
    bool hasSignature = false;

    uint64_t sectors() const { return sizeBytes / 512; }
    // The last sector an MBR can address, plus one.
    uint64_t usableEnd() const;
    bool hasExtended() const { return extendedSlot != kNoExtended; }
    uint64_t extEnd() const { return extStart + extLength; }

    std::vector<Region> regions() const;
    bool findRegion(uint32_t partNum, Region &out) const;
    Partition *findPartition(uint32_t number);
    const Partition *findPartition(uint32_t number) const;
    Partition *partitionAt(uint64_t start);

    // MBR slots: the container's and every primary's.
    int usedSlots() const;
    int firstFreeSlot() const;
    // Gives a new MBR entry (a primary or the container) that starts at start its slot, so that
    // the entries stay in disk order, the way readers of the table expect them: a free slot that
    // keeps the order when there is one; else the entries are given the order-keeping slots that
    // move the fewest of them (a partition and its data stay where they are; only its place in
    // the table, so its number, changes). A table another tool left out of order is not
    // reordered: the new entry takes the first free slot. -1 when all four are taken.
    int takeSlotFor(uint64_t start);

    // Keeps disk order and numbers logicals 5.. in disk order, as a re-read of the table would.
    void normalize();

    // The free run [from, to) around a partition inside its own container (its own footprint
    // included), for moves and resizes.
    void spaceAround(const Partition &p, uint64_t &from, uint64_t &to) const;

    DiskTable toTable() const;
    // Builds the partitions of a table; file systems are probed by load().
    void setTable(const DiskTable &table);

    // Reads the table and probes each partition's file system. A disk whose table is unreadable
    // or hostile gets error set and no partitions. table gets the table as read (empty when none
    // could be): what a commit later checks the disk against.
    static Layout load(DiskImage &image, int diskNum, const Sidecar &sidecar, DiskTable &table);
    // Writes the table of this layout to the image (MBR and every EBR).
    int writeTable(DiskImage &image) const;
    // Reads the file system at a partition again (after a job changed it).
    void probe(DiskImage &image, Partition &p) const;
};

} // namespace velnar

#endif // VELNAR_LAYOUT_H
