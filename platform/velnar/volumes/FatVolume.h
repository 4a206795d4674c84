// A FAT12/16/32 volume read from its own tables: boot sector, allocation table and folders.
#ifndef VELNAR_FATVOLUME_H
#define VELNAR_FATVOLUME_H

#include "BootSector.h"
#include "ByteRange.h"
#include "Volume.h"

namespace velnar {
namespace volumes {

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

    // Free clusters counted in the first allocation table; false when it cannot be read.
    bool countFreeClusters(uint64_t &freeClusters) const;

private:
    struct RawEntry {
        Entry entry;
        uint32_t firstCluster = 0;
        uint64_t position = 0; // of its 32-byte short entry in the volume
    };

    FatVolume(const ByteRange &range, const jobs::BootSector &boot) : m_range(range), m_boot(boot) {}
    // Next cluster of a chain, or 0 at its end or on a value that leads nowhere valid.
    uint32_t next(uint32_t cluster) const;
    uint64_t clusterOffset(uint32_t cluster) const;
    // The byte positions of a folder's 32-byte slots: cluster 0 is the root.
    bool folderSlots(uint32_t firstCluster, std::vector<uint64_t> &runs, uint64_t &runBytes) const;
    bool readFolder(uint32_t firstCluster, std::vector<RawEntry> &entries, uint64_t *labelSlot, uint64_t *freeSlot) const;
    bool find(const std::string &path, RawEntry &found) const;

    ByteRange m_range;
    jobs::BootSector m_boot;
    bool m_writable = false;
};

} // namespace volumes
} // namespace velnar

#endif // VELNAR_FATVOLUME_H
