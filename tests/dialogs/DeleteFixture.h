#ifndef DELETEFIXTURE_H
#define DELETEFIXTURE_H

#include "DialogFixture.h"


// Two disks whose engine numbers differ from their positions, so a request that carries a
// position instead of an engine number is caught:
//   position 0 = engine disk 3: [0] NTFS part 11 "E:" "Data", [1] free part 12,
//                               [2] FAT32 part 13 no letter "USB", [3] FAT16 part 14 "G:"
//   position 1 = engine disk 9: [0] NTFS part 21 "H:"
// G_PVL points at the binding while the fixture lives; the message-box result starts at 0.
struct DeleteFixture : DialogFixture {
    DeleteFixture()
    {
        engine.addDisk(3, 8ull << 30).records = {
            FakeEngine::record(3, 11, 2048, 409600, PSI_NTFS, 'E', u"Data"),
            FakeEngine::record(3, 12, 411648, 409600, PSI_Unallocated),
            FakeEngine::record(3, 13, 821248, 409600, PSI_FAT32, 0, u"USB"),
            FakeEngine::record(3, 14, 1230848, 409600, PSI_FAT16, 'G'),
        };
        engine.addDisk(9, 4ull << 30).records = {FakeEngine::record(9, 21, 2048, 409600, PSI_NTFS, 'H')};
    }
};

#endif // DELETEFIXTURE_H
