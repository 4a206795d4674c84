/*
 * Builds disk images filled with small FAT, ext4 and NTFS volumes without formatting each
 * partition. mixedTemplates runs mkfs once per kind and keeps the data in memory; makeMixedDisk
 * then writes the partition tables and stamps those bytes at every partition's start. The order of
 * the kinds ties the two together.
 */
#include "MixedDisks.h"

#include "DiskImage.h"
#include "EngineInterface.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace bench {

using velnar::DiskImage;
using velnar::Extent;

namespace {

constexpr uint64_t MiB = 1 << 20;

// Writes one 16-byte little-endian entry and the sector's end mark. Slot 3 fills bytes 494 to 509,
// just before the mark at 510. The CHS fields stay zero, and start and count keep only their low
// 32 bits.
void putEntry(DiskImage &image, uint64_t sector, int slot, uint8_t type, uint64_t start, uint64_t count)
{
    uint8_t e[16] = {};
    e[4] = type;
    for (int i = 0; i < 4; ++i) {
        e[8 + i] = uint8_t(start >> (8 * i));
        e[12 + i] = uint8_t(count >> (8 * i));
    }
    image.write(sector * 512 + 446 + uint64_t(slot) * 16, e, 16);
    const uint8_t mark[2] = {0x55, 0xAA};
    image.write(sector * 512 + 510, mark, 2);
}

} // namespace

// Reports a failure but carries on, returning the raw system() status: on Linux an exit code of 1
// comes back as 256.
int shell(const std::string &command)
{
    const int status = std::system(command.c_str());
    if (status != 0)
        std::fprintf(stderr, "failed (%d): %s\n", status, command.c_str());
    return status;
}

// Gives a template without runs when the image cannot be opened.
Template makeTemplate(const std::string &work, const std::string &mkfs, uint64_t bytes)
{
    const std::string path = work + "/template.fs";
    shell("rm -f '" + path + "' && truncate -s " + std::to_string(bytes) + " '" + path + "' && " + mkfs + " '" + path
          + "' >/dev/null 2>&1");
    DiskImage image;
    Template t;
    if (image.open(path, false) != VE_OK)
        return t;
    // Ranges not listed here are never written later, so the target must read as zeros there, as a
    // freshly truncated file does.
    for (const Extent &e : image.dataExtents(0, image.size())) {
        std::vector<char> data(e.length);
        image.read(e.offset, data.data(), e.length);
        t.runs.emplace_back(e.offset, std::move(data));
    }
    image.close();
    ::unlink(path.c_str());
    return t;
}

// makeMixedDisk pairs this order with its type bytes, so both must change together.
std::vector<Template> mixedTemplates(const std::string &work)
{
    return {makeTemplate(work, "mkfs.fat -F 16", 16 * MiB), makeTemplate(work, "mkfs.ext4 -q -F", 16 * MiB),
            makeTemplate(work, "mkntfs -F -Q -q", 16 * MiB)};
}

void putEntry(const std::string &path, uint64_t sector, int slot, uint8_t type, uint64_t start, uint64_t count)
{
    DiskImage image;
    if (image.open(path, true) == VE_OK)
        putEntry(image, sector, slot, type, start, count);
}

std::string makeMixedDisk(const std::string &work, int index, const std::vector<Template> &kinds)
{
    const std::string path = work + "/mixed" + std::to_string(index) + ".img";
    const uint64_t part = 16 * MiB / 512, step = part + 2048;
    const uint8_t types[3] = {0x06, 0x83, 0x07};
    // In sectors, part is 32768 and step 34816, so the extended partition starts at 100352; 3
    // primaries and 125 logicals make 128 volumes.
    const uint64_t extStart = 2048 + 3 * part, extLength = 125 * step;
    shell("rm -f '" + path + "' && truncate -s " + std::to_string((extStart + extLength + 2048) * 512) + " '" + path + "'");
    DiskImage image;
    image.open(path, true);
    std::vector<uint64_t> starts;
    for (int i = 0; i < 3; ++i) {
        putEntry(image, 0, i, types[i], 2048 + uint64_t(i) * part, part);
        starts.push_back(2048 + uint64_t(i) * part);
    }
    putEntry(image, 0, 3, 0x05, extStart, extLength);
    for (int i = 0; i < 125; ++i) {
        const uint64_t ebr = extStart + uint64_t(i) * step;
        // A logical's start counts from its own table sector, but the link to the next table
        // counts from extStart: for i = 0 it is 34816. The last table has no link, which ends the
        // chain.
        putEntry(image, ebr, 0, types[(i + 3) % 3], 2048, part);
        if (i + 1 < 125)
            putEntry(image, ebr, 1, 0x05, uint64_t(i + 1) * step, step);
        starts.push_back(ebr + 2048);
    }
    // Logical i has index i + 3 in starts, so i % 3 here picks the same kind as its type byte.
    for (size_t i = 0; i < starts.size(); ++i)
        for (const auto &run : kinds[i % 3].runs)
            image.write(starts[i] * 512 + run.first, run.second.data(), run.second.size());
    image.flush();
    return path;
}

} // namespace bench
