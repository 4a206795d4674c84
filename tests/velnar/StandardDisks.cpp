/*
 * Lays out three shared disk images, giving only the first a partition table, file systems and
 * drive letters, and joins images and sidecars into one string that tests can compare before and
 * after.
 */
#include "StandardDisks.h"

#include <fstream>
#include <sstream>

StandardDisks::StandardDisks()
    : a(new ImageBuilder(1048576, "a.img")), b(new ImageBuilder(4194304, "b.img")), c(new ImageBuilder(131072, "c.img"))
{
    a->slot(0, 0, 0x80, 0x0B, 63, 131009);
    a->slot(0, 1, 0x00, 0x07, 131072, 65536);
    a->slot(0, 2, 0x00, 0x16, 196608, 65536);
    a->slot(0, 3, 0x00, 0x0F, 262144, 524288);
    // Starts count from 262144 here: 262144 + 63 = 262207, and the link's 65536 leads to the next
    // table at 327680.
    a->slot(262144, 0, 0, 0x06, 63, 65473);
    a->slot(262144, 1, 0, 0x05, 65536, 32768);
    a->slot(327680, 0, 0, 0x83, 63, 32705);
    a->makeFileSystem("fat32", 63, 131009, "SYS");
    a->makeFileSystem("ntfs", 131072, 65536, "DATA");
    a->makeFileSystem("fat16", 196608, 65536, "HID");
    a->makeFileSystem("fat16", 262207, 65473, "GAMES");
    a->makeFileSystem("ext2", 327743, 32705, "linux");
    std::ofstream(a->sidecarPath()) << "letter 63 C\nletter 131072 D\nletter 262207 E\n";
}

std::string StandardDisks::digest() const
{
    std::string out;
    for (const auto *img : {a.get(), b.get(), c.get()}) {
        out += img->digest();
        // A missing sidecar adds no text.
        std::ifstream side(img->sidecarPath());
        std::stringstream text;
        text << side.rdbuf();
        out += text.str();
    }
    return out;
}
