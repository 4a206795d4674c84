// Where a volume that the lost-partition search found gets its entry back in its disk's table.
//
// A volume found inside the extended partition comes back as a logical. One found outside it
// comes back as it was when the disk still tells: an EBR left behind that describes it was the
// entry of a logical (sfdisk and other tools leave the EBRs when they drop the extended entry or
// the MBR sector is lost), so it comes back as a logical, in an extended partition made around
// it or grown to reach it; any other comes back as a primary. When the class it had cannot be
// laid out (no slot left for a primary, or a primary in the way of the container), the other
// class is tried, so that a volume is refused only where neither fits.
#ifndef VELNAR_FOUNDPLACEMENT_H
#define VELNAR_FOUNDPLACEMENT_H

#include "Layout.h"

namespace velnar {

class FoundPlacement {
public:
    // What the disk still tells of the entry the volume had.
    struct Remains {
        uint64_t ebrSector = 0; // an EBR left behind that describes the volume; 0 when none
        bool active = false;    // the entry was marked active
    };

    // Adds found (its start, length and MBR id; class, number and EBR are chosen here) to
    // layout. 0, or the code the recovery answers: VE_INVALID_PARTITION_TABLE when the volume
    // lies over a partition, an EBR or the container's edge, VE_TOO_MANY_PRIMARY when only a
    // primary would fit and no slot is left. Nothing is changed unless 0 is returned.
    static int place(Layout &layout, Partition found, const Remains &remains);

private:
    static int asLogical(Layout &layout, Partition found, uint64_t ebr);
    static int asPrimary(Layout &layout, Partition found);
    // Whether [from, to) is clear of every primary, and of the container unless withContainer.
    static bool clearOfPrimaries(const Layout &layout, uint64_t from, uint64_t to, bool withContainer);
    // Whether [from, to) is clear of every logical's footprint.
    static bool clearOfLogicals(const Layout &layout, uint64_t from, uint64_t to);
};

} // namespace velnar

#endif // VELNAR_FOUNDPLACEMENT_H
