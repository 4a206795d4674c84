// Where volumes that the lost-partition search found get their entries back in their disk's
// table.
//
// The finds are placed as a whole, the way a careful recovery tool rebuilds a disk: those that
// were logicals go into one extended partition made or grown around them, in disk order, and a
// find becomes a primary only where that leaves every other find a place, now or in a later
// recovery. A find was a logical when it lies inside the extended partition, or when an EBR
// left behind still describes it (sfdisk and other tools leave the EBRs when they drop the
// extended entry or the MBR sector is lost); any other was a primary as far as the disk tells.
// Where the class it had cannot be laid out, the other class is taken, so that a volume is
// refused only where neither fits.
#ifndef VELNAR_FOUNDPLACEMENT_H
#define VELNAR_FOUNDPLACEMENT_H

#include "EngineInterface.h"
#include "Layout.h"

#include <vector>

namespace velnar {

class FoundPlacement {
public:
    // What the disk still tells of the entry the volume had.
    struct Remains {
        uint64_t ebrSector = 0; // an EBR left behind that describes the volume; 0 when none
        bool active = false;    // the entry was marked active
    };

    struct Find {
        // Its start, the volume's length, its MBR id and letter; class, number and EBR are
        // chosen here.
        Partition volume;
        // The partition it had where that is still known and longer than the volume (a
        // formatter rounding down to whole tracks): the length it gets back where that fits.
        uint64_t slotLength = 0;
        Remains remains;
        // To be given its partition now; the others are only kept recoverable.
        bool wanted = false;
    };

    // Adds every wanted find to layout. 0, and each wanted find's volume.length is the length
    // its partition got; or the code the recovery answers: VE_INVALID_PARTITION_TABLE when a
    // wanted find lies over a partition, an EBR, another wanted find or the container's edge,
    // VE_TOO_MANY_PRIMARY when no layout holds all of them for want of a slot. Nothing is
    // changed unless 0 is returned.
    static int place(Layout &layout, std::vector<Find> &finds);

private:
    // One way of laying out the finds: those of [first, last) in disk order as logicals, the
    // others as primaries, each one that does not fit left out unless it is wanted.
    struct Trial {
        Layout layout;
        std::vector<uint32_t> cls; // per find: PC_Primary, PC_Logical, or 0 when left out
        std::vector<uint64_t> ebr;
        int failure = VE_OK;       // why a wanted find did not fit
        size_t placed = 0;
        bool inDiskOrder = false;  // the table lists its entries in disk order, as fdisk wants
        size_t asTheyWere = 0;     // finds given the class the disk tells they had
        bool betterThan(const Trial &other) const;
    };

    // Gives each find the length of its old slot where that lies clear of the table and of the
    // other finds; false when none gets a longer one.
    static bool takeSlotLengths(const Layout &layout, std::vector<Find> &set);
    static Trial tryRun(const Layout &layout, const std::vector<Find> &finds, size_t first, size_t last);
    // The finds that can be planned for: every wanted one, and the others that lie clear of the
    // table and of every other find.
    static int candidates(const Layout &layout, const std::vector<Find> &finds, std::vector<Find> &out);
    // Where an EBR of the find may go: where the one left behind still lies, else a track before it.
    static std::vector<uint64_t> ebrsFor(const Layout &layout, const Find &f);
    static bool wasLogical(const Find &f);
    static bool clearOfTable(const Layout &layout, uint64_t from, uint64_t to);
    static bool inDiskOrder(const Layout &layout);

    static int asLogical(Layout &layout, Partition found, uint64_t ebr);
    static int asPrimary(Layout &layout, Partition found);
    // Whether [from, to) is clear of every primary, and of the container unless withContainer.
    static bool clearOfPrimaries(const Layout &layout, uint64_t from, uint64_t to, bool withContainer);
    // Whether [from, to) is clear of every logical's footprint.
    static bool clearOfLogicals(const Layout &layout, uint64_t from, uint64_t to);
};

} // namespace velnar

#endif // VELNAR_FOUNDPLACEMENT_H
