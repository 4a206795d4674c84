/*
 * Reads a volume's own allocation map to answer two questions: which undo granules hold nothing
 * worth keeping, and whether given byte runs hold anything of the volume. For the first, the map
 * is loaded whole and turned into one bit per granule by mapOf; for the second, the NTFS and FAT
 * maps are read in pieces and the ext bitmap is tested through its library. Both entry points
 * check their input before choosing a file system's helper, and the helpers rely on that. Failures
 * lean to caution: an unreadable map gives an empty result or Unknown, not free space.
 */
#include "FreeSpaceMap.h"

#include "BootSector.h"
#include "DiskImage.h"
#include "FatVolume.h"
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
    // mapOf divides by this, so it must be set to a non-zero size before the call.
    uint64_t unitBytes = 0;
    uint64_t count = 0;
    std::function<bool(uint64_t)> used;
};

// A granule gets its bit only if each unit it touches is free, so one used unit keeps all of it.
// With 1024-byte units, a granule covering bytes 8192 to 12287 tests units 8 to 11; where units
// are larger than granules, several granules test the same unit.
std::vector<uint8_t> mapOf(const Allocation &a, uint64_t oldLength, uint64_t rangeLength)
{
    // Rounded up so that a partial granule at the end of the range has a bit too. Ten granules
    // take two bytes, and the six spare bits stay clear.
    const uint64_t granules = (rangeLength + undo::kGranule - 1) / undo::kGranule;
    std::vector<uint8_t> bits(size_t((granules + 7) / 8), 0);
    for (uint64_t g = 0; g < granules; ++g) {
        const uint64_t from = g * undo::kGranule;
        // Only bytes before the old end are tested. A granule across that end is judged by its
        // front part, and for one wholly past it the inner max makes to equal from, so the loop
        // below is skipped and the granule counts as free.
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
    // A short read counts as failure: the bytes not filled would stay zero and pass for free
    // clusters.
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
    // The library opens by path, so the descriptor's /proc entry leads it to the same image, and
    // the offset option makes block 0 the partition's start. No write flag is passed, so the
    // volume is opened read-only.
    if (ext2fs_open2(path.c_str(), options.c_str(), EXT2_FLAG_64BITS | EXT2_FLAG_SKIP_MMP, 0, 0, unix_io_manager, &fs) != 0)
        return {};
    // Stays empty unless the checks below pass, so refusal and success share the one close at the
    // end.
    std::vector<uint8_t> bits;
    const uint64_t blocks = ext2fs_blocks_count(fs->super);
    // Clusters of several blocks are left to the careful default.
    if (!ext2fs_has_feature_bigalloc(fs->super) && blocks * fs->blocksize <= oldLength && ext2fs_read_block_bitmap(fs) == 0) {
        Allocation a;
        a.unitBytes = fs->blocksize;
        a.count = blocks;
        const uint64_t first = fs->super->s_first_data_block;
        // Blocks before the first data block are outside the bitmap, so they are called used
        // without asking it. With 1 KiB blocks that is block 0.
        a.used = [&](uint64_t b) { return b < first || ext2fs_test_block_bitmap2(fs->block_map, b); };
        bits = mapOf(a, oldLength, rangeLength);
    }
    ext2fs_close_free(&fs);
    return bits;
}

using Runs = std::vector<std::pair<uint64_t, uint64_t>>;
using Use = FreeSpaceMap::Use;

// A map is read a piece at a time: a run of a large volume may span millions of units.
constexpr uint64_t kPiece = 1 << 20;

// Whether any unit of [first, last] is in use. The map's bytes come from read(at, buffer, n); a
// unit's bits begin in byte bytesOf(unit) of the map and lie within width bytes from there, from
// which usedIn(bytes, unit) tells it.
Use anyUnitUsed(uint64_t first, uint64_t last, uint64_t width, const std::function<uint64_t(uint64_t)> &bytesOf,
                const std::function<bool(uint64_t, uint8_t *, uint64_t)> &read,
                const std::function<bool(const uint8_t *, uint64_t)> &usedIn)
{
    std::vector<uint8_t> piece;
    for (uint64_t unit = first; unit <= last;) {
        const uint64_t at = bytesOf(unit);
        // Units per piece shrink as width grows: width 1 gives 1048576 units, width 4 gives
        // 262144, which bounds the buffer whatever the run's length.
        const uint64_t until = std::min(last, unit + kPiece / width - 1);
        // Adding width brings in all the bytes of the last unit, which may reach beyond the byte
        // it begins in.
        const uint64_t n = bytesOf(until) + width - at;
        piece.assign(size_t(n), 0);
        if (!read(at, piece.data(), n))
            return Use::Unknown;
        for (uint64_t u = unit; u <= until; ++u)
            if (usedIn(&piece[size_t(bytesOf(u) - at)], u))
                return Use::Used;
        unit = until + 1;
    }
    return Use::Free;
}

Use ntfsUse(DiskImage &image, uint64_t offset, uint64_t length, const Runs &runs)
{
    auto volume = volumes::NtfsVolume::open(image.fd(), offset, length, false);
    if (!volume || volume->clusterBytes() == 0)
        return Use::Unknown;
    const uint64_t clusterBytes = volume->clusterBytes();
    const uint64_t clusters = volume->sizeBytes() / clusterBytes;
    for (const auto &run : runs) {
        // Bytes past the last whole cluster have no bit to test. With 1000 clusters of 4096 bytes,
        // a run ending at 4096512 is Used without a read.
        if (run.second > clusters * clusterBytes)
            return Use::Used;
        const Use use = anyUnitUsed(
            run.first / clusterBytes, (run.second - 1) / clusterBytes, 1, [](uint64_t c) { return c / 8; },
            [&](uint64_t at, uint8_t *buffer, uint64_t n) {
                return volume->read("/$Bitmap", at, buffer, n) == int64_t(n);
            },
            [](const uint8_t *byte, uint64_t c) { return (*byte >> (c % 8)) & 1; });
        if (use != Use::Free)
            return use;
    }
    return Use::Free;
}

Use extUse(DiskImage &image, uint64_t offset, const Runs &runs)
{
    const std::string path = "/proc/self/fd/" + std::to_string(image.fd());
    const std::string options = "offset=" + std::to_string(offset);
    ext2_filsys fs = nullptr;
    if (ext2fs_open2(path.c_str(), options.c_str(), EXT2_FLAG_64BITS | EXT2_FLAG_SKIP_MMP, 0, 0, unix_io_manager, &fs) != 0)
        return Use::Unknown;
    Use use = Use::Unknown;
    if (ext2fs_read_block_bitmap(fs) == 0) {
        use = Use::Free;
        const uint64_t blocks = ext2fs_blocks_count(fs->super), first = fs->super->s_first_data_block;
        for (const auto &run : runs) {
            uint64_t from = run.first / fs->blocksize;
            // The end rounds up so a partly covered block is tested: with 1024-byte blocks, bytes
            // 1536 to 2559 give blocks 1 and 2. Capping at the block count leaves a run wholly
            // past the volume nothing to test, so it stays Free.
            const uint64_t to = std::min(blocks, (run.second + fs->blocksize - 1) / fs->blocksize);
            if (from < first)
                use = Use::Used;
            // The library tests at most 2^32 - 1 blocks at a time.
            for (; from < to && use == Use::Free; from += std::min<uint64_t>(to - from, 1u << 30))
                if (!ext2fs_test_block_bitmap_range2(fs->block_map, from, unsigned(std::min<uint64_t>(to - from, 1u << 30))))
                    use = Use::Used;
            if (use == Use::Used)
                break;
        }
    }
    ext2fs_close_free(&fs);
    return use;
}

Use fatUse(DiskImage &image, uint64_t offset, uint64_t length, const Runs &runs)
{
    const auto volume = volumes::FatVolume::open(image.fd(), offset, length, false);
    if (!volume)
        return Use::Unknown;
    const BootSector &b = volume->boot();
    const uint64_t dataStart = b.firstDataSector() * kSectorSize, clusterBytes = volume->clusterBytes();
    const uint64_t tableAt = uint64_t(b.reservedSectors()) * kSectorSize, bits = b.fatBits();
    // FAT numbers its clusters from 2, so the last one is the count plus one.
    const uint64_t lastCluster = uint64_t(b.clusterCount()) + 1;
    for (const auto &run : runs) {
        if (run.first < dataStart)
            return Use::Used;
        // Cluster 2 begins at dataStart, so a run starting 8192 bytes after it, with 4096-byte
        // clusters, starts in cluster 4. The check above keeps the subtraction from wrapping.
        const uint64_t first = (run.first - dataStart) / clusterBytes + 2;
        const uint64_t last = std::min(lastCluster, (run.second - 1 - dataStart) / clusterBytes + 2);
        // The run lies wholly after the last cluster, where the table has no entries to read.
        if (first > last)
            continue;
        const Use use = anyUnitUsed(
            first, last, bits == 32 ? 4 : 2, [&](uint64_t c) { return c * bits / 8; },
            [&](uint64_t at, uint8_t *buffer, uint64_t n) { return volume->readAt(tableAt + at, buffer, n); },
            [&](const uint8_t *e, uint64_t c) {
                switch (bits) {
                // Two 12-bit entries share three bytes. Cluster 2 begins at byte 3 and takes the
                // low twelve bits of the 16-bit value there; cluster 3 begins at byte 4 and takes
                // the high twelve, hence the shift for odd numbers.
                case 12: return ((c & 1 ? le16(e) >> 4 : le16(e)) & 0x0FFF) != 0;
                case 16: return le16(e) != 0;
                // The top four bits of a FAT32 entry are reserved and do not say whether the
                // cluster is in use.
                default: return (le32(e) & 0x0FFFFFFF) != 0;
                }
            });
        if (use != Use::Free)
            return use;
    }
    return Use::Free;
}

} // namespace

FreeSpaceMap::Use FreeSpaceMap::use(DiskImage &image, Kind kind, uint64_t offset, uint64_t length, const Runs &runs)
{
    if (!image.isOpen() || length == 0)
        return Use::Unknown;
    // Clipping to the volume also drops empty, reversed and outside runs. The helpers need this,
    // as they compute run.second - 1 and expect it not to fall below run.first.
    Runs inside;
    for (const auto &run : runs)
        if (run.first < std::min(run.second, length))
            inside.push_back({run.first, std::min(run.second, length)});
    // Nothing of the volume is asked about, so the answer needs no map and holds even where the
    // map could not be read.
    if (inside.empty())
        return Use::Free;
    switch (kind) {
    case Kind::Ntfs: return ntfsUse(image, offset, length, inside);
    case Kind::Ext: return extUse(image, offset, inside);
    case Kind::Fat: return fatUse(image, offset, length, inside);
    }
    return Use::Unknown;
}

std::vector<uint8_t> FreeSpaceMap::granules(DiskImage &image, Kind kind, uint64_t offset, uint64_t oldLength,
                                            uint64_t rangeLength)
{
    if (!image.isOpen() || oldLength == 0 || rangeLength == 0)
        return {};
    if (kind == Kind::Fat)
        return {}; // no resizer keeps an undo log of a FAT
    return kind == Kind::Ntfs ? ntfsMap(image, offset, oldLength, rangeLength) : extMap(image, offset, oldLength, rangeLength);
}

} // namespace jobs
} // namespace velnar
