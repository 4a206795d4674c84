// An ext2/3/4 volume read through libext2fs, whose unix I/O manager is told the partition's
// offset in the image.
#ifndef VELNAR_EXTVOLUME_H
#define VELNAR_EXTVOLUME_H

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
    bool setLabel(const std::string &label) override;

    // A quick estimate of how far a shrink can go: what is in use, the metadata of as many
    // block groups as the used inodes need, and room for the resizer's own reserves. The
    // resizer's answer may be larger (it is cautious on small volumes): only it can settle it.
    uint64_t minimumBytes() const;

private:
    ExtVolume() = default;
    unsigned lookup(const std::string &path) const;

    struct_ext2_filsys *m_fs = nullptr;
};

} // namespace volumes
} // namespace velnar

#endif // VELNAR_EXTVOLUME_H
