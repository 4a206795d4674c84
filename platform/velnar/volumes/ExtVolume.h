// An ext2/3/4 volume read through libext2fs, whose unix I/O manager is told the partition's
// offset in the image. The library only reads: what changes is written through the range (so a
// caller can capture it and journal it).
#ifndef VELNAR_EXTVOLUME_H
#define VELNAR_EXTVOLUME_H

#include "ByteRange.h"
#include "Volume.h"

struct struct_ext2_filsys;

namespace velnar {
namespace volumes {

class ExtVolume : public Volume {
public:
    // nullptr when the range holds no ext superblock that fits it or the library refuses it.
    static std::unique_ptr<ExtVolume> open(int fd, uint64_t offset, uint64_t length, bool writable);
    ~ExtVolume() override;

    Type type() const override { return Type::Ext; }
    std::string label() const override;
    uint64_t sizeBytes() const override;
    uint64_t freeBytes() const override;
    uint32_t clusterBytes() const override;
    bool list(const std::string &folder, std::vector<Entry> &entries) override;
    int64_t read(const std::string &file, uint64_t offset, void *buffer, uint64_t length) override;
    // Every copy of the superblock gets the name, each written whole with its own checksum.
    bool setLabel(const std::string &label) override;

    // How far the resizer will shrink the volume, computed from its superblock and group
    // descriptors as the resizer computes it; the volume's size when it would refuse any shrink
    // (a volume that needs a check first).
    uint64_t minimumBytes() const;

    // Marks the resizer refuses a volume for unless it is forced. The engine forces it only
    // past what a whole read-only check run just before stands for (the age of the last check,
    // an unclean unmount, an error once marked); these it replays or refuses itself.
    // Transactions a crash left in the journal, not yet written to their places: the volume is
    // what their replay makes of it, which neither the checker (run read-only, it reads past the
    // journal) nor the resizer sees.
    bool journalToRecover() const;
    // Inodes deleted while open whose blocks are not yet freed.
    bool orphansToFinish() const;
    // An error the kernel saw, or a journal that could not be replayed whole.
    bool errorsMarked() const;
    // Blocks allocated in clusters: the resizer calls its support for them untested, and forced
    // it fails or leaves a damaged volume.
    bool bigalloc() const;

private:
    ExtVolume(const ByteRange &range, bool writable) : m_range(range), m_writable(writable) {}
    unsigned lookup(const std::string &path) const;

    struct_ext2_filsys *m_fs = nullptr;
    ByteRange m_range;
    bool m_writable;
};

} // namespace volumes
} // namespace velnar

#endif // VELNAR_EXTVOLUME_H
