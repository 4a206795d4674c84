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

void note(Verdict &v, const char *what)
{
    if (!v.needsCheck.empty())
        v.needsCheck += "; ";
    v.needsCheck += what;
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
    Verdict v;
    v.consistent = true;
    v.lengthBytes = (b.totalSectors() + 1) * kSector;
    if (!allZero(boot + 0x48, 8))
        v.identity = "ntfs:" + hex(boot + 0x48, 8);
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
            v.lengthBytes = (s + 1) * kSector;
            return v;
        }
    }
    // The volume mounts from its first sector alone; its checker writes the copy again.
    note(v, "the boot sector's copy is damaged");
    return v;
}

// ---- FAT ---------------------------------------------------------------------------------------

class FatTable {
public:
    FatTable(const ByteRange &range, const BootSector &b, uint64_t shift = 0) : m_range(range), m_b(b), m_shift(shift) {}

    // The entry of a cluster in the first table, masked to its width; false when unreadable.
    bool entry(uint32_t cluster, uint32_t &value) const
    {
        const uint64_t base = uint64_t(m_b.reservedSectors()) * kSector + m_shift;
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
    // The entry of a cluster in copy n of the table.
    bool entry(uint32_t cluster, uint32_t &value, uint32_t copy) const
    {
        return FatTable(m_range, m_b, uint64_t(copy) * m_b.fatSectors() * kSector).entry(cluster, value);
    }
    uint32_t endOfChain() const
    {
        return m_b.kind() == BootSector::Kind::Fat12 ? 0xFF8 : m_b.kind() == BootSector::Kind::Fat16 ? 0xFFF8 : 0x0FFFFFF8;
    }
    bool inData(uint32_t cluster) const { return cluster >= 2 && uint64_t(cluster) < uint64_t(m_b.clusterCount()) + 2; }

private:
    const ByteRange &m_range;
    const BootSector &m_b;
    uint64_t m_shift;
};

// Whether the copies of the table differ only in entries the first table marks free: what
// is left of a cluster since freed, which the checker puts right from the first table.
bool differOnlyInFreeEntries(const FatTable &fat, const BootSector &b, uint64_t at, const uint8_t *one,
                             const uint8_t *other, uint64_t n, uint32_t copy)
{
    for (uint64_t i = 0; i < n; ++i) {
        if (one[i] == other[i])
            continue;
        const uint64_t byte = at + i;
        // The entries this byte holds part of (FAT12 packs two entries in three bytes).
        const uint32_t first = uint32_t(byte * 8 / b.fatBits()), last = uint32_t((byte * 8 + 7) / b.fatBits());
        for (uint32_t cluster = first; cluster <= last; ++cluster) {
            uint32_t mine = 0, theirs = 0;
            if (!fat.entry(cluster, mine) || !fat.entry(cluster, theirs, copy))
                return false;
            if (mine != theirs && (mine != 0 || cluster < 2))
                return false;
        }
    }
    return true;
}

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
    Verdict v;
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
                if (std::memcmp(one.data(), other.data(), n) == 0)
                    continue;
                if (!differOnlyInFreeEntries(fat, b, at, one.data(), other.data(), n, copy))
                    return fault("the copies of the allocation table differ");
                if (v.needsCheck.find("allocation") == std::string::npos)
                    note(v, "the copies of the allocation table differ in unused entries");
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
    v.consistent = true;
    v.lengthBytes = b.totalSectors() * kSector;
    // Marks of a volume not cleanly unmounted: the state byte systems set while it is mounted,
    // and the clean bit of the second table entry (FAT16 and FAT32 only).
    const size_t stateAt = b.kind() == BootSector::Kind::Fat32 ? 0x41 : 0x25;
    uint32_t second = 0;
    const uint32_t cleanBit = b.kind() == BootSector::Kind::Fat32 ? 0x08000000 : b.kind() == BootSector::Kind::Fat16 ? 0x8000 : 0;
    if ((boot[stateAt] & 1) || (cleanBit && fat.entry(1, second) && !(second & cleanBit)))
        note(v, "it was not cleanly unmounted");
    if (b.kind() == BootSector::Kind::Fat32 && b.backupBootSector() != 0) {
        uint8_t copy[kSector];
        if (!range.read(uint64_t(b.backupBootSector()) * kSector, copy, kSector) || std::memcmp(copy, boot, kSector) != 0)
            note(v, "the boot sector's copy differs");
    }
    const size_t idAt = b.kind() == BootSector::Kind::Fat32 ? 0x43 : 0x27;
    if ((boot[idAt - 1] == 0x29 || boot[idAt - 1] == 0x28) && !allZero(boot + idAt, 4))
        v.identity = "fat:" + hex(boot + idAt, 4);
    return v;
}

// ---- ext ---------------------------------------------------------------------------------------

struct FsCloser {
    void operator()(ext2_filsys fs) const { ext2fs_close_free(&fs); }
};

// Whether descriptor block i of the volume, as mine holds it, fails its checks: each of its
// descriptors is tried in the place of the backup's the library read.
bool descriptorBlockDamaged(ext2_filsys fs, uint64_t i, const std::vector<uint8_t> &mine)
{
    if (allZero(mine.data(), mine.size()))
        return true;
    if (!ext2fs_has_group_desc_csum(fs))
        return false; // nothing tells an old descriptor from a damaged one: the newer is kept
    uint8_t *table = reinterpret_cast<uint8_t *>(fs->group_desc) + i * fs->blocksize;
    std::vector<uint8_t> theirs(table, table + fs->blocksize);
    std::memcpy(table, mine.data(), fs->blocksize);
    const dgrp_t perBlock = dgrp_t(EXT2_DESC_PER_BLOCK(fs->super));
    bool damaged = false;
    for (dgrp_t g = dgrp_t(i) * perBlock; g < fs->group_desc_count && g < dgrp_t(i + 1) * perBlock; ++g)
        damaged = damaged || !ext2fs_group_desc_csum_verify(fs, g);
    std::memcpy(table, theirs.data(), fs->blocksize);
    return damaged;
}

// Where descriptor block i lies as the library reads it through the superblock in block
// groupBlock (s_first_data_block for the volume's own): the blocks before s_first_meta_bg right
// after that superblock, each later one (meta_bg) in the first group of its meta group, or for a
// backup in the second.
blk64_t descriptorBlockAt(ext2_filsys fs, blk64_t groupBlock, dgrp_t i)
{
    const blk64_t oldStyle = ext2fs_has_feature_meta_bg(fs->super)
        ? std::min<blk64_t>(fs->super->s_first_meta_bg, fs->desc_blocks) : fs->desc_blocks;
    if (i >= oldStyle)
        return ext2fs_descriptor_block_loc2(fs, groupBlock, i);
    // With 1 KiB blocks and bigalloc, block 0 holds the superblock and group 0 starts at 0.
    const blk64_t adjust = groupBlock == 0 && fs->blocksize == 1024 ? 1 : 0;
    return groupBlock + adjust + 1 + i;
}

// Whether the volume's own superblock tells of the same volume, placed the same way, as the
// backup: its counts, the fields that place groups, blocks and descriptors, and its UUID.
bool sameGeometry(const uint8_t *own, const uint8_t *backup)
{
    static const std::pair<size_t, size_t> fields[] = {
        {0x00, 8},    // inodes and blocks
        {0x14, 0x18}, // first data block, block and cluster size, blocks, clusters and inodes per group
        {0x58, 2},    // inode size
        {0x68, 16},   // UUID
        {0xCE, 2},    // reserved descriptor blocks
        {0xFE, 2},    // descriptor size
        {0x104, 4},   // first meta group
        {0x150, 4},   // blocks, high half
        {0x174, 1},   // groups to a flex group
        {0x24C, 8},   // the groups that keep a backup (sparse_super2)
    };
    for (const auto &f : fields)
        if (std::memcmp(own + f.first, backup + f.first, f.second) != 0)
            return false;
    return true;
}

// What puts group 0's metadata back from the backup in block sbBlock: the superblock (the
// volume's own where its checksum proves it sound, else the backup's told it is group 0's), and
// each descriptor block and reserved descriptor block that is lost or fails its checksum; what
// is still sound is newer than any backup. Each lies where the volume's features place it.
void extRepairs(ext2_filsys fs, const ByteRange &range, const uint8_t *backup, uint64_t sbBlock, Verdict &v)
{
    const uint64_t bs = fs->blocksize;
    std::vector<uint8_t> sb(1024);
    const bool ownSound = ext2fs_has_feature_metadata_csum(fs->super) && range.read(1024, sb.data(), sb.size())
        && le16(&sb[0x38]) == 0xEF53 && le16(&sb[0x5A]) == 0 && sameGeometry(sb.data(), backup)
        && le32(&sb[0x3FC]) == ext2fs_crc32c_le(~0U, sb.data(), 0x3FC);
    if (!ownSound) {
        sb.assign(backup, backup + 1024);
        jobs::putLe16(&sb[0x5A], 0);
        if (ext2fs_has_feature_metadata_csum(fs->super))
            jobs::putLe32(&sb[0x3FC], ext2fs_crc32c_le(~0U, sb.data(), 0x3FC));
    }
    // The superblock comes first, sound or not: it tells what the volume is.
    v.repairs.push_back({1024, sb});
    std::vector<uint8_t> mine(bs), copy(bs);
    for (dgrp_t i = 0; i < fs->desc_blocks; ++i) {
        const uint64_t own = descriptorBlockAt(fs, fs->super->s_first_data_block, i) * bs;
        if (range.read(own, mine.data(), bs) && descriptorBlockDamaged(fs, i, mine)
            && range.read(descriptorBlockAt(fs, sbBlock, i) * bs, copy.data(), bs))
            v.repairs.push_back({own, copy});
    }
    // Reserved descriptor blocks follow the descriptors of a volume that keeps them all in group 0.
    if (!ext2fs_has_feature_resize_inode(fs->super) || ext2fs_has_feature_meta_bg(fs->super))
        return;
    const uint64_t first = descriptorBlockAt(fs, fs->super->s_first_data_block, 0);
    for (uint64_t i = 0; i < fs->super->s_reserved_gdt_blocks; ++i) {
        const uint64_t block = first + fs->desc_blocks + i;
        if (!range.read(block * bs, mine.data(), bs) || !allZero(mine.data(), bs))
            continue;
        // A reserved block of group 0 lists its copies, one in each group that keeps a superblock.
        std::vector<uint8_t> list(bs, 0);
        size_t at = 0;
        for (dgrp_t g = 1; g < fs->group_desc_count && at + 4 <= bs; ++g)
            if (ext2fs_bg_has_super(fs, g)) {
                jobs::putLe32(&list[at], uint32_t(block + uint64_t(g) * fs->super->s_blocks_per_group));
                at += 4;
            }
        v.repairs.push_back({block * bs, list});
    }
}

// Judges the ext volume from the superblock at sbAt (1024 for its own, a backup's place else).
Verdict checkExt(int fd, uint64_t offset, const ByteRange &range, uint64_t sbAt)
{
    uint8_t sb[1024];
    if (!range.read(sbAt, sb, sizeof sb) || le16(sb + 0x38) != 0xEF53)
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
    // A backup sits at the start of its group's first block: that block is the one to open.
    const uint64_t sbBlock = sbAt == 1024 ? 0 : sbAt / blockSize;
    if (sbBlock && (sbAt % blockSize != 0 || le16(sb + 0x5A) == 0
                    || sbBlock != uint64_t(le16(sb + 0x5A)) * blocksPerGroup + le32(sb + 0x14)))
        return fault("the backup superblock is not where its group says");

    // The library checks the superblock's checksum as it opens the volume.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const std::string options = "offset=" + std::to_string(offset);
    ext2_filsys opened = nullptr;
    if (ext2fs_open2(path.c_str(), options.c_str(), EXT2_FLAG_64BITS | EXT2_FLAG_SKIP_MMP, int(sbBlock),
                     sbBlock ? unsigned(blockSize) : 0, unix_io_manager, &opened) != 0)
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
    // A backup never carries the clean mark: only the volume's own superblock says how it was left.
    if (!sbBlock && (le16(sb + 0x3A) & 3) != 1)
        note(v, "it was not cleanly unmounted or has errors recorded");
    if (sbBlock) {
        note(v, "found through the copy of its superblock");
        extRepairs(fs.get(), range, sb, sbBlock, v);
    }
    return v;
}

} // namespace

// Judges the FAT or NTFS volume whose boot sector (its own, or a copy) is boot.
Verdict checkBoot(const ByteRange &range, const uint8_t *boot, const BootSector &b)
{
    if (!b.fitsIn(range.length() / kSector))
        return fault("the volume claims more than the range holds");
    return b.kind() == BootSector::Kind::Ntfs ? checkNtfs(range, boot, b) : checkFat(range, boot, b);
}

namespace {

bool isFsInfo(const uint8_t *sector)
{
    return le32(sector) == 0x41615252 && le32(sector + 484) == 0x61417272 && le32(sector + 508) == 0xAA550000;
}

// The clusters the first allocation table of a FAT32 marks free, as its checker counts them.
bool freeClusters(const ByteRange &range, const BootSector &b, uint32_t &free)
{
    const uint64_t base = uint64_t(b.reservedSectors()) * kSector, entries = uint64_t(b.clusterCount()) + 2;
    std::vector<uint8_t> chunk(64 * 1024);
    free = 0;
    for (uint64_t e = 0; e < entries;) {
        const uint64_t n = std::min<uint64_t>(chunk.size() / 4, entries - e);
        if (!range.read(base + e * 4, chunk.data(), n * 4))
            return false;
        for (uint64_t k = e < 2 ? 2 - e : 0; k < n; ++k)
            free += (le32(&chunk[k * 4]) & 0x0FFFFFFF) == 0;
        e += n;
    }
    return true;
}

// What puts the rest of a FAT32's boot area back with its boot sector from the copy at sector
// at: the FSInfo sector and the one after it, each where the volume's own is lost, from theirs
// beside the copy. Nothing keeps the copy's free count up to date as files come and go: it is
// counted again from the allocation table, or the checker would find it wrong.
void bootAreaRepairs(const ByteRange &range, const BootSector &b, uint64_t at, Verdict &v)
{
    for (uint64_t s = 1; s < 3 && s < at; ++s) {
        std::vector<uint8_t> mine(kSector), copy(kSector);
        if (!range.read(s * kSector, mine.data(), kSector) || !range.read((at + s) * kSector, copy.data(), kSector))
            continue;
        if (s == b.fsInfoSector()) {
            uint32_t free = 0;
            if (isFsInfo(mine.data()) || !isFsInfo(copy.data()) || !freeClusters(range, b, free))
                continue;
            jobs::putLe32(&copy[488], free);
        } else if (!allZero(mine.data(), kSector) || allZero(copy.data(), kSector)) {
            continue;
        }
        v.repairs.push_back({s * kSector, copy});
    }
}

} // namespace

// The copy at sector at, when it is one of a FAT32 or NTFS boot sector lying where such a copy
// lies: the FAT32 one where it says, the NTFS one after the volume or in its middle.
Verdict checkBootCopy(const ByteRange &range, uint64_t at)
{
    uint8_t copy[kSector];
    if (at == 0 || !range.read(at * kSector, copy, kSector))
        return fault("no copy of the boot sector");
    const BootSector b = BootSector::parse(copy);
    const bool fat32 = b.kind() == BootSector::Kind::Fat32 && b.backupBootSector() == at;
    const bool ntfs = b.kind() == BootSector::Kind::Ntfs && (b.totalSectors() == at || b.totalSectors() / 2 == at);
    if (!fat32 && !ntfs)
        return fault("no copy of the boot sector");
    Verdict v = checkBoot(range, copy, b);
    if (v.consistent) {
        note(v, "found through the copy of its boot sector");
        v.repairs.push_back({0, std::vector<uint8_t>(copy, copy + kSector)});
        if (fat32)
            bootAreaRepairs(range, b, at, v);
    }
    return v;
}

// The groups that keep a backup superblock where the volume keeps few (sparse_super): 1 and the
// powers of 3, 5 and 7, in order; every group keeps one otherwise, and these among them.
std::vector<uint64_t> backupGroups(uint64_t groups)
{
    std::vector<uint64_t> out;
    for (uint64_t base : {3, 5, 7})
        for (uint64_t g = base; g < groups; g *= base)
            out.push_back(g);
    if (groups > 1)
        out.push_back(1);
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

// Adds the places (bytes) of the backup superblocks of a volume within length bytes whose
// groups are perGroup blocks of blockSize from block firstBlock on: those of the groups that keep
// one under sparse_super, and those sb (the volume's own superblock, damaged) names.
void addBackupPlaces(std::vector<uint64_t> &places, uint64_t length, uint64_t blockSize, uint64_t perGroup,
                     uint64_t firstBlock, const uint8_t *sb)
{
    const uint64_t groupBytes = perGroup * blockSize;
    std::vector<uint64_t> groups = backupGroups((length + groupBytes - 1) / groupBytes);
    // Volumes that keep only two backups (sparse_super2) name their groups.
    if (le32(sb + 0x5C) & 0x200)
        for (size_t at : {0x24C, 0x250})
            if (le32(sb + at) != 0)
                groups.push_back(le32(sb + at));
    for (uint64_t g : groups) {
        if (g > length / groupBytes) // a group number read from the damaged superblock
            continue;
        const uint64_t place = (g * perGroup + firstBlock) * blockSize;
        if (place < length && std::find(places.begin(), places.end(), place) == places.end())
            places.push_back(place);
    }
}

} // namespace

// The volume judged from its backups when its own superblock is there but it fails from it
// (its superblock's checksum or geometry, its descriptors): each backup its superblock's geometry
// places, then, as when that geometry is itself what is damaged, each one the usual geometry of
// every block size places (as many blocks to a group as a block has bits, group 0 from block 1
// with 1 KiB blocks), in order, until one shows the volume whole.
Verdict checkExtBackups(int fd, uint64_t offset, const ByteRange &range)
{
    uint8_t sb[1024];
    if (!range.read(1024, sb, sizeof sb))
        return fault("no superblock");
    std::vector<uint64_t> places;
    const uint32_t logSize = le32(sb + 0x18), perGroup = le32(sb + 0x20), firstBlock = le32(sb + 0x14);
    if (logSize <= 6 && perGroup != 0 && firstBlock <= 1)
        addBackupPlaces(places, range.length(), 1024u << logSize, perGroup, firstBlock, sb);
    for (uint32_t log = 0; log <= 6; ++log)
        addBackupPlaces(places, range.length(), 1024u << log, 8192u << log, log == 0 ? 1 : 0, sb);
    Verdict last = fault("no backup superblock");
    for (uint64_t place : places) {
        uint8_t copy[1024];
        if (!range.read(place, copy, sizeof copy) || le16(copy + 0x38) != 0xEF53 || le16(copy + 0x5A) == 0)
            continue;
        last = checkExt(fd, offset, range, place);
        if (last.consistent)
            return last;
    }
    return last;
}

// The copy of an ext superblock at byte at, or (at 0) group 1's backup in the usual geometries:
// 8, 16 or 32 thousand blocks to a group of 1, 2 or 4 KiB blocks.
Verdict checkSuperblockCopy(int fd, uint64_t offset, const ByteRange &range, uint64_t at)
{
    if (at)
        return checkExt(fd, offset, range, at);
    for (uint64_t blockSize : {1024, 2048, 4096}) {
        const uint64_t place = (8 * blockSize + (blockSize == 1024 ? 1 : 0)) * blockSize;
        uint8_t sb[1024];
        if (!range.read(place, sb, sizeof sb) || le16(sb + 0x38) != 0xEF53 || le16(sb + 0x5A) != 1
            || (1024u << std::min<uint32_t>(le32(sb + 0x18), 16)) != blockSize)
            continue;
        return checkExt(fd, offset, range, place);
    }
    return fault("no backup superblock");
}

VolumeCheck::Verdict VolumeCheck::check(int fd, uint64_t offset, uint64_t length, uint64_t copyAt)
{
    const ByteRange range(fd, offset, length);
    uint8_t boot[kSector + 1024];
    if (!range.read(0, boot, kSector))
        return fault("nothing to read");
    const BootSector b = BootSector::parse(boot);
    // A start that is there but fails its checks may be damaged where its copy is not: the
    // volume is judged from the copy then, and the start's own fault is told when none holds.
    Verdict own;
    if (b.kind() != BootSector::Kind::None) {
        own = checkBoot(range, boot, b);
        if (own.consistent)
            return own;
        if (copyAt == 0) {
            const uint64_t last = length / kSector - 1;
            std::vector<uint64_t> places{6, last, last / 2};
            if (b.kind() == BootSector::Kind::Ntfs)
                places.insert(places.begin(), b.totalSectors());
            for (uint64_t at : places) {
                const Verdict v = checkBootCopy(range, at);
                if (v.consistent)
                    return v;
            }
            return own;
        }
    } else if (range.read(1024, boot + kSector, 1024) && le16(boot + kSector + 0x38) == 0xEF53) {
        own = checkExt(fd, offset, range, 1024);
        if (own.consistent)
            return own;
        if (copyAt == 0) {
            const Verdict v = checkExtBackups(fd, offset, range);
            return v.consistent ? v : own;
        }
    }
    // Nothing of the volume's own start is left, or it fails: judged from a copy, if one is
    // where it lies.
    if (copyAt % kSector == 0 && copyAt > 0) {
        // A sector: an NTFS copy may be the range's last.
        uint8_t probe[kSector];
        if (!range.read(copyAt, probe, sizeof probe))
            return own.fault.empty() ? fault("nothing to read") : own;
        const Verdict v = le16(probe + 0x38) == 0xEF53 ? checkSuperblockCopy(fd, offset, range, copyAt)
                                                       : checkBootCopy(range, copyAt / kSector);
        return v.consistent || own.fault.empty() ? v : own;
    }
    if (!own.fault.empty())
        return own;
    const uint64_t last = length / kSector - 1;
    for (uint64_t at : {uint64_t(6), last, last / 2}) {
        Verdict v = checkBootCopy(range, at);
        if (v.consistent)
            return v;
    }
    const Verdict v = checkSuperblockCopy(fd, offset, range, 0);
    return v.consistent ? v : fault("neither a boot sector nor a superblock, nor a copy of one");
}

} // namespace volumes
} // namespace velnar
