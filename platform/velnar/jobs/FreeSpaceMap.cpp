#include "FreeSpaceMap.h"

#include "DiskImage.h"
#include "NtfsVolume.h"
#include "UndoFormat.h"

#include <ext2fs/ext2fs.h>

#include <algorithm>
#include <functional>
#include <string>

namespace velnar {
namespace jobs {

namespace {

// The volume's allocation: units of unitBytes from the partition's start, used(i) for i below
// count. Units past count (the space after the last cluster, where NTFS keeps its copy of the
// boot sector) are taken as used.
struct Allocation {
    uint64_t unitBytes = 0;
    uint64_t count = 0;
    std::function<bool(uint64_t)> used;
};

std::vector<uint8_t> mapOf(const Allocation &a, uint64_t oldLength, uint64_t rangeLength)
{
    const uint64_t granules = (rangeLength + undo::kGranule - 1) / undo::kGranule;
    std::vector<uint8_t> bits(size_t((granules + 7) / 8), 0);
    for (uint64_t g = 0; g < granules; ++g) {
        const uint64_t from = g * undo::kGranule;
        const uint64_t to = std::min(std::min(from + undo::kGranule, rangeLength), std::max(oldLength, from));
        bool free = true;
        for (uint64_t u = from / a.unitBytes; free && from < to && u <= (to - 1) / a.unitBytes; ++u)
            free = u < a.count && !a.used(u);
        if (free)
            bits[size_t(g / 8)] |= uint8_t(1u << (g % 8));
    }
    return bits;
}

std::vector<uint8_t> ntfsMap(DiskImage &image, uint64_t offset, uint64_t oldLength, uint64_t rangeLength)
{
    auto volume = volumes::NtfsVolume::open(image.fd(), offset, oldLength, false);
    if (!volume || volume->clusterBytes() == 0)
        return {};
    const uint64_t clusters = volume->sizeBytes() / volume->clusterBytes();
    // $Bitmap: bit i set for cluster i in use.
    std::vector<uint8_t> bitmap(size_t((clusters + 7) / 8));
    if (volume->read("/$Bitmap", 0, bitmap.data(), bitmap.size()) != int64_t(bitmap.size()))
        return {};
    Allocation a;
    a.unitBytes = volume->clusterBytes();
    a.count = clusters;
    a.used = [&](uint64_t c) { return (bitmap[size_t(c / 8)] >> (c % 8)) & 1; };
    return mapOf(a, oldLength, rangeLength);
}

std::vector<uint8_t> extMap(DiskImage &image, uint64_t offset, uint64_t oldLength, uint64_t rangeLength)
{
    const std::string path = "/proc/self/fd/" + std::to_string(image.fd());
    const std::string options = "offset=" + std::to_string(offset);
    ext2_filsys fs = nullptr;
    if (ext2fs_open2(path.c_str(), options.c_str(), EXT2_FLAG_64BITS | EXT2_FLAG_SKIP_MMP, 0, 0, unix_io_manager, &fs) != 0)
        return {};
    std::vector<uint8_t> bits;
    const uint64_t blocks = ext2fs_blocks_count(fs->super);
    // Clusters of several blocks are left to the careful default.
    if (!ext2fs_has_feature_bigalloc(fs->super) && blocks * fs->blocksize <= oldLength && ext2fs_read_block_bitmap(fs) == 0) {
        Allocation a;
        a.unitBytes = fs->blocksize;
        a.count = blocks;
        const uint64_t first = fs->super->s_first_data_block;
        a.used = [&](uint64_t b) { return b < first || ext2fs_test_block_bitmap2(fs->block_map, b); };
        bits = mapOf(a, oldLength, rangeLength);
    }
    ext2fs_close_free(&fs);
    return bits;
}

} // namespace

std::vector<uint8_t> FreeSpaceMap::granules(DiskImage &image, Kind kind, uint64_t offset, uint64_t oldLength,
                                            uint64_t rangeLength)
{
    if (!image.isOpen() || oldLength == 0 || rangeLength == 0)
        return {};
    return kind == Kind::Ntfs ? ntfsMap(image, offset, oldLength, rangeLength) : extMap(image, offset, oldLength, rangeLength);
}

} // namespace jobs
} // namespace velnar
