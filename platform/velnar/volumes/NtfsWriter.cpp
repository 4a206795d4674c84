#include "NtfsWriter.h"

#include "NtfsLibrary.h"
#include "Utf8.h"

extern "C" {
#include <ntfs-3g/security.h>
}

#include <array>
#include <cerrno>
#include <cstring>
#include <map>

namespace velnar {
namespace volumes {

namespace {

// Each file's data goes to the library in pieces of this size.
constexpr uint64_t kPiece = uint64_t(4) << 20;

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochGap = 11644473600LL;

int failure()
{
    return errno ? errno : EIO;
}

} // namespace

// The library's device: every read and write goes to the writer's File. A write or sync that
// fails is noted, and the library is told it went well: its own ways out of a failed write do
// not all hold (one frees an inode's memory twice), and it lets some failures pass anyway. So
// that it goes on reading what it believes written, the sectors of a failed write are kept here
// and laid over what is read; the writer ends its work with the failure when the call under way
// returns, so they stay few.
struct NtfsFileDevice {
    NtfsWriter::File file;
    s64 position = 0;
    int failed = 0; // the errno of the first failed write or sync
    std::map<uint64_t, std::array<uint8_t, 512>> kept;

    // Lays count bytes at offset over the kept sectors; with all, first keeps every sector they
    // touch (the rest of each as the file and the kept sectors hold it).
    void keep(uint64_t offset, const void *buffer, uint64_t count, bool all)
    {
        const auto *in = static_cast<const uint8_t *>(buffer);
        for (uint64_t sector = offset / 512 * 512; sector < offset + count; sector += 512) {
            auto it = kept.find(sector);
            if (it == kept.end()) {
                if (!all)
                    continue;
                std::array<uint8_t, 512> bytes{};
                file.read(sector, bytes.data(), std::min<uint64_t>(512, file.size - sector));
                it = kept.emplace(sector, bytes).first;
            }
            const uint64_t from = std::max(offset, sector), to = std::min(offset + count, sector + 512);
            std::memcpy(it->second.data() + (from - sector), in + (from - offset), size_t(to - from));
        }
    }

    void overlay(uint64_t offset, void *buffer, uint64_t count) const
    {
        const uint64_t end = offset + count;
        for (auto it = kept.lower_bound(offset / 512 * 512); it != kept.end() && it->first < end; ++it) {
            const uint64_t from = std::max(offset, it->first), to = std::min(end, it->first + 512);
            std::memcpy(static_cast<uint8_t *>(buffer) + (from - offset), it->second.data() + (from - it->first),
                        size_t(to - from));
        }
    }
};

namespace {

NtfsFileDevice *fileOf(struct ntfs_device *dev)
{
    return static_cast<NtfsFileDevice *>(dev->d_private);
}

int deviceOpen(struct ntfs_device *dev, int)
{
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
    NtfsFileDevice *f = fileOf(dev);
    const s64 to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? f->position + offset : s64(f->file.size) + offset;
    if (to < 0 || uint64_t(to) > f->file.size) {
        errno = EINVAL;
        return -1;
    }
    f->position = to;
    return to;
}

s64 devicePread(struct ntfs_device *dev, void *buffer, s64 count, s64 offset)
{
    NtfsFileDevice *f = fileOf(dev);
    if (count < 0 || offset < 0) {
        errno = EINVAL;
        return -1;
    }
    if (uint64_t(offset) >= f->file.size)
        return 0;
    const uint64_t n = std::min<uint64_t>(uint64_t(count), f->file.size - uint64_t(offset));
    if (const int error = f->file.read(uint64_t(offset), buffer, n)) {
        errno = error;
        return -1;
    }
    f->overlay(uint64_t(offset), buffer, n);
    return s64(n);
}

s64 devicePwrite(struct ntfs_device *dev, const void *buffer, s64 count, s64 offset)
{
    NtfsFileDevice *f = fileOf(dev);
    if (count < 0 || offset < 0 || uint64_t(offset) > f->file.size || uint64_t(count) > f->file.size - uint64_t(offset)) {
        errno = ENOSPC;
        return -1;
    }
    const int error = f->file.write(uint64_t(offset), buffer, uint64_t(count));
    if (error && !f->failed)
        f->failed = error;
    if (error || !f->kept.empty())
        f->keep(uint64_t(offset), buffer, uint64_t(count), error != 0);
    NDevSetDirty(dev);
    return count;
}

s64 deviceRead(struct ntfs_device *dev, void *buffer, s64 count)
{
    const s64 n = devicePread(dev, buffer, count, fileOf(dev)->position);
    if (n > 0)
        fileOf(dev)->position += n;
    return n;
}

s64 deviceWrite(struct ntfs_device *dev, const void *buffer, s64 count)
{
    const s64 n = devicePwrite(dev, buffer, count, fileOf(dev)->position);
    if (n > 0)
        fileOf(dev)->position += n;
    return n;
}

int deviceSync(struct ntfs_device *dev)
{
    NtfsFileDevice *f = fileOf(dev);
    if (!NDevDirty(dev))
        return 0;
    const int error = f->file.sync();
    if (error && !f->failed)
        f->failed = error;
    NDevClearDirty(dev);
    return 0;
}

int deviceStat(struct ntfs_device *dev, struct stat *st)
{
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFREG;
    st->st_size = off_t(fileOf(dev)->file.size);
    return 0;
}

int deviceIoctl(struct ntfs_device *, unsigned long, void *)
{
    errno = ENOTTY;
    return -1;
}

struct ntfs_device_operations kFileOps = {deviceOpen, deviceClose, deviceSeek, deviceRead, deviceWrite,
                                          devicePread, devicePwrite, deviceSync, deviceStat, deviceIoctl};

} // namespace

uint64_t ntfsTimeOf(int64_t unixSeconds, uint32_t hundredNs)
{
    return uint64_t(unixSeconds + kEpochGap) * 10000000u + hundredNs;
}

std::unique_ptr<NtfsWriter> NtfsWriter::open(const File &file, int &error)
{
    std::unique_ptr<NtfsWriter> writer(new NtfsWriter);
    writer->m_device = std::make_unique<NtfsFileDevice>();
    writer->m_device->file = file;
    // The library frees this with the volume; the device's own state stays the writer's.
    struct ntfs_device *dev = ntfs_device_alloc("velnar-file", 0, &kFileOps, writer->m_device.get());
    if (!dev) {
        error = ENOMEM;
        return nullptr;
    }
    errno = 0;
    writer->m_volume = ntfs_device_mount(dev, ntfs_mount_flags(0));
    if (!writer->m_volume) {
        error = writer->outcome(failure());
        if (NDevOpen(dev))
            deviceClose(dev);
        ntfs_device_free(dev);
        return nullptr;
    }
    if (ntfs_volume_get_free_space(writer->m_volume) != 0) {
        error = writer->outcome(failure());
        return nullptr;
    }
    writer->m_buffer.resize(size_t(kPiece));
    error = 0;
    return writer;
}

NtfsWriter::~NtfsWriter()
{
    if (m_volume)
        ntfs_umount(m_volume, TRUE);
}

int NtfsWriter::outcome(int rc) const
{
    return m_device->failed ? m_device->failed : rc;
}

int NtfsWriter::close()
{
    ntfs_volume *volume = m_volume;
    m_volume = nullptr;
    errno = 0;
    return outcome(volume && ntfs_umount(volume, FALSE) != 0 ? failure() : 0);
}

uint32_t NtfsWriter::clusterBytes() const
{
    return m_volume->cluster_size;
}

uint64_t NtfsWriter::clusters() const
{
    return uint64_t(m_volume->nr_clusters);
}

uint64_t NtfsWriter::freeClusters() const
{
    return uint64_t(std::max<s64>(m_volume->free_clusters, 0));
}

uint64_t NtfsWriter::dataZoneStart() const
{
    return uint64_t(m_volume->mft_zone_end);
}

uint64_t NtfsWriter::mftZoneStart() const
{
    return uint64_t(m_volume->mft_zone_start);
}

int NtfsWriter::add(uint64_t parent, const NewEntry &entry, const Source &source, uint64_t &made)
{
    if (m_device->failed)
        return m_device->failed;
    if (entry.name.empty() || entry.name.size() > 255)
        return EINVAL;
    errno = 0;
    ntfs_inode *dir = ntfs_inode_open(m_volume, MK_MREF(parent, 0));
    if (!dir)
        return outcome(failure());
    // UTF-16 units as they are: the library's names are little-endian, as this machine is.
    static_assert(sizeof(ntfschar) == sizeof(char16_t), "NTFS names are UTF-16 units");
    ntfs_inode *ni = ntfs_create(dir, const_cpu_to_le32(0), reinterpret_cast<const ntfschar *>(entry.name.data()),
                                 u8(entry.name.size()), entry.folder ? S_IFDIR : S_IFREG);
    if (!ni) {
        const int rc = failure();
        ntfs_inode_close(dir);
        return outcome(rc);
    }
    made = ni->mft_no;
    int rc = 0;
    if (!entry.folder && entry.size > 0) {
        ntfs_attr *na = ntfs_attr_open(ni, AT_DATA, AT_UNNAMED, 0);
        if (!na)
            rc = failure();
        for (uint64_t done = 0; rc == 0 && done < entry.size;) {
            if (m_device->failed)
                break;
            const int64_t got = source(m_buffer.data(), std::min<uint64_t>(kPiece, entry.size - done));
            if (got <= 0) {
                rc = EIO;
                break;
            }
            for (int64_t put = 0; rc == 0 && put < got;) {
                errno = 0;
                const s64 n = ntfs_attr_pwrite(na, s64(done) + put, got - put, m_buffer.data() + put);
                if (n <= 0)
                    rc = failure();
                else
                    put += n;
            }
            done += uint64_t(got);
        }
        if (na)
            ntfs_attr_close(na);
    }
    // The attributes as a little-endian 32-bit value, the way the library takes them.
    const le32 attributes = cpu_to_le32(entry.attributes & 0x27);
    if (rc == 0 && ntfs_set_ntfs_attrib(ni, reinterpret_cast<const char *>(&attributes), sizeof attributes, 0) != 0)
        rc = failure();
    if (rc == 0 && !entry.folder) {
        const uint64_t times[3] = {entry.times.created, entry.times.modified, entry.times.accessed};
        if (ntfs_inode_set_times(ni, reinterpret_cast<const char *>(times), sizeof times, 0) != 0)
            rc = failure();
    }
    if (rc != 0 || entry.dosName.empty()) {
        if (ntfs_inode_close_in_dir(ni, dir) != 0 && rc == 0)
            rc = failure();
        if (ntfs_inode_close(dir) != 0 && rc == 0)
            rc = failure();
        return outcome(rc);
    }
    // The library closes both inodes, whatever it answers.
    const std::string dosName = utf8Of(entry.dosName);
    errno = 0;
    if (ntfs_set_ntfs_dos_name(ni, dir, dosName.c_str(), dosName.size(), 0) != 0)
        return outcome(failure());
    return outcome(0);
}

int NtfsWriter::setTimes(uint64_t ref, const Times &times)
{
    if (m_device->failed)
        return m_device->failed;
    errno = 0;
    ntfs_inode *ni = ntfs_inode_open(m_volume, MK_MREF(ref, 0));
    if (!ni)
        return outcome(failure());
    const uint64_t values[3] = {times.created, times.modified, times.accessed};
    int rc = ntfs_inode_set_times(ni, reinterpret_cast<const char *>(values), sizeof values, 0) != 0 ? failure() : 0;
    if (ntfs_inode_close(ni) != 0 && rc == 0)
        rc = failure();
    return outcome(rc);
}

} // namespace volumes
} // namespace velnar
