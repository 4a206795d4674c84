/*
 * Works out which byte ranges of the image one volume's structures occupy, and asks the free-space
 * map whether another volume's ranges fall on live data. load() picks a helper by volume kind. The
 * helper returns half-open runs counted from the volume's start, and load() clips them and stores
 * them as image offsets. overwrittenBy() loads the other volume's runs, moves those that overlap
 * into this volume's coordinates and passes them to use(). An answer other than Free counts as
 * overwritten.
 */
#include "VolumeFootprint.h"

#include "BootSector.h"
#include "DiskImage.h"
#include "EngineInterface.h"

#include <ext2fs/ext2fs.h>

#include <algorithm>

namespace velnar {
namespace jobs {

namespace {

using Runs = std::vector<std::pair<uint64_t, uint64_t>>;

// The places a FAT volume's check reads and compares: its boot sector (own only), every copy of
// the table it keeps mirrored as far as its clusters reach, and the root folder's start.
Runs fatStructures(const uint8_t *boot, const BootSector &b, bool own)
{
    Runs runs;
    if (own)
        runs.push_back({0, kSectorSize});
    // The table has two reserved entries before the first cluster's, hence the + 2. The + 1 covers
    // a FAT12 entry that ends in mid-byte: 2847 clusters give 2849 * 12 / 8 = 4273 after rounding
    // down, so 4274 bytes are taken.
    const uint64_t tableBytes = std::min<uint64_t>((uint64_t(b.clusterCount()) + 2) * b.fatBits() / 8 + 1,
                                                   uint64_t(b.fatSectors()) * kSectorSize);
    // On FAT32 the top bit of the byte at 0x28 turns mirroring off, and then only the first copy
    // is listed. FAT12 and FAT16 have no such flag there, so the byte is ignored for them.
    const bool mirrored = b.kind() != BootSector::Kind::Fat32 || !(boot[0x28] & 0x80);
    for (uint32_t copy = 0; copy < (mirrored ? b.fatCount() : 1u); ++copy) {
        const uint64_t at = (uint64_t(b.reservedSectors()) + uint64_t(copy) * b.fatSectors()) * kSectorSize;
        runs.push_back({at, at + tableBytes});
    }
    const uint64_t clusterBytes = uint64_t(b.sectorsPerCluster()) * kSectorSize;
    // Clusters are numbered from 2, so a smaller root cluster would wrap in the subtraction below;
    // such a volume simply gets no root run.
    if (b.kind() == BootSector::Kind::Fat32 && b.rootCluster() >= 2) {
        const uint64_t at = b.firstDataSector() * kSectorSize + uint64_t(b.rootCluster() - 2) * clusterBytes;
        runs.push_back({at, at + clusterBytes});
    } else if (b.kind() != BootSector::Kind::Fat32) {
        // FAT12 and FAT16 keep the root folder in a fixed area right behind the last table copy,
        // not in clusters.
        const uint64_t at = (uint64_t(b.reservedSectors()) + uint64_t(b.fatCount()) * b.fatSectors()) * kSectorSize;
        runs.push_back({at, at + uint64_t(b.rootDirSectors()) * kSectorSize});
    }
    return runs;
}

// An NTFS volume's: its boot sector (own only) and the records of $MFT its mirror keeps, in both.
Runs ntfsStructures(const BootSector &b, bool own)
{
    Runs runs;
    if (own)
        runs.push_back({0, kSectorSize});
    // Four records from each start: with records of 1024 bytes, that is 4096 bytes of $MFT and
    // 4096 of its mirror.
    const uint64_t clusterBytes = uint64_t(b.sectorsPerCluster()) * kSectorSize, records = 4 * uint64_t(b.mftRecordBytes());
    for (uint64_t cluster : {b.mftCluster(), b.mftMirrorCluster()})
        runs.push_back({cluster * clusterBytes, cluster * clusterBytes + records});
    return runs;
}

// An ext volume's: its superblock and group descriptors, each backup superblock, and the root
// folder's inode.
Runs extStructures(DiskImage &image, uint64_t offset)
{
    // The primary superblock lies 1024 bytes in whatever the block size, so this run holds even
    // when the library cannot open the volume.
    Runs runs{{1024, 2048}};
    const std::string path = "/proc/self/fd/" + std::to_string(image.fd());
    const std::string options = "offset=" + std::to_string(offset);
    ext2_filsys fs = nullptr;
    if (ext2fs_open2(path.c_str(), options.c_str(), EXT2_FLAG_64BITS | EXT2_FLAG_SKIP_MMP, 0, 0, unix_io_manager, &fs) != 0)
        return runs;
    const uint64_t bs = fs->blocksize, first = fs->super->s_first_data_block;
    // Descriptors start in the block after the superblock's. With 1 KiB blocks the first data
    // block is 1, so they begin at 2 * 1024 = 2048; with 4 KiB blocks it is 0, so they begin at
    // 4096.
    runs.push_back({(first + 1) * bs, (first + 1 + fs->desc_blocks) * bs});
    for (dgrp_t g = 1; g < fs->group_desc_count; ++g)
        if (ext2fs_bg_has_super(fs, g)) {
            const uint64_t at = uint64_t(ext2fs_group_first_block2(fs, g)) * bs;
            runs.push_back({at, at + 1024});
        }
    const uint64_t inodeBytes = EXT2_INODE_SIZE(fs->super);
    // Inodes count from 1 and the root is number 2, so with inodes of 256 bytes it lies 256 bytes
    // into group 0's table.
    const uint64_t root = uint64_t(ext2fs_inode_table_loc(fs, 0)) * bs + (EXT2_ROOT_INO - 1) * inodeBytes;
    runs.push_back({root, root + inodeBytes});
    ext2fs_close_free(&fs);
    return runs;
}

} // namespace

VolumeFootprint::VolumeFootprint(DiskImage &image, FreeSpaceMap::Kind kind, uint64_t offset, uint64_t length,
                                 const std::vector<uint8_t> *bootCopy)
    : m_image(&image), m_kind(kind), m_offset(offset), m_length(length), m_throughCopy(bootCopy != nullptr),
      m_bootCopy(bootCopy ? *bootCopy : std::vector<uint8_t>())
{
}

void VolumeFootprint::load() const
{
    if (m_loaded)
        return;
    // Set before anything is read, so a failed read is not tried again: the volume then stays
    // without structures.
    m_loaded = true;
    Runs runs;
    if (m_kind == FreeSpaceMap::Kind::Ext) {
        // Of one found through a backup superblock nothing is read: the library opens a volume
        // from its own superblock only.
        if (!m_throughCopy)
            runs = extStructures(*m_image, m_offset);
    } else {
        uint8_t own[kSectorSize] = {};
        const uint8_t *boot = own;
        if (m_throughCopy && m_bootCopy.size() >= kSectorSize)
            boot = m_bootCopy.data();
        else if (m_throughCopy || m_image->read(m_offset, own, kSectorSize) != VE_OK)
            return;
        const BootSector b = BootSector::parse(boot);
        if (b.isFat() && m_kind == FreeSpaceMap::Kind::Fat)
            runs = fatStructures(boot, b, !m_throughCopy);
        else if (b.kind() == BootSector::Kind::Ntfs && m_kind == FreeSpaceMap::Kind::Ntfs)
            runs = ntfsStructures(b, !m_throughCopy);
    }
    // Runs are cut at the volume's end, and one that is empty or starts beyond it is dropped.
    for (const auto &r : runs)
        if (r.first < std::min(r.second, m_length))
            m_structures.push_back({m_offset + r.first, m_offset + std::min(r.second, m_length)});
}

FreeSpaceMap::Use VolumeFootprint::use(const Runs &runs) const
{
    if (m_throughCopy)
        return FreeSpaceMap::Use::Unknown;
    return FreeSpaceMap::use(*m_image, m_kind, m_offset, m_length, runs);
}

bool VolumeFootprint::overwrittenBy(const VolumeFootprint &other) const
{
    other.load();
    const uint64_t end = m_offset + m_length;
    Runs here;
    // Keeps the part of each structure inside this volume, counted from its start. For a volume at
    // 1000 to 5000, a structure at 4800 to 5200 becomes 3800 to 4000.
    for (const auto &r : other.m_structures)
        if (std::max(r.first, m_offset) < std::min(r.second, end))
            here.push_back({std::max(r.first, m_offset) - m_offset, std::min(r.second, end) - m_offset});
    // A map that cannot be read keeps whatever may be its data.
    if (!here.empty() && use(here) != FreeSpaceMap::Use::Free)
        return true;
    // The opposite direction: a lost start inside the other volume counts as overwritten unless
    // the other's map shows that sector free.
    return m_throughCopy && other.m_offset <= m_offset && m_offset < other.m_offset + other.m_length
        && other.use({{m_offset - other.m_offset, m_offset - other.m_offset + kSectorSize}}) != FreeSpaceMap::Use::Free;
}

} // namespace jobs
} // namespace velnar
