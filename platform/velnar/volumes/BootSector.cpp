#include "BootSector.h"

#include <algorithm>
#include <cstring>

namespace velnar {
namespace jobs {

namespace {

bool powerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

} // namespace

BootSector BootSector::parse(const uint8_t *s)
{
    BootSector b;
    if (s[510] != 0x55 || s[511] != 0xAA)
        return b;
    if (le16(s + 0x0B) != 512)
        return b;
    b.m_hiddenSectors = le32(s + 0x1C);

    if (std::memcmp(s + 3, "NTFS    ", 8) == 0) {
        const uint8_t spcByte = s[0x0D];
        // Above 0x80 the byte is a negative power of two: clusters larger than 128 sectors.
        // A hostile byte must not shift past the width of the type.
        const unsigned spcShift = 256u - spcByte;
        const uint32_t spc = spcByte <= 0x80 ? spcByte : spcShift < 32 ? (1u << spcShift) / 512 : 0;
        if (!powerOfTwo(spc))
            return b;
        const int8_t recordCode = int8_t(s[0x40]);
        const int recordShift = -int(recordCode);
        const uint32_t recordBytes = recordCode > 0 ? uint32_t(recordCode) * spc * 512
                                     : recordShift < 32 ? 1u << recordShift : 0;
        b.m_sectorsPerCluster = spc;
        b.m_totalSectors = le64(s + 0x28);
        b.m_mftCluster = le64(s + 0x30);
        b.m_mftMirrorCluster = le64(s + 0x38);
        b.m_mftRecordBytes = recordBytes;
        if (b.m_totalSectors == 0 || recordBytes < 512 || recordBytes > 65536)
            return b;
        b.m_kind = Kind::Ntfs;
        return b;
    }

    if (s[0] != 0xEB && s[0] != 0xE9)
        return b;
    const uint32_t spc = s[0x0D];
    const uint32_t reserved = le16(s + 0x0E);
    const uint32_t fats = s[0x10];
    const uint32_t rootEntries = le16(s + 0x11);
    const uint32_t total16 = le16(s + 0x13);
    const uint8_t media = s[0x15];
    const uint32_t fat16Size = le16(s + 0x16);
    const uint32_t total32 = le32(s + 0x20);
    if (!powerOfTwo(spc) || spc > 128 || reserved == 0 || fats == 0 || fats > 4 || (media < 0xF8 && media != 0xF0))
        return b;
    const uint64_t total = total16 ? total16 : total32;
    const uint32_t fatSize = fat16Size ? fat16Size : le32(s + 0x24);
    if (total == 0 || fatSize == 0)
        return b;
    const uint32_t rootSectors = (rootEntries * 32 + 511) / 512;
    const uint64_t meta = reserved + uint64_t(fats) * fatSize + rootSectors;
    if (meta >= total)
        return b;
    const uint64_t clusters = (total - meta) / spc;

    b.m_sectorsPerCluster = spc;
    b.m_totalSectors = total;
    b.m_reservedSectors = reserved;
    b.m_fatCount = fats;
    b.m_fatSectors = fatSize;
    b.m_rootDirSectors = rootSectors;
    b.m_clusterCount = uint32_t(clusters);
    b.m_media = media;
    b.m_shortTotal = total16 != 0;
    // The FAT type follows from the cluster count, except for a sector laid out for FAT32 (its
    // table's size only in the 32-bit field, no fixed root folder): old formatters made such
    // volumes with fewer clusters, and Linux's driver, fsck.fat and blkid read them as FAT32.
    const bool fat32Layout = fat16Size == 0 && rootEntries == 0;
    if (clusters < 4085 && !fat32Layout) {
        b.m_kind = Kind::Fat12;
    } else if (clusters < 65525 && !fat32Layout) {
        b.m_kind = Kind::Fat16;
    } else {
        if (!fat32Layout)
            return b;
        b.m_kind = Kind::Fat32;
        b.m_rootCluster = le32(s + 0x2C);
        b.m_fsInfoSector = le16(s + 0x30);
        b.m_backupBootSector = le16(s + 0x32);
    }
    // Every entry the data area needs must fit in one FAT.
    if ((clusters + 2) * b.fatBits() > uint64_t(fatSize) * 512 * 8) {
        b.m_kind = Kind::None;
        return b;
    }
    return b;
}

bool BootSector::fitsIn(uint64_t lengthSectors) const
{
    switch (m_kind) {
    case Kind::None:
        return false;
    case Kind::Ntfs: {
        if (m_totalSectors > lengthSectors)
            return false;
        const uint64_t clusters = m_totalSectors / m_sectorsPerCluster;
        const uint64_t recordClusters = (m_mftRecordBytes + m_sectorsPerCluster * 512 - 1) / (m_sectorsPerCluster * 512);
        // The first records of the table and of its mirror (at least four of each) must be inside.
        const uint64_t need = std::max<uint64_t>(recordClusters * 4, 1);
        return clusters > need && m_mftCluster < clusters - need && m_mftMirrorCluster < clusters - need;
    }
    default:
        if (m_totalSectors > lengthSectors)
            return false;
        return m_kind != Kind::Fat32 || (m_rootCluster >= 2 && uint64_t(m_rootCluster) < uint64_t(m_clusterCount) + 2);
    }
}

void BootSector::writeHiddenSectors(uint8_t *sector, uint32_t hiddenSectors)
{
    putLe32(sector + 0x1C, hiddenSectors);
}

void BootSector::writeFatTotalSectors(uint8_t *sector, uint64_t totalSectors)
{
    if (le16(sector + 0x13) != 0 && totalSectors < 0x10000) {
        putLe16(sector + 0x13, uint16_t(totalSectors));
        putLe32(sector + 0x20, 0);
    } else {
        putLe16(sector + 0x13, 0);
        putLe32(sector + 0x20, uint32_t(totalSectors));
    }
}

} // namespace jobs
} // namespace velnar
