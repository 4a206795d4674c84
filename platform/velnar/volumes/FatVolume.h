// A FAT12/16/32 volume read from its own tables: boot sector, allocation table and folders.
#ifndef VELNAR_FATVOLUME_H
#define VELNAR_FATVOLUME_H

#include "BootSector.h"
#include "ByteRange.h"
#include "Volume.h"

#include <functional>

namespace velnar {
namespace volumes {

// One folder entry as FAT keeps it, fields as stored: what a conversion carries over.
struct FatEntry {
    std::u16string longName;   // empty when no whole long name goes with the entry
    uint8_t shortName[11] = {}; // blank-padded base and extension; a leading 0x05 stands for 0xE5
    uint8_t caseFlags = 0;      // 0x08 base, 0x10 extension shown in lower case
    uint8_t attributes = 0;     // 0x01 read-only, 0x02 hidden, 0x04 system, 0x10 folder, 0x20 archive
    uint8_t createdTenMs = 0;   // 0..199, added to the creation time's two-second step
    uint16_t createdTime = 0, createdDate = 0;
    uint16_t accessedDate = 0;
    uint16_t modifiedTime = 0, modifiedDate = 0;
    uint32_t firstCluster = 0;
    uint32_t size = 0;

    bool folder() const { return attributes & 0x10; }
    // The name systems show: the long one, else the short one with its case flags applied.
    std::u16string name() const;
    // The 8.3 name as "BASE.EXT", OEM bytes read in the volume's code page (OemCodePage).
    std::u16string shortText() const;
};

// FAT keeps local wall-clock time: seconds since 1970 (UTC) in this machine's zone; 0 for no date.
int64_t fatTimeToUnix(uint16_t date, uint16_t time);

class FatVolume : public Volume {
public:
    // nullptr when the range holds no FAT boot sector that fits it.
    static std::unique_ptr<FatVolume> open(int fd, uint64_t offset, uint64_t length, bool writable);

    Type type() const override { return Type::Fat; }
    std::string label() const override;
    uint64_t sizeBytes() const override { return m_boot.totalSectors() * 512; }
    uint64_t freeBytes() const override;
    uint32_t clusterBytes() const override { return m_boot.sectorsPerCluster() * 512; }
    bool list(const std::string &folder, std::vector<Entry> &entries) override;
    int64_t read(const std::string &file, uint64_t offset, void *buffer, uint64_t length) override;
    // Upper-case ASCII up to 11 characters, as every system reads it back; empty removes it.
    bool setLabel(const std::string &label) override;

    // Makes the volume totalSectors long, as far as its allocation tables already reach: the
    // entries of the clusters it gains read as free, the FS information sectors count them, and
    // the boot sector and its copy carry the new count. false when the tables do not reach that
    // far, or a read or a write fails. The caller judges first whether every driver would still
    // read the tables as this FAT type.
    bool grow(uint64_t totalSectors);

    // Free clusters counted in the first allocation table; false when it cannot be read.
    bool countFreeClusters(uint64_t &freeClusters) const;

    const jobs::BootSector &boot() const { return m_boot; }
    // The entries of the folder whose first cluster is given (0: the root), without "." and
    // "..", the volume label and deleted slots; false when the folder cannot be read.
    bool entries(uint32_t firstCluster, std::vector<FatEntry> &out) const;
    // Next cluster of a chain, or 0 at its end or on a value that leads nowhere valid.
    uint32_t next(uint32_t cluster) const;
    // Where a data cluster starts, in bytes from the volume's start.
    uint64_t clusterOffset(uint32_t cluster) const;
    bool readAt(uint64_t at, void *buffer, uint64_t count) const { return m_range.read(at, buffer, count); }

private:
    struct RawEntry {
        Entry entry;
        uint32_t firstCluster = 0;
        uint64_t position = 0; // of its 32-byte short entry in the volume
    };

    FatVolume(const ByteRange &range, const jobs::BootSector &boot) : m_range(range), m_boot(boot) {}
    // The byte positions of a folder's 32-byte slots: cluster 0 is the root.
    bool folderSlots(uint32_t firstCluster, std::vector<uint64_t> &runs, uint64_t &runBytes) const;
    // Walks a folder's slots; each entry goes to found with the position of its short slot.
    bool scanFolder(uint32_t firstCluster, const std::function<void(FatEntry &, uint64_t)> &found, uint64_t *labelSlot,
                    uint64_t *freeSlot) const;
    bool readFolder(uint32_t firstCluster, std::vector<RawEntry> &entries, uint64_t *labelSlot, uint64_t *freeSlot) const;
    bool find(const std::string &path, RawEntry &found) const;

    ByteRange m_range;
    jobs::BootSector m_boot;
    bool m_writable = false;
    // The piece of the first allocation table read last: following a chain reads each piece once.
    mutable std::vector<uint8_t> m_fatPiece;
    mutable uint64_t m_fatPieceAt = 0;
};

} // namespace volumes
} // namespace velnar

#endif // VELNAR_FATVOLUME_H
