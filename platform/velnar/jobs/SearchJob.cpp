// Looking for lost file systems in a region of a disk.
#include "Jobs.h"

#include "BootSector.h"
#include "EngineInterface.h"

#include <algorithm>
#include <cstring>

namespace velnar {
namespace jobs {

namespace {

// The cheap test made on every candidate sector before libblkid is asked: a boot sector whose
// structures are where it says, or an ext primary superblock two sectors on.
bool looksLikeFileSystem(DiskImage &image, uint64_t sector, const uint8_t *bytes)
{
    const uint8_t *sb = bytes + 1024;
    // Backup superblocks carry their group number; only the primary (group 0) starts a volume.
    if (le16(sb + 0x38) == 0xEF53 && le16(sb + 0x5A) == 0)
        return true;
    if (bytes[510] != 0x55 || bytes[511] != 0xAA)
        return false;
    const BootSector b = BootSector::parse(bytes);
    const uint64_t at = sector * kSectorSize;
    if (b.isFat()) {
        // A copy of a boot sector (FAT32 keeps one at sector 6) points at tables that are not
        // there: the first FAT entry repeats the media byte.
        uint8_t first = 0;
        return image.read(at + uint64_t(b.reservedSectors()) * kSectorSize, &first, 1) == VE_OK && first == b.media();
    }
    if (b.kind() == BootSector::Kind::Ntfs) {
        // Likewise the backup in the last sector of an NTFS volume: its MFT is not where it says.
        char magic[4] = {};
        const uint64_t mft = at + b.mftCluster() * b.sectorsPerCluster() * kSectorSize;
        return image.read(mft, magic, 4) == VE_OK && std::memcmp(magic, "FILE", 4) == 0;
    }
    return false;
}

} // namespace

int searchRegion(DiskImage &image, uint64_t startSector, uint64_t lengthSectors, SearchMode mode,
                 uint32_t sectorsPerTrack, uint32_t tracksPerCylinder,
                 const std::function<void(const FoundFileSystem &)> &found, const Progress &progress)
{
    const uint64_t imageSectors = image.size() / kSectorSize;
    if (!image.isOpen() || startSector > imageSectors || lengthSectors > imageSectors - startSector)
        return VE_EINVAL;
    const uint64_t endSector = startSector + lengthSectors;
    const uint64_t cylinder = uint64_t(sectorsPerTrack) * tracksPerCylinder;
    constexpr uint64_t kMiB = (1u << 20) / kSectorSize;
    uint64_t afterFind = startSector;

    auto candidate = [&](uint64_t s) {
        if (mode == SearchMode::Complete || s == afterFind || s % kMiB == 0)
            return true;
        if (sectorsPerTrack && s % sectorsPerTrack == 0)
            return true; // every track start, cylinder starts among them
        return cylinder && s % cylinder == 0;
    };

    // Lookahead past each chunk: an ext superblock lies two sectors after its volume's start.
    constexpr uint64_t kLookahead = 4096;
    std::vector<uint8_t> buffer(kCopyChunk + kLookahead);
    const uint64_t totalBytes = lengthSectors * kSectorSize;

    // Holes hold no boot sector: only data is read, from two sectors before each run so that a
    // volume whose first block is a hole still shows its superblock.
    std::vector<Extent> runs = image.dataExtents(startSector * kSectorSize, totalBytes);
    uint64_t s = startSector;
    for (size_t r = 0; r < runs.size(); ++r) {
        const uint64_t runBegin = std::max<uint64_t>(startSector, runs[r].offset / kSectorSize >= 2 ? runs[r].offset / kSectorSize - 2 : 0);
        const uint64_t runEnd = std::min<uint64_t>(endSector, (runs[r].offset + runs[r].length + kSectorSize - 1) / kSectorSize);
        s = std::max(s, runBegin);
        while (s < runEnd) {
            const uint64_t chunkEnd = std::min<uint64_t>(runEnd, s + kCopyChunk / kSectorSize);
            const uint64_t readBytes = std::min<uint64_t>((chunkEnd - s) * kSectorSize + kLookahead, image.size() - s * kSectorSize);
            if (image.read(s * kSectorSize, buffer.data(), readBytes) != VE_OK)
                return VE_READ_DISK;
            std::fill(buffer.begin() + long(readBytes), buffer.end(), uint8_t(0));
            uint64_t next = chunkEnd;
            for (uint64_t t = s; t < chunkEnd; ++t) {
                if (!candidate(t) || !looksLikeFileSystem(image, t, &buffer[size_t((t - s) * kSectorSize)]))
                    continue;
                FoundFileSystem find{t, FileSystemInfo()};
                if (probeFileSystem(image, t * kSectorSize, image.size() - t * kSectorSize, find.info) != VE_OK
                    || find.info.systemId == 0 || find.info.sizeSectors == 0)
                    continue;
                if (found)
                    found(find);
                // What lies inside a found volume is its own (backup boot sectors, superblock
                // copies): go on after it when it ends inside the region.
                const uint64_t end = t + find.info.sizeSectors;
                if (end <= endSector) {
                    afterFind = end;
                    next = end;
                    break;
                }
            }
            s = next;
            if (progress && !progress((std::min(s, endSector) - startSector) * kSectorSize, totalBytes))
                return VE_CANCELLED;
        }
    }
    if (progress)
        progress(totalBytes, totalBytes);
    return VE_OK;
}

} // namespace jobs
} // namespace velnar
