// An NTFS volume read through libntfs-3g, whose device is a byte range of the disk image.
#ifndef VELNAR_NTFSVOLUME_H
#define VELNAR_NTFSVOLUME_H

#include "ByteRange.h"
#include "Volume.h"

#include <functional>

struct _ntfs_volume;
struct ntfs_device;

namespace velnar {
namespace volumes {

class NtfsVolume : public Volume {
public:
    // Told of each read the library makes through its device: where in the range, and the
    // bytes as read (before the library applies a record's fixups to them).
    using Seen = std::function<void(uint64_t at, const void *data, uint64_t count)>;

    // nullptr when the range holds no NTFS that fits it or the library cannot mount it.
    static std::unique_ptr<NtfsVolume> open(int fd, uint64_t offset, uint64_t length, bool writable,
                                            Seen seen = Seen());
    ~NtfsVolume() override;

    Type type() const override { return Type::Ntfs; }
    std::string label() const override;
    uint64_t sizeBytes() const override;
    uint64_t freeBytes() const override { return m_freeBytes; }
    uint32_t clusterBytes() const override;
    bool list(const std::string &folder, std::vector<Entry> &entries) override;
    int64_t read(const std::string &file, uint64_t offset, void *buffer, uint64_t length) override;
    bool setLabel(const std::string &label) override;

    // The bytes a shrink must keep, as the resizer counts them: every cluster in use and one
    // for the copy of the boot sector after the volume.
    uint64_t minimumBytes() const;
    // Its own metadata claims more than its geometry allows: its free space is not known (0),
    // and nothing is written to it.
    bool damaged() const { return m_damaged; }

private:
    explicit NtfsVolume(const ByteRange &range) : m_range(range) {}

    ByteRange m_range;
    _ntfs_volume *m_volume = nullptr;
    uint64_t m_freeBytes = 0;
    bool m_damaged = false;
};

} // namespace volumes
} // namespace velnar

#endif // VELNAR_NTFSVOLUME_H
