/*
 * Opens whatever file system a range holds by trying NTFS, FAT and ext in turn; the first that
 * accepts it is returned, or nullptr when none does.
 */
#include "Volume.h"

#include "ExtVolume.h"
#include "FatVolume.h"
#include "NtfsVolume.h"

namespace velnar {
namespace volumes {

std::unique_ptr<Volume> Volume::open(int fd, uint64_t offset, uint64_t length, bool writable)
{
    if (auto ntfs = NtfsVolume::open(fd, offset, length, writable))
        return ntfs;
    if (auto fat = FatVolume::open(fd, offset, length, writable))
        return fat;
    if (auto ext = ExtVolume::open(fd, offset, length, writable))
        return ext;
    return nullptr;
}

} // namespace volumes
} // namespace velnar
