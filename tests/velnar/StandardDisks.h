// The disks most engine tests share: A (512 MiB) with every kind of partition, B (2 GiB) and
// C (64 MiB) blank.
//
//   A: 1 FAT32 "SYS" active, C:   63 + 131009
//      2 NTFS "DATA", D:          131072 + 65536
//      3 hidden FAT16 "HID"       196608 + 65536
//      container                  262144 + 524288, all four slots used
//        5 FAT16 "GAMES", E:      262207 + 65473
//        6 ext2 "linux"           327743 + 32705
//        free (logical) 1000      360448 + 425984
//      free (no slot left) 1001   786432 + 262144
#ifndef VELNAR_TEST_STANDARDDISKS_H
#define VELNAR_TEST_STANDARDDISKS_H

#include "ImageBuilder.h"

#include <memory>
#include <string>
#include <vector>

struct StandardDisks {
    StandardDisks();

    std::vector<std::string> paths() const { return {a->path(), b->path(), c->path()}; }
    // Digests of every image and sidecar, to show nothing was written.
    std::string digest() const;

    std::unique_ptr<ImageBuilder> a, b, c;

    static constexpr uint64_t kFreeInContainer = 360448;
    static constexpr uint64_t kFreeAfter = 786432;
};

#endif // VELNAR_TEST_STANDARDDISKS_H
