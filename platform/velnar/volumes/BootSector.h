// The parameters of a FAT or NTFS boot sector, read from and patched into its 512 bytes.
#ifndef VELNAR_BOOTSECTOR_H
#define VELNAR_BOOTSECTOR_H

#include <cstdint>

namespace velnar {
namespace jobs {

class BootSector {
public:
    enum class Kind { None, Fat12, Fat16, Fat32, Ntfs };

    // Reads the BPB of one 512-byte sector; kind() is None when it is not a plausible FAT or
    // NTFS boot sector (only 512-byte logical sectors are accepted: the engine's sector size).
    static BootSector parse(const uint8_t *sector);

    Kind kind() const { return m_kind; }
    // True when every place the sector points at lies within a range of lengthSectors: the
    // volume, its tables and (NTFS) its master file table and that table's mirror. A boot
    // sector that claims more is not trusted for anything, however plausible it looks.
    bool fitsIn(uint64_t lengthSectors) const;
    bool isFat() const { return m_kind == Kind::Fat12 || m_kind == Kind::Fat16 || m_kind == Kind::Fat32; }

    uint32_t sectorsPerCluster() const { return m_sectorsPerCluster; }
    uint64_t totalSectors() const { return m_totalSectors; }
    uint32_t hiddenSectors() const { return m_hiddenSectors; }
    // The sectors the volume occupies, counting what lies outside its own count: NTFS keeps its
    // backup boot sector in the sector after the volume.
    uint64_t occupiedSectors() const { return m_kind == Kind::Ntfs ? m_totalSectors + 1 : m_totalSectors; }

    // FAT layout, in sectors from the volume's start.
    uint32_t reservedSectors() const { return m_reservedSectors; }
    uint32_t fatCount() const { return m_fatCount; }
    uint32_t fatSectors() const { return m_fatSectors; }
    uint32_t rootDirSectors() const { return m_rootDirSectors; }
    uint64_t firstDataSector() const { return m_reservedSectors + uint64_t(m_fatCount) * m_fatSectors + m_rootDirSectors; }
    uint32_t clusterCount() const { return m_clusterCount; }
    uint32_t fatBits() const { return m_kind == Kind::Fat12 ? 12 : m_kind == Kind::Fat16 ? 16 : 32; }
    uint8_t media() const { return m_media; }
    uint32_t rootCluster() const { return m_rootCluster; }
    uint32_t fsInfoSector() const { return m_fsInfoSector; }
    uint32_t backupBootSector() const { return m_backupBootSector; }
    bool usesShortTotal() const { return m_shortTotal; }

    // NTFS layout.
    uint64_t mftCluster() const { return m_mftCluster; }
    uint64_t mftMirrorCluster() const { return m_mftMirrorCluster; }
    uint32_t mftRecordBytes() const { return m_mftRecordBytes; }

    // Patches the hidden-sectors field of a sector that parsed as FAT or NTFS.
    static void writeHiddenSectors(uint8_t *sector, uint32_t hiddenSectors);
    // Patches a FAT boot sector's total-sector count (16-bit field when it fits and was used).
    static void writeFatTotalSectors(uint8_t *sector, uint64_t totalSectors);

private:
    Kind m_kind = Kind::None;
    uint32_t m_sectorsPerCluster = 0;
    uint64_t m_totalSectors = 0;
    uint32_t m_hiddenSectors = 0;
    uint32_t m_reservedSectors = 0;
    uint32_t m_fatCount = 0;
    uint32_t m_fatSectors = 0;
    uint32_t m_rootDirSectors = 0;
    uint32_t m_clusterCount = 0;
    uint8_t m_media = 0;
    uint32_t m_rootCluster = 0;
    uint32_t m_fsInfoSector = 0;
    uint32_t m_backupBootSector = 0;
    bool m_shortTotal = false;
    uint64_t m_mftCluster = 0;
    uint64_t m_mftMirrorCluster = 0;
    uint32_t m_mftRecordBytes = 0;
};

// Little-endian field access shared by the on-disk structures.
inline uint16_t le16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t le32(const uint8_t *p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
inline uint64_t le64(const uint8_t *p) { return uint64_t(le32(p)) | (uint64_t(le32(p + 4)) << 32); }
inline void putLe16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void putLe32(uint8_t *p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }

} // namespace jobs
} // namespace velnar

#endif // VELNAR_BOOTSECTOR_H
