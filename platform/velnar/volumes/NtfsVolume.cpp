/*
 * Mounts an NTFS volume lying in a byte range of an image and answers questions about it through
 * libntfs-3g. The library's reads and writes come back through a table of device callbacks, which
 * keep them inside the range and show what was read to an optional observer. Opening checks the
 * boot sector, mounts, then compares the MFT and bitmap sizes with the geometry before free space
 * is counted. Later calls share that one mounted volume, and the destructor unmounts it before
 * freeing the device state the callbacks use.
 */
#include "NtfsVolume.h"

#include "BootSector.h"
#include "NtfsLibrary.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace velnar {
namespace volumes {

namespace {

// The library's device: reads and writes land in the partition's range of the image, and a
// position past its end is an error the library sees as one.
struct RangeDevice {
    ByteRange range;
    // Moved by seek and by the plain read and write; the pread and pwrite callbacks take their own
    // offset and leave it alone.
    s64 position = 0;
    NtfsVolume::Seen seen;
};

RangeDevice *rangeOf(struct ntfs_device *dev)
{
    return static_cast<RangeDevice *>(dev->d_private);
}

int deviceOpen(struct ntfs_device *dev, int flags)
{
    // The access mode is a small number, not a set of flags, so it is masked out and compared. The
    // read-only mark makes devicePwrite answer EROFS and deviceSync do nothing.
    if ((flags & O_ACCMODE) == O_RDONLY)
        NDevSetReadOnly(dev);
    NDevSetOpen(dev);
    return 0;
}

int deviceClose(struct ntfs_device *dev)
{
    NDevClearOpen(dev);
    return 0;
}

s64 deviceSeek(struct ntfs_device *dev, s64 offset, int whence)
{
    RangeDevice *r = rangeOf(dev);
    // Anything but SEEK_SET and SEEK_CUR counts from the end: in a range of 1000 bytes, -100 gives
    // 900. Position 1000 itself is accepted, 1001 is EINVAL.
    s64 to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? r->position + offset : s64(r->range.length()) + offset;
    if (to < 0 || uint64_t(to) > r->range.length()) {
        errno = EINVAL;
        return -1;
    }
    r->position = to;
    return to;
}

s64 devicePread(struct ntfs_device *dev, void *buffer, s64 count, s64 offset)
{
    RangeDevice *r = rangeOf(dev);
    if (count < 0 || offset < 0) {
        errno = EINVAL;
        return -1;
    }
    // A read starting at or past the end answers 0, as end of file. One that crosses the end is
    // cut short: 4096 bytes asked for 512 before the end give 512.
    if (uint64_t(offset) >= r->range.length())
        return 0;
    const uint64_t n = std::min<uint64_t>(uint64_t(count), r->range.length() - uint64_t(offset));
    if (!r->range.read(uint64_t(offset), buffer, n)) {
        errno = EIO;
        return -1;
    }
    if (r->seen)
        r->seen(uint64_t(offset), buffer, n);
    return s64(n);
}

s64 devicePwrite(struct ntfs_device *dev, const void *buffer, s64 count, s64 offset)
{
    RangeDevice *r = rangeOf(dev);
    if (NDevReadOnly(dev)) {
        errno = EROFS;
        return -1;
    }
    // Unlike a read, a write that does not fit is refused whole rather than shortened.
    if (count < 0 || offset < 0 || !r->range.contains(uint64_t(offset), uint64_t(count))) {
        errno = ENOSPC;
        return -1;
    }
    if (!r->range.write(uint64_t(offset), buffer, uint64_t(count))) {
        errno = EIO;
        return -1;
    }
    // Without this mark deviceSync would skip the flush.
    NDevSetDirty(dev);
    return count;
}

s64 deviceRead(struct ntfs_device *dev, void *buffer, s64 count)
{
    // The position moves by what was really read, so a failed or empty read leaves it where it
    // was.
    const s64 n = devicePread(dev, buffer, count, rangeOf(dev)->position);
    if (n > 0)
        rangeOf(dev)->position += n;
    return n;
}

s64 deviceWrite(struct ntfs_device *dev, const void *buffer, s64 count)
{
    const s64 n = devicePwrite(dev, buffer, count, rangeOf(dev)->position);
    if (n > 0)
        rangeOf(dev)->position += n;
    return n;
}

int deviceSync(struct ntfs_device *dev)
{
    if (!NDevReadOnly(dev) && NDevDirty(dev)) {
        // The dirty mark goes only after a successful sync, so a later call tries again after a
        // failure.
        if (!rangeOf(dev)->range.sync())
            return -1;
        NDevClearDirty(dev);
    }
    return 0;
}

int deviceStat(struct ntfs_device *dev, struct stat *st)
{
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFREG;
    st->st_size = off_t(rangeOf(dev)->range.length());
    return 0;
}

int deviceIoctl(struct ntfs_device *, unsigned long, void *)
{
    errno = ENOTTY;
    return -1;
}

// The initialisers are positional: their order must match the library's struct.
struct ntfs_device_operations kRangeOps = {deviceOpen, deviceClose, deviceSeek, deviceRead, deviceWrite,
                                           devicePread, devicePwrite, deviceSync, deviceStat, deviceIoctl};

int64_t unixSeconds(ntfs_time t)
{
    const struct timespec ts = ntfs2timespec(t);
    return int64_t(ts.tv_sec);
}

std::string utf8Of(const ntfschar *name, int length)
{
    char *out = nullptr;
    // Given a null pointer, the library allocates the text, which is copied and freed here. A name
    // that cannot be converted comes back empty, and fillEntry then skips the entry.
    if (ntfs_ucstombs(name, length, &out, 0) < 0 || !out)
        return std::string();
    std::string text(out);
    std::free(out);
    return text;
}

struct Listing {
    ntfs_volume *volume;
    std::vector<Entry> *entries;
};

// Called by ntfs_readdir for each index entry. A skipped entry also answers 0, since any other
// value would end the listing.
int fillEntry(void *context, const ntfschar *name, const int nameLength, const int nameType, const s64, const MFT_REF mref,
              const unsigned type)
{
    auto *listing = static_cast<Listing *>(context);
    // Short 8.3 names are a second index entry of a file already listed under its long name;
    // the first records are the file system's own metadata ($MFT, $Bitmap, ...).
    if (nameType == FILE_NAME_DOS || MREF(mref) < FILE_first_user)
        return 0;
    Entry e;
    e.name = utf8Of(name, nameLength);
    if (e.name.empty() || e.name == "." || e.name == "..")
        return 0;
    e.folder = type == NTFS_DT_DIR;
    // An inode that will not open still leaves its entry in the list, with size and times at 0.
    if (ntfs_inode *ni = ntfs_inode_open(listing->volume, mref)) {
        e.created = unixSeconds(ni->creation_time);
        e.modified = unixSeconds(ni->last_data_change_time);
        e.accessed = unixSeconds(ni->last_access_time);
        if (!e.folder) {
            if (ntfs_attr *na = ntfs_attr_open(ni, AT_DATA, AT_UNNAMED, 0)) {
                e.size = uint64_t(std::max<s64>(na->data_size, 0));
                ntfs_attr_close(na);
            }
        }
        ntfs_inode_close(ni);
    }
    listing->entries->push_back(std::move(e));
    return 0;
}

// Whether an attribute's sizes stay within what a bitmap of that many bits can need: whole
// 8-byte words, allocated in whole clusters. The library reads such a bitmap to its claimed
// end, so a claim beyond that bound is damage, not data.
bool bitmapFits(const ntfs_attr *na, uint64_t bits, uint64_t clusterBytes)
{
    if (!na)
        return false;
    // For 1000 bits: 16 words, so 128 bytes, which rounds up to 4096 with clusters of that size.
    // clusterBytes must not be 0 here.
    const uint64_t bytes = (bits + 63) / 64 * 8;
    const uint64_t allowed = (bytes + clusterBytes - 1) / clusterBytes * clusterBytes;
    return na->data_size >= 0 && na->allocated_size >= 0 && na->initialized_size >= 0
           && uint64_t(na->data_size) <= allowed && uint64_t(na->allocated_size) <= allowed
           && na->initialized_size <= na->data_size;
}

} // namespace

std::unique_ptr<NtfsVolume> NtfsVolume::open(int fd, uint64_t offset, uint64_t length, bool writable, Seen seen)
{
    ByteRange range(fd, offset, length);
    uint8_t boot[512];
    if (!range.read(0, boot, sizeof boot))
        return nullptr;
    const jobs::BootSector b = jobs::BootSector::parse(boot);
    // The library trusts the boot sector's counts: they are checked against the range first.
    if (b.kind() != jobs::BootSector::Kind::Ntfs || !b.fitsIn(length / 512))
        return nullptr;

    std::unique_ptr<NtfsVolume> volume(new NtfsVolume(range));
    // The library keeps only a plain pointer to this state. Each failure path below deletes it;
    // once the mount succeeds, the destructor does.
    auto *device = new RangeDevice{range, 0, std::move(seen)};
    struct ntfs_device *dev = ntfs_device_alloc("velnar-range", 0, &kRangeOps, device);
    if (!dev) {
        delete device;
        return nullptr;
    }
    const ntfs_mount_flags flags = ntfs_mount_flags(writable ? NTFS_MNT_RECOVER : NTFS_MNT_RDONLY);
    volume->m_volume = ntfs_device_mount(dev, flags);
    if (!volume->m_volume) {
        // A failed mount leaves the device with this function. It is closed if still marked open,
        // and freed before its state.
        if (NDevOpen(dev))
            deviceClose(dev);
        ntfs_device_free(dev);
        delete device;
        return nullptr;
    }
    ntfs_volume *v = volume->m_volume;
    // Counting free space reads the cluster bitmap and the record bitmap to their claimed ends:
    // at most one bit per cluster, and one per record that fits in the volume. A volume that
    // claims more is damaged, and how much of it is free is not guessed.
    const uint64_t clusterBytes = v->cluster_size;
    const uint64_t clusters = v->nr_clusters > 0 ? uint64_t(v->nr_clusters) : 0;
    const uint64_t volumeBytes = clusters * clusterBytes;
    const bool mftFits = v->mft_na && v->mft_na->data_size >= 0 && v->mft_na->allocated_size >= 0
                         && uint64_t(v->mft_na->data_size) <= volumeBytes
                         && uint64_t(v->mft_na->allocated_size) <= volumeBytes;
    // The zero tests come first because the later terms divide by both sizes. The MFT's bitmap is
    // bounded by the records that could fill the volume: 1 GiB in 1024-byte records gives
    // 1,048,576 bits, or 128 KiB.
    volume->m_damaged = clusterBytes == 0 || v->mft_record_size == 0 || !mftFits
                        || !bitmapFits(v->lcnbmp_na, clusters, clusterBytes)
                        || !bitmapFits(v->mftbmp_na, volumeBytes / v->mft_record_size, clusterBytes);
    // The free count is capped at the cluster total. If the volume is damaged or the count fails,
    // m_freeBytes stays 0 and the volume is still returned.
    if (!volume->m_damaged && ntfs_volume_get_free_space(v) == 0 && v->free_clusters >= 0)
        volume->m_freeBytes = uint64_t(std::min(v->free_clusters, v->nr_clusters)) * v->cluster_size;
    return volume;
}

NtfsVolume::~NtfsVolume()
{
    // Null when open() gave up before or during the mount; the device state is already dealt with
    // then.
    if (!m_volume)
        return;
    // Fetched before the unmount, which frees the volume and its device, and deleted after it,
    // because unmounting can still write through the callbacks.
    auto *device = static_cast<RangeDevice *>(m_volume->dev->d_private);
    ntfs_umount(m_volume, FALSE);
    delete device;
}

std::string NtfsVolume::label() const
{
    return m_volume->vol_name ? std::string(m_volume->vol_name) : std::string();
}

uint64_t NtfsVolume::sizeBytes() const
{
    return uint64_t(m_volume->nr_clusters) * m_volume->cluster_size;
}

uint32_t NtfsVolume::clusterBytes() const
{
    return m_volume->cluster_size;
}

uint64_t NtfsVolume::minimumBytes() const
{
    // With 1000 clusters of 4096 bytes and 400 free, 600 are in use and the answer is 601 * 4096 =
    // 2,461,696. When free space is unknown (0), every cluster counts as used.
    const uint64_t used = uint64_t(m_volume->nr_clusters) - m_freeBytes / m_volume->cluster_size;
    return (used + 1) * m_volume->cluster_size;
}

bool NtfsVolume::list(const std::string &folder, std::vector<Entry> &entries)
{
    // A path that is not found leaves the list empty, but a listing that fails midway leaves the
    // entries gathered so far.
    entries.clear();
    ntfs_inode *dir = ntfs_pathname_to_inode(m_volume, nullptr, folder.empty() ? "/" : folder.c_str());
    if (!dir)
        return false;
    const bool isFolder = dir->mrec->flags & MFT_RECORD_IS_DIRECTORY;
    Listing listing{m_volume, &entries};
    s64 position = 0;
    // The folder test comes first, so a file's inode is never handed to ntfs_readdir; it is closed
    // below either way.
    const bool ok = isFolder && ntfs_readdir(dir, &position, &listing, fillEntry) == 0;
    ntfs_inode_close(dir);
    return ok;
}

int64_t NtfsVolume::read(const std::string &file, uint64_t offset, void *buffer, uint64_t length)
{
    ntfs_inode *ni = ntfs_pathname_to_inode(m_volume, nullptr, file.c_str());
    if (!ni)
        return -1;
    int64_t got = -1;
    if (ntfs_attr *na = ntfs_attr_open(ni, AT_DATA, AT_UNNAMED, 0)) {
        // This test also keeps the subtraction below from wrapping. In a 10,000-byte file, 4096
        // bytes asked for at 9,000 become 1,000. A file without unnamed data keeps the -1.
        if (offset >= uint64_t(na->data_size))
            got = 0;
        else
            got = ntfs_attr_pread(na, s64(offset), s64(std::min<uint64_t>(length, uint64_t(na->data_size) - offset)), buffer);
        ntfs_attr_close(na);
    }
    ntfs_inode_close(ni);
    return got;
}

bool NtfsVolume::setLabel(const std::string &label)
{
    if (m_damaged)
        return false;
    ntfschar *name = nullptr;
    // The library allocates name and answers its length in UTF-16 units. It is freed below whether
    // or not the rename went through, and a label that is too long never reaches the rename.
    const int units = ntfs_mbstoucs(label.c_str(), &name);
    if (units < 0)
        return false;
    // The label is kept in UTF-16, at most 128 units.
    const bool ok = units <= 128 && ntfs_volume_rename(m_volume, name, units) == 0;
    std::free(name);
    return ok;
}

} // namespace volumes
} // namespace velnar
