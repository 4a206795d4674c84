#include "VolumeCheck.h"

#include "BootSector.h"
#include "ByteRange.h"

#include <ext2fs/ext2fs.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace velnar {
namespace volumes {

namespace {

using jobs::BootSector;
using jobs::le16;
using jobs::le32;
using jobs::le64;

constexpr uint64_t kSector = 512;

using Verdict = VolumeCheck::Verdict;

Verdict fault(const char *why)
{
    Verdict v;
    v.fault = why;
    return v;
}

std::string hex(const uint8_t *bytes, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

bool allZero(const uint8_t *bytes, size_t n)
{
    return std::all_of(bytes, bytes + n, [](uint8_t b) { return b == 0; });
}

// ---- NTFS --------------------------------------------------------------------------------------

// Puts back the last two bytes of every sector of a record from its update sequence array; false
// when the record is torn or not a record at all.
bool applyFixups(std::vector<uint8_t> &record)
{
    if (record.size() < kSector || std::memcmp(record.data(), "FILE", 4) != 0)
        return false;
    const uint16_t at = le16(&record[4]), count = le16(&record[6]);
    if (count != record.size() / kSector + 1 || at % 2 != 0 || size_t(at) + 2u * count > kSector)
        return false;
    const uint8_t *usn = &record[at];
    for (uint16_t i = 1; i < count; ++i) {
        uint8_t *tail = &record[size_t(i) * kSector - 2];
        if (tail[0] != usn[0] || tail[1] != usn[1])
            return false;
        tail[0] = record[at + 2u * i];
        tail[1] = record[at + 2u * i + 1];
    }
    return true;
}

// The first cluster the unnamed $DATA attribute of a record lies in, or -1 when the record has no
// such attribute out of line.
int64_t firstDataCluster(const std::vector<uint8_t> &record)
{
    const size_t used = std::min<size_t>(le32(&record[0x18]), record.size());
    size_t at = le16(&record[0x14]);
    while (at + 16 <= used) {
        const uint32_t type = le32(&record[at]), length = le32(&record[at + 4]);
        if (type == 0xFFFFFFFF || length < 16 || at + length > used)
            break;
        if (type == 0x80 && record[at + 8] == 1 && record[at + 9] == 0 && length >= 0x48) {
            size_t run = at + le16(&record[at + 0x20]);
            if (run >= at + length)
                return -1;
            const uint8_t header = record[run];
            const unsigned lengthBytes = header & 0x0F, offsetBytes = header >> 4;
            if (lengthBytes == 0 || offsetBytes == 0 || offsetBytes > 8 || run + 1 + lengthBytes + offsetBytes > at + length)
                return -1;
            run += 1 + lengthBytes;
            uint64_t lcn = 0;
            for (unsigned i = 0; i < offsetBytes; ++i)
                lcn |= uint64_t(record[run + i]) << (8 * i);
            if (offsetBytes < 8 && (record[run + offsetBytes - 1] & 0x80))
                lcn |= ~uint64_t(0) << (8 * offsetBytes); // a negative first offset
            return int64_t(lcn);
        }
        at += length;
    }
    return -1;
}

Verdict checkNtfs(const ByteRange &range, const uint8_t *boot, const BootSector &b)
{
    const uint64_t clusterBytes = uint64_t(b.sectorsPerCluster()) * kSector;
    const uint32_t recordBytes = b.mftRecordBytes();
    if (recordBytes % kSector != 0)
        return fault("file records of an odd size");
    // $MFT, $MFTMirr, $LogFile and $Volume: the records the mirror keeps a copy of.
    for (uint32_t i = 0; i < 4; ++i) {
        std::vector<uint8_t> mft(recordBytes), mirror(recordBytes);
        if (!range.read(b.mftCluster() * clusterBytes + uint64_t(i) * recordBytes, mft.data(), recordBytes)
            || !range.read(b.mftMirrorCluster() * clusterBytes + uint64_t(i) * recordBytes, mirror.data(), recordBytes))
            return fault("$MFT or $MFTMirr cannot be read");
        if (!applyFixups(mft) || !applyFixups(mirror))
            return fault("a record of $MFT or $MFTMirr is damaged");
        const uint32_t used = le32(&mft[0x18]);
        if (!(le16(&mft[0x16]) & 1) || used < 0x30 || used > recordBytes || le32(&mirror[0x18]) != used
            || std::memcmp(mft.data(), mirror.data(), used) != 0)
            return fault("$MFT and $MFTMirr disagree");
        // NTFS 3.1 records carry their own number.
        if (le16(&mft[0x14]) >= 0x30 && le32(&mft[0x2C]) != i)
            return fault("$MFT holds records out of place");
        if (i == 0 && firstDataCluster(mft) != int64_t(b.mftCluster()))
            return fault("$MFT is not where the boot sector says");
        if (i == 1 && firstDataCluster(mft) != int64_t(b.mftMirrorCluster()))
            return fault("$MFTMirr is not where the boot sector says");
    }
    // The copy of the boot sector lies after the volume's own sectors: right after them, or in
    // the last sector of a partition a resizer rounded the volume down in.
    // No cluster is larger than 2 MiB: a boot sector claiming more is not let drive the loop.
    const uint64_t slack = std::min<uint64_t>(b.sectorsPerCluster(), 4096);
    for (uint64_t s = b.totalSectors(); s <= b.totalSectors() + slack; ++s) {
        uint8_t copy[kSector];
        if (!range.read(s * kSector, copy, kSector))
            break;
        // The partition's start may have been told to one of the two only.
        if (std::memcmp(copy, boot, 0x1C) == 0 && std::memcmp(copy + 0x20, boot + 0x20, kSector - 0x20) == 0) {
            Verdict v;
            v.consistent = true;
            v.lengthBytes = (s + 1) * kSector;
            if (!allZero(boot + 0x48, 8))
                v.identity = "ntfs:" + hex(boot + 0x48, 8);
            return v;
        }
    }
    return fault("no copy of the boot sector follows the volume");
}

// ---- FAT ---------------------------------------------------------------------------------------

class FatTable {
public:
    FatTable(const ByteRange &range, const BootSector &b) : m_range(range), m_b(b) {}

    // The entry of a cluster in the first table, masked to its width; false when unreadable.
    bool entry(uint32_t cluster, uint32_t &value) const
    {
        const uint64_t base = uint64_t(m_b.reservedSectors()) * kSector;
        uint8_t bytes[4] = {};
        switch (m_b.kind()) {
        case BootSector::Kind::Fat12: {
            const uint64_t at = cluster + cluster / 2;
            if (!m_range.read(base + at, bytes, 2))
                return false;
            const uint16_t pair = le16(bytes);
            value = cluster & 1 ? pair >> 4 : pair & 0x0FFF;
            return true;
        }
        case BootSector::Kind::Fat16:
            if (!m_range.read(base + uint64_t(cluster) * 2, bytes, 2))
                return false;
            value = le16(bytes);
            return true;
        default:
            if (!m_range.read(base + uint64_t(cluster) * 4, bytes, 4))
                return false;
            value = le32(bytes) & 0x0FFFFFFF;
            return true;
        }
    }
    uint32_t endOfChain() const
    {
        return m_b.kind() == BootSector::Kind::Fat12 ? 0xFF8 : m_b.kind() == BootSector::Kind::Fat16 ? 0xFFF8 : 0x0FFFFFF8;
    }
    bool inData(uint32_t cluster) const { return cluster >= 2 && uint64_t(cluster) < uint64_t(m_b.clusterCount()) + 2; }

private:
    const ByteRange &m_range;
    const BootSector &m_b;
};

// Short names may not hold control characters or these; a folder overwritten by other data
// shows them almost at once.
bool badShortName(const uint8_t *e)
{
    static const char kBad[] = "*?<>|\"\\/:";
    if (e[0] == ' ')
        return true;
    for (int i = 0; i < 11; ++i) {
        const uint8_t c = e[i];
        if ((c < 0x20 && !(i == 0 && c == 0x05)) || c == 0x7F || std::strchr(kBad, c))
            return true;
    }
    return false;
}

// What is wrong with the entries of one piece of a folder, or nullptr; ended is set at the
// entry that ends the folder.
const char *folderFault(const FatTable &fat, const BootSector &b, const std::vector<uint8_t> &folder, bool &ended)
{
    for (size_t at = 0; at + 32 <= folder.size(); at += 32) {
        const uint8_t *e = &folder[at];
        if (e[0] == 0x00) {
            ended = true;
            return nullptr;
        }
        if (e[0] == 0xE5)
            continue;
        const uint8_t attr = e[11];
        if ((attr & 0x3F) == 0x0F) {
            // A piece of a long name: its ordinal, and no cluster.
            if ((e[0] & 0x3F) == 0 || (e[0] & 0x3F) > 20 || le16(e + 0x1A) != 0)
                return "the root folder holds damaged entries";
            continue;
        }
        if ((attr & 0xC0) || badShortName(e))
            return "the root folder holds damaged entries";
        const uint32_t high = b.kind() == BootSector::Kind::Fat32 ? uint32_t(le16(e + 0x14)) << 16 : 0;
        const uint32_t start = high | le16(e + 0x1A);
        if (start == 0 || (attr & 0x08))
            continue;
        uint32_t value = 0;
        if (!fat.inData(start) || !fat.entry(start, value) || value == 0)
            return "a file in the root folder starts in a free cluster";
    }
    return nullptr;
}

Verdict checkFat(const ByteRange &range, const uint8_t *boot, const BootSector &b)
{
    const FatTable fat(range, b);
    // Every copy covers the same clusters; past the last cluster's entry a table may hold anything.
    const uint64_t tableBytes = std::min<uint64_t>((uint64_t(b.clusterCount()) + 2) * b.fatBits() / 8 + 1,
                                                   uint64_t(b.fatSectors()) * kSector);
    const uint64_t first = uint64_t(b.reservedSectors()) * kSector;
    uint32_t media = 0;
    if (!fat.entry(0, media))
        return fault("the allocation table cannot be read");
    if ((media & 0xFF) != b.media())
        return fault("the allocation table does not start with the media byte");
    // A FAT32 volume may keep only one table active; the others are then not kept up to date.
    const bool mirrored = b.kind() != BootSector::Kind::Fat32 || !(boot[0x28] & 0x80);
    if (mirrored && b.fatCount() > 1) {
        constexpr uint64_t kChunk = 1 << 20;
        std::vector<uint8_t> one(kChunk), other(kChunk);
        for (uint64_t at = 0; at < tableBytes; at += kChunk) {
            const uint64_t n = std::min(kChunk, tableBytes - at);
            if (!range.read(first + at, one.data(), n))
                return fault("the allocation table cannot be read");
            for (uint32_t copy = 1; copy < b.fatCount(); ++copy) {
                if (!range.read(first + uint64_t(copy) * b.fatSectors() * kSector + at, other.data(), n))
                    return fault("a copy of the allocation table cannot be read");
                if (std::memcmp(one.data(), other.data(), n) != 0)
                    return fault("the copies of the allocation table differ");
            }
        }
    }

    // The root folder: a fixed run of sectors on FAT12/16, a chain of clusters on FAT32.
    const uint64_t clusterBytes = uint64_t(b.sectorsPerCluster()) * kSector;
    const uint64_t dataStart = b.firstDataSector() * kSector;
    std::vector<std::pair<uint64_t, uint64_t>> runs;
    if (b.kind() == BootSector::Kind::Fat32) {
        uint32_t cluster = b.rootCluster();
        // A folder holds at most 65536 entries: a longer chain is a loop or garbage.
        const uint64_t maxClusters = 65536 * 32 / clusterBytes + 1;
        while (true) {
            if (!fat.inData(cluster) || runs.size() >= maxClusters)
                return fault("the root folder's chain is broken");
            runs.push_back({dataStart + uint64_t(cluster - 2) * clusterBytes, clusterBytes});
            uint32_t next = 0;
            if (!fat.entry(cluster, next))
                return fault("the allocation table cannot be read");
            if (next >= fat.endOfChain())
                break;
            cluster = next;
        }
    } else {
        runs.push_back({(b.reservedSectors() + uint64_t(b.fatCount()) * b.fatSectors()) * kSector,
                        uint64_t(b.rootDirSectors()) * kSector});
    }
    for (const auto &run : runs) {
        std::vector<uint8_t> folder(size_t(run.second));
        if (!range.read(run.first, folder.data(), run.second))
            return fault("the root folder cannot be read");
        bool ended = false;
        if (const char *why = folderFault(fat, b, folder, ended))
            return fault(why);
        if (ended)
            break;
    }
    Verdict v;
    v.consistent = true;
    v.lengthBytes = b.totalSectors() * kSector;
    const size_t idAt = b.kind() == BootSector::Kind::Fat32 ? 0x43 : 0x27;
    if ((boot[idAt - 1] == 0x29 || boot[idAt - 1] == 0x28) && !allZero(boot + idAt, 4))
        v.identity = "fat:" + hex(boot + idAt, 4);
    return v;
}

// ---- ext ---------------------------------------------------------------------------------------

struct FsCloser {
    void operator()(ext2_filsys fs) const { ext2fs_close_free(&fs); }
};

Verdict checkExt(int fd, uint64_t offset, const ByteRange &range)
{
    uint8_t sb[1024];
    if (!range.read(1024, sb, sizeof sb) || le16(sb + 0x38) != 0xEF53)
        return fault("no superblock");
    const uint32_t logSize = le32(sb + 0x18);
    if (logSize > 6)
        return fault("the superblock is damaged");
    const uint64_t blockSize = 1024u << logSize;
    uint64_t blocks = le32(sb + 0x04);
    if (le32(sb + 0x60) & 0x80)
        blocks |= uint64_t(le32(sb + 0x150)) << 32;
    const uint32_t blocksPerGroup = le32(sb + 0x20);
    if (blocks == 0 || blocks > range.length() / blockSize || blocksPerGroup == 0 || blocksPerGroup > 8 * blockSize
        || le32(sb + 0x28) == 0 || le32(sb + 0x14) >= blocks)
        return fault("the superblock does not fit");

    // The library checks the superblock's checksum as it opens the volume.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const std::string options = "offset=" + std::to_string(offset);
    ext2_filsys opened = nullptr;
    if (ext2fs_open2(path.c_str(), options.c_str(), EXT2_FLAG_64BITS | EXT2_FLAG_SKIP_MMP, 0, 0, unix_io_manager, &opened) != 0)
        return fault("the superblock or the group descriptors are damaged");
    std::unique_ptr<struct_ext2_filsys, FsCloser> fs(opened);
    if (!ext2fs_superblock_csum_verify(fs.get(), fs->super) || ext2fs_check_desc(fs.get()) != 0)
        return fault("the superblock or the group descriptors are damaged");
    for (dgrp_t g = 0; g < fs->group_desc_count; ++g)
        if (!ext2fs_group_desc_csum_verify(fs.get(), g))
            return fault("a group descriptor's checksum is wrong");
    // The backups: what a move wrote over a stale copy's later groups shows here.
    for (dgrp_t g = 1; g < fs->group_desc_count; ++g) {
        if (!ext2fs_bg_has_super(fs.get(), g))
            continue;
        uint8_t copy[1024];
        const uint64_t at = uint64_t(ext2fs_group_first_block2(fs.get(), g)) * fs->blocksize;
        if (!range.read(at, copy, sizeof copy) || le16(copy + 0x38) != 0xEF53 || le16(copy + 0x5A) != g
            || std::memcmp(copy + 0x68, sb + 0x68, 16) != 0)
            return fault("a backup superblock belongs elsewhere");
    }
    struct ext2_inode root {};
    if (ext2fs_read_inode(fs.get(), EXT2_ROOT_INO, &root) != 0 || !LINUX_S_ISDIR(root.i_mode))
        return fault("the root folder's inode is damaged");

    Verdict v;
    v.consistent = true;
    v.lengthBytes = blocks * blockSize;
    if (!allZero(sb + 0x68, 16))
        v.identity = "ext:" + hex(sb + 0x68, 16);
    return v;
}

} // namespace

VolumeCheck::Verdict VolumeCheck::check(int fd, uint64_t offset, uint64_t length)
{
    const ByteRange range(fd, offset, length);
    uint8_t boot[kSector];
    if (!range.read(0, boot, kSector))
        return fault("nothing to read");
    const BootSector b = BootSector::parse(boot);
    if (b.kind() != BootSector::Kind::None) {
        if (!b.fitsIn(length / kSector))
            return fault("the volume claims more than the range holds");
        return b.kind() == BootSector::Kind::Ntfs ? checkNtfs(range, boot, b) : checkFat(range, boot, b);
    }
    return checkExt(fd, offset, range);
}

} // namespace volumes
} // namespace velnar
