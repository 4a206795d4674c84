// Looking for lost file systems in a region of a disk.
#include "Jobs.h"

#include "BootSector.h"
#include "EngineInterface.h"
#include "FatTreeWalker.h"
#include "FatVolume.h"
#include "FreeSpaceMap.h"
#include "VolumeCheck.h"
#include "VolumeFootprint.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

namespace velnar {
namespace jobs {

namespace {

using Verdict = volumes::VolumeCheck::Verdict;

constexpr uint64_t kMiB = (1u << 20) / kSectorSize;
constexpr uint64_t kTrack = 63;

bool hasSignature(const uint8_t *bytes)
{
    return bytes[510] == 0x55 && bytes[511] == 0xAA;
}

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
    if (!hasSignature(bytes))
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

// A volume a copy at this sector may belong to: where it would start, and where the copy lies
// from there (in bytes).
struct CopyOf {
    uint64_t start;
    uint64_t copyAt;
};

// The volumes the sector could be a copy of: a FAT32 boot sector's copy (the sector it names
// before it), an NTFS one (the volume's length before it, or half of it, where old systems kept
// the copy), an ext backup superblock (its group's distance before it).
std::vector<CopyOf> copiesAt(uint64_t sector, const uint8_t *bytes)
{
    std::vector<CopyOf> out;
    auto add = [&](uint64_t distance) {
        if (distance > 0 && distance <= sector)
            out.push_back({sector - distance, distance * kSectorSize});
    };
    if (le16(bytes + 0x38) == 0xEF53 && le16(bytes + 0x5A) != 0) {
        const uint32_t logSize = le32(bytes + 0x18);
        if (logSize <= 6) {
            const uint64_t blockSize = 1024u << logSize;
            const uint64_t block = uint64_t(le16(bytes + 0x5A)) * le32(bytes + 0x20) + le32(bytes + 0x14);
            if ((block * blockSize) % kSectorSize == 0)
                add(block * blockSize / kSectorSize);
        }
        return out;
    }
    if (!hasSignature(bytes))
        return out;
    const BootSector b = BootSector::parse(bytes);
    if (b.kind() == BootSector::Kind::Fat32)
        add(b.backupBootSector());
    if (b.kind() == BootSector::Kind::Ntfs) {
        add(b.totalSectors());
        add(b.totalSectors() / 2);
    }
    return out;
}

// Where an EBR left behind says its logical's data began (0 when the sector is none): tools
// remove a deleted logical from the chain but leave its EBR as it was.
uint64_t ebrPointsAt(uint64_t sector, const uint8_t *bytes)
{
    if (!hasSignature(bytes) || BootSector::parse(bytes).kind() != BootSector::Kind::None)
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

std::u16string labelOf(const uint8_t *bytes, size_t n)
{
    std::u16string label;
    for (size_t i = 0; i < n && bytes[i]; ++i)
        label += char16_t(bytes[i]);
    while (!label.empty() && label.back() == u' ')
        label.pop_back();
    return label == u"NO NAME" ? std::u16string() : label;
}

// What a volume found through a copy is, as the copy tells: the libraries that describe a volume
// cannot open it while its own first sector is damaged. Its free space is known once it is back.
FileSystemInfo describedByCopy(const Verdict &verdict)
{
    FileSystemInfo info;
    const std::vector<uint8_t> &copy = verdict.repairs.front().bytes;
    if (verdict.repairs.front().offset == 1024) {
        info.systemId = PSI_Linux;
        info.type = (le32(&copy[0x60]) & 0x40) ? "ext4" : (le32(&copy[0x5C]) & 0x4) ? "ext3" : "ext2";
        info.label = labelOf(&copy[0x78], 16);
        return info;
    }
    const BootSector b = BootSector::parse(copy.data());
    info.sectorsPerCluster = b.sectorsPerCluster();
    if (b.kind() == BootSector::Kind::Ntfs) {
        info.systemId = PSI_NTFS;
        info.type = "ntfs";
    } else {
        info.systemId = PSI_FAT32;
        info.type = "vfat";
        info.label = labelOf(&copy[0x47], 11);
    }
    return info;
}

// A consistent volume in the region, until it is offered or shown to be no find.
struct Candidate {
    FoundFileSystem find;
    uint64_t end;
    std::string identity;
    bool throughCopy;
    std::shared_ptr<VolumeFootprint> footprint;
};

bool overlap(const Candidate &a, uint64_t start, uint64_t end)
{
    return a.find.startSector < end && start < a.end;
}

FreeSpaceMap::Kind kindOf(uint32_t systemId)
{
    if (systemId == PSI_NTFS)
        return FreeSpaceMap::Kind::Ntfs;
    return systemId == PSI_Linux ? FreeSpaceMap::Kind::Ext : FreeSpaceMap::Kind::Fat;
}

// Judges the candidates of one region and offers each as soon as nothing the search has still
// to read can show it to be no find.
//
// Two that carry one identity are one volume at two places (a move, an image of the volume
// kept in it as a file): only the one written later is offered, the one that starts inside the
// other (its metadata lies over the other's data), unless it is an image of the outer FAT kept
// in it as a file, or it was found through a copy of its boot sector (its own start was
// overwritten, by what starts before it).
//
// Volumes of different identities are offered whenever each is still whole, for the user to
// choose from (a disk partitioned anew keeps the old volumes its new one never wrote over): one
// is hidden only where the other's bytes lie over its own, as their structures and allocation
// maps tell. Which one starts later tells nothing: either may have been made in the other's
// free space.
class Finder {
public:
    Finder(DiskImage &image, uint64_t start, uint64_t end, const std::function<void(const FoundFileSystem &)> &found)
        : m_image(image), m_start(start), m_end(end), m_found(found)
    {
    }

    // A volume may start at sector start; copyAt says where its copy lies (0: its own start).
    // Returns the end of a volume taken as a candidate, else 0.
    uint64_t consider(uint64_t start, uint64_t copyAt)
    {
        // A start not judged whole is tried again through each copy the scan meets: a damaged
        // superblock may place its backups where they are not, and the scan reads them where
        // they are.
        if (start < m_start || start >= m_end || m_whole.count(start) || !m_tried.insert({start, copyAt}).second)
            return 0;
        const uint64_t at = start * kSectorSize;
        const Verdict verdict = volumes::VolumeCheck::check(m_image.fd(), at, m_image.size() - at, copyAt);
        if (!verdict.consistent)
            return 0;
        m_whole.insert(start);
        Candidate c{{start, FileSystemInfo(), verdict.needsCheck, copyAt}, 0, verdict.identity, !verdict.repairs.empty(), nullptr};
        if (c.throughCopy)
            c.find.info = describedByCopy(verdict);
        else if (probeFileSystem(m_image, at, verdict.lengthBytes, c.find.info) != VE_OK || c.find.info.systemId == 0)
            return 0;
        c.find.info.sizeSectors = verdict.lengthBytes / kSectorSize;
        c.end = start + c.find.info.sizeSectors;
        // It runs into what follows the region: it cannot be given a partition where it lies.
        if (c.end > m_end)
            return 0;
        c.footprint = std::make_shared<VolumeFootprint>(m_image, kindOf(c.find.info.systemId), at, verdict.lengthBytes,
                                                        c.throughCopy ? &verdict.repairs.front().bytes : nullptr);

        bool keep = true;
        // What is offered stays offered.
        for (const Candidate &o : m_offered)
            if (overlap(o, start, c.end))
                keep = keep && !sameVolume(o, c) && !overwritten(o, c).second;
        // What was shown to be no find still holds its own bytes where its structures lie.
        for (const Candidate &h : m_hidden)
            if (overlap(h, start, c.end) && !sameVolume(h, c))
                keep = keep && !overwritten(h, c).second;
        std::vector<bool> staleCopy(m_pending.size()), lost(m_pending.size());
        for (size_t i = 0; i < m_pending.size(); ++i) {
            const Candidate &p = m_pending[i];
            if (!overlap(p, start, c.end))
                continue;
            if (sameVolume(p, c)) {
                staleCopy[i] = laterWins(p, c);
                keep = keep && staleCopy[i];
            } else {
                const auto judged = overwritten(p, c);
                lost[i] = judged.first;
                keep = keep && !judged.second;
            }
        }
        // A stale copy gives way only to the volume itself, when that is offered.
        std::vector<Candidate> pending;
        for (size_t i = 0; i < m_pending.size(); ++i)
            (lost[i] || (keep && staleCopy[i]) ? m_hidden : pending).push_back(std::move(m_pending[i]));
        m_pending = std::move(pending);
        (keep ? m_pending : m_hidden).push_back(c);
        return keep ? c.end : 0;
    }

    // Offers every candidate the search has passed the end of.
    void passed(uint64_t sector)
    {
        auto ready = std::stable_partition(m_pending.begin(), m_pending.end(), [&](const Candidate &p) { return p.end <= sector; });
        for (auto it = m_pending.begin(); it != ready; ++it) {
            m_offered.push_back(*it);
            if (m_found)
                m_found(it->find);
        }
        m_pending.erase(m_pending.begin(), ready);
    }

private:
    static bool sameVolume(const Candidate &a, const Candidate &b) { return !a.identity.empty() && a.identity == b.identity; }

    // Of two volumes of different identities that overlap, whether the other's bytes lie over
    // a's own, and over b's. Where each seems to lie over the other, what was read of them
    // contradicts itself: neither is judged by it.
    static std::pair<bool, bool> overwritten(const Candidate &a, const Candidate &b)
    {
        const bool first = a.footprint->overwrittenBy(*b.footprint), second = b.footprint->overwrittenBy(*a.footprint);
        return {first && !second, second && !first};
    }

    // Of two copies of one volume, whether c, overlapping p, is the one to offer.
    bool laterWins(const Candidate &p, const Candidate &c) const
    {
        const Candidate &early = p.find.startSector <= c.find.startSector ? p : c;
        const Candidate &late = &early == &p ? c : p;
        bool lateWins = true;
        if (late.throughCopy && !early.throughCopy)
            lateWins = false;
        else if (fatHoldsFileAt(m_image, early.find.startSector * kSectorSize, (early.end - early.find.startSector) * kSectorSize,
                                late.find.startSector * kSectorSize))
            lateWins = false;
        return (&late == &c) == lateWins;
    }

    DiskImage &m_image;
    uint64_t m_start, m_end;
    const std::function<void(const FoundFileSystem &)> &m_found;
    std::set<std::pair<uint64_t, uint64_t>> m_tried; // a start with where its copy lies (0: its own start)
    std::set<uint64_t> m_whole;                      // starts of volumes judged whole once
    std::vector<Candidate> m_pending;
    std::vector<Candidate> m_offered;
    std::vector<Candidate> m_hidden;
};

// Reads runs of sectors that start ever further on, each byte of the image once: where a run
// overlaps the one before, the overlap is kept, not read again. Past the image's end it reads
// zeros.
class ForwardReader {
public:
    ForwardReader(DiskImage &image, uint64_t imageSectors) : m_image(image), m_imageSectors(imageSectors) {}

    // Sectors [from, until), from never before the last call's; nullptr when they cannot be read.
    const uint8_t *read(uint64_t from, uint64_t until)
    {
        const size_t bytes = size_t((until - from) * kSectorSize);
        if (m_buffer.size() < bytes)
            m_buffer.resize(bytes);
        uint64_t have = from;
        if (m_from <= from && from < m_until) {
            have = std::min(m_until, until);
            std::memmove(m_buffer.data(), &m_buffer[size_t((from - m_from) * kSectorSize)], size_t((have - from) * kSectorSize));
        }
        const uint64_t readUntil = std::min(until, std::max(have, m_imageSectors));
        m_from = m_until = 0;
        if (have < readUntil
            && m_image.readSectors(have, &m_buffer[size_t((have - from) * kSectorSize)], readUntil - have) != VE_OK)
            return nullptr;
        std::fill(m_buffer.begin() + long((readUntil - from) * kSectorSize), m_buffer.begin() + long(bytes), uint8_t(0));
        m_from = from;
        m_until = until;
        return m_buffer.data();
    }

private:
    DiskImage &m_image;
    uint64_t m_imageSectors;
    std::vector<uint8_t> m_buffer;
    uint64_t m_from = 0, m_until = 0;
};

// The sectors of [start, end) that hold data, as runs: a hole reads as zeros, and zeros are
// neither a file system nor a copy of one.
std::vector<std::pair<uint64_t, uint64_t>> dataRuns(DiskImage &image, uint64_t start, uint64_t end)
{
    std::vector<std::pair<uint64_t, uint64_t>> runs;
    for (const Extent &e : image.dataExtents(start * kSectorSize, (end - start) * kSectorSize))
        runs.push_back({e.offset / kSectorSize, (e.offset + e.length + kSectorSize - 1) / kSectorSize});
    return runs;
}

// The places a quick search reads, in order: every MiB, every cylinder and the head after it (a
// logical after its EBR, as cylinder-aligned tables have it), and the places it learns of as it
// goes. A logical a track after a MiB is found where its EBR is still there to point at it.
class QuickPlaces {
public:
    QuickPlaces(uint64_t start, uint64_t end, uint64_t cylinder) : m_end(end), m_cylinder(cylinder)
    {
        m_hinted = {start, start + kTrack, start + kMiB};
    }
    void hint(uint64_t sector) { m_hinted.insert(sector); }
    // The first place at or after sector; m_end when none is left.
    uint64_t next(uint64_t sector) const
    {
        uint64_t best = m_end;
        auto consider = [&](uint64_t step, uint64_t offset) {
            if (step == 0)
                return;
            const uint64_t base = sector >= offset ? (sector - offset + step - 1) / step * step + offset : offset;
            best = std::min(best, base);
        };
        consider(kMiB, 0);
        consider(m_cylinder, 0);
        consider(m_cylinder, kTrack);
        const auto it = m_hinted.lower_bound(sector);
        if (it != m_hinted.end())
            best = std::min(best, *it);
        return best;
    }
private:
    uint64_t m_end;
    uint64_t m_cylinder;
    std::set<uint64_t> m_hinted;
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
    const uint64_t totalBytes = lengthSectors * kSectorSize;
    Finder finder(image, startSector, endSector, found);
    auto copies = [&](uint64_t sector, const uint8_t *bytes) {
        for (const CopyOf &c : copiesAt(sector, bytes))
            finder.consider(c.start, c.copyAt);
    };

    const std::vector<std::pair<uint64_t, uint64_t>> runs = dataRuns(image, startSector, endSector);
    ForwardReader reader(image, imageSectors);

    if (mode == SearchMode::Quick) {
        QuickPlaces places(startSector, endSector, uint64_t(sectorsPerTrack) * tracksPerCylinder);
        // Around each place: the sector before it (the NTFS copy at the end of a volume ending
        // there), its own, the two an ext superblock lies in, and the FAT32 copy six on.
        constexpr uint64_t kBefore = 1, kAfter = 7;
        uint64_t reported = startSector;
        size_t r = 0;
        for (uint64_t s = places.next(startSector); s < endSector; s = places.next(s + 1)) {
            // Only places whose sectors around them hold data are read.
            while (r < runs.size() && runs[r].second + kBefore <= s)
                ++r;
            if (r == runs.size())
                break;
            if (s + kAfter <= runs[r].first) {
                s = places.next(runs[r].first - kAfter + 1) - 1;
                continue;
            }
            const uint64_t from = s >= kBefore ? s - kBefore : 0;
            const uint8_t *window = reader.read(from, s + kAfter);
            if (!window)
                continue;
            const uint8_t *own = window + (s - from) * kSectorSize;
            if (from < s)
                copies(from, window);
            if (const uint64_t at = ebrPointsAt(s, own))
                places.hint(at);
            if (looksLikeFileSystem(image, s, own))
                if (const uint64_t end = finder.consider(s, 0))
                    for (uint64_t after : {end, end + kTrack, end + kMiB})
                        places.hint(after);
            copies(s, own);
            for (uint64_t t = s + 2; t < s + kAfter; t += 4)
                copies(t, window + (t - from) * kSectorSize);
            finder.passed(s + 1);
            if (progress && s - reported >= kMiB * 64) {
                reported = s;
                if (!progress((s - startSector) * kSectorSize, totalBytes))
                    return VE_CANCELLED;
            }
        }
        finder.passed(UINT64_MAX);
        if (progress)
            progress(totalBytes, totalBytes);
        return VE_OK;
    }

    // Lookahead past each chunk: an ext superblock lies two sectors after its volume's start.
    constexpr uint64_t kLookahead = 8;

    // Holes hold no boot sector: only data is read, from two sectors before each run so that a
    // volume whose first block is a hole still shows its superblock. Nothing a find claims is
    // skipped: a stale copy's range may hold the very volume it is a copy of.
    uint64_t s = startSector;
    for (const auto &run : runs) {
        const uint64_t runBegin = std::max<uint64_t>(startSector, run.first >= 2 ? run.first - 2 : 0);
        const uint64_t runEnd = std::min<uint64_t>(endSector, run.second);
        s = std::max(s, runBegin);
        while (s < runEnd) {
            const uint64_t chunkEnd = std::min<uint64_t>(runEnd, s + kCopyChunk / kSectorSize);
            const uint8_t *buffer = reader.read(s, chunkEnd + kLookahead);
            if (!buffer)
                return VE_READ_DISK;
            for (uint64_t t = s; t < chunkEnd; ++t) {
                const uint8_t *bytes = &buffer[size_t((t - s) * kSectorSize)];
                if (looksLikeFileSystem(image, t, bytes))
                    finder.consider(t, 0);
                copies(t, bytes);
            }
            s = chunkEnd;
            finder.passed(s);
            if (progress && !progress((std::min(s, endSector) - startSector) * kSectorSize, totalBytes))
                return VE_CANCELLED;
        }
    }
    finder.passed(UINT64_MAX);
    if (progress)
        progress(totalBytes, totalBytes);
    return VE_OK;
}

} // namespace jobs
} // namespace velnar
