// Looking for lost file systems in a region of a disk.
#include "Jobs.h"

#include "BootSector.h"
#include "EngineInterface.h"
#include "FatTreeWalker.h"
#include "FatVolume.h"
#include "VolumeCheck.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace velnar {
namespace jobs {

namespace {

constexpr uint64_t kMiB = (1u << 20) / kSectorSize;
constexpr uint64_t kTrack = 63;

// An ext primary superblock two sectors on; backups carry their group number, and only the
// primary (group 0) starts a volume.
bool extStartsHere(const uint8_t *bytes)
{
    const uint8_t *sb = bytes + 1024;
    return le16(sb + 0x38) == 0xEF53 && le16(sb + 0x5A) == 0;
}

// The cheap test made on every candidate sector before the volume is checked: a boot sector whose
// structures are where it says, or an ext primary superblock.
bool looksLikeFileSystem(DiskImage &image, uint64_t sector, const uint8_t *bytes)
{
    if (extStartsHere(bytes))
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

// A sector whose own structures say a volume starts there: an ext primary superblock, or a boot
// sector that counts its partition from this very sector (or a track or a MiB before it, as
// systems write it for a logical).
bool placesItself(uint64_t sector, const uint8_t *bytes)
{
    if (extStartsHere(bytes))
        return true;
    if (bytes[510] != 0x55 || bytes[511] != 0xAA)
        return false;
    const BootSector b = BootSector::parse(bytes);
    if (b.kind() == BootSector::Kind::None)
        return false;
    return b.hiddenSectors() == sector || b.hiddenSectors() == kTrack || b.hiddenSectors() == kMiB;
}

// Where an EBR left behind says its logical's data began (0 when the sector is none): tools
// remove a deleted logical from the chain but leave its EBR as it was.
uint64_t ebrPointsAt(uint64_t sector, const uint8_t *bytes)
{
    if (bytes[510] != 0x55 || bytes[511] != 0xAA || BootSector::parse(bytes).kind() != BootSector::Kind::None)
        return 0;
    const uint8_t *slot = bytes + 446;
    // An EBR uses its first two slots only.
    for (size_t i = 32; i < 64; ++i)
        if (slot[i] != 0)
            return 0;
    const uint8_t status = slot[0], type = slot[4];
    const uint32_t start = le32(slot + 8), count = le32(slot + 12);
    if ((status != 0 && status != 0x80) || type == 0 || type == 0x05 || type == 0x0F || type == 0x85 || start == 0
        || count == 0)
        return 0;
    return sector + start;
}

// Whether the FAT volume at [offset, +length) of the image holds a file whose data begins at byte
// at: an image of a volume kept as a file, which its tools gave that volume's own serial. Where a
// move put a volume, the copy left behind has no file that starts exactly there.
bool fatHoldsFileAt(DiskImage &image, uint64_t offset, uint64_t length, uint64_t at)
{
    const auto volume = volumes::FatVolume::open(image.fd(), offset, length, false);
    if (!volume)
        return false;
    constexpr int kFound = 1;
    FatTreeWalker walker;
    walker.entry = [&](const volumes::FatEntry &e, uint64_t, uint64_t &) {
        return !e.folder() && e.firstCluster >= 2 && offset + volume->clusterOffset(e.firstCluster) == at ? kFound : VE_OK;
    };
    return walker.walk(*volume, 0) == kFound;
}

// A consistent find that a later one may still show to be a stale copy of itself.
struct Pending {
    FoundFileSystem find;
    uint64_t end;
    std::string identity;
};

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

    // Places a quick search looks at besides the aligned ones: a track and a MiB into the region
    // (the first logical of a container), where each find ends and a logical would follow it,
    // and where an EBR left behind says its logical began.
    std::set<uint64_t> hinted{startSector, startSector + kTrack, startSector + kMiB};
    auto follows = [&](uint64_t end) {
        for (uint64_t at : {end, end + kTrack, end + kMiB})
            hinted.insert(at);
    };
    auto likely = [&](uint64_t s, const uint8_t *bytes) {
        if (mode == SearchMode::Complete || s % kMiB == 0 || s % kMiB == kTrack || hinted.count(s))
            return true;
        if (sectorsPerTrack && s % sectorsPerTrack == 0)
            return true; // every track start, cylinder starts among them
        if (cylinder && s % cylinder == 0)
            return true;
        return placesItself(s, bytes);
    };

    // A find is reported once the search has passed its end: until then another find inside it
    // may show it to be the stale copy a move left behind.
    std::vector<Pending> pending;
    auto settle = [&](uint64_t passed) {
        auto ready = std::stable_partition(pending.begin(), pending.end(), [&](const Pending &p) { return p.end <= passed; });
        if (found)
            for (auto it = pending.begin(); it != ready; ++it)
                found(it->find);
        pending.erase(pending.begin(), ready);
    };

    // Lookahead past each chunk: an ext superblock lies two sectors after its volume's start.
    constexpr uint64_t kLookahead = 4096;
    std::vector<uint8_t> buffer(kCopyChunk + kLookahead);
    const uint64_t totalBytes = lengthSectors * kSectorSize;

    // Holes hold no boot sector: only data is read, from two sectors before each run so that a
    // volume whose first block is a hole still shows its superblock. Nothing a find claims is
    // skipped: a stale copy's range may hold the very volume it is a copy of.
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
            for (uint64_t t = s; t < chunkEnd; ++t) {
                const uint8_t *bytes = &buffer[size_t((t - s) * kSectorSize)];
                if (mode == SearchMode::Quick)
                    if (const uint64_t at = ebrPointsAt(t, bytes))
                        hinted.insert(at);
                if (!likely(t, bytes) || !looksLikeFileSystem(image, t, bytes))
                    continue;
                // Judged before it can hide anything: a volume that is not whole where it
                // stands is no find.
                const uint64_t at = t * kSectorSize;
                const volumes::VolumeCheck::Verdict verdict = volumes::VolumeCheck::check(image.fd(), at, image.size() - at);
                if (!verdict.consistent)
                    continue;
                FoundFileSystem find{t, FileSystemInfo()};
                if (probeFileSystem(image, at, verdict.lengthBytes, find.info) != VE_OK || find.info.systemId == 0)
                    continue;
                find.info.sizeSectors = verdict.lengthBytes / kSectorSize;
                // The same volume found again further on is where a move put it; the copy it
                // started from lies over its start and was left behind. Unless it is a file of
                // that volume: then it is content, and the volume holding it is the find.
                if (!verdict.identity.empty()) {
                    if (std::any_of(pending.begin(), pending.end(), [&](const Pending &p) {
                            return p.identity == verdict.identity && t < p.end
                                && fatHoldsFileAt(image, p.find.startSector * kSectorSize,
                                                  (p.end - p.find.startSector) * kSectorSize, at);
                        }))
                        continue;
                    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                                 [&](const Pending &p) { return p.identity == verdict.identity && t < p.end; }),
                                  pending.end());
                }
                pending.push_back({find, t + find.info.sizeSectors, verdict.identity});
                follows(t + find.info.sizeSectors);
            }
            s = chunkEnd;
            settle(s);
            if (progress && !progress((std::min(s, endSector) - startSector) * kSectorSize, totalBytes))
                return VE_CANCELLED;
        }
    }
    settle(UINT64_MAX);
    if (progress)
        progress(totalBytes, totalBytes);
    return VE_OK;
}

} // namespace jobs
} // namespace velnar
