#include "NtfsWriter.h"

#include "NtfsLibrary.h"
#include "Utf8.h"

extern "C" {
#include <ntfs-3g/security.h>
}

#include <cerrno>
#include <cstring>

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

uint64_t ntfsTimeOf(int64_t unixSeconds, uint32_t hundredNs)
{
    return uint64_t(unixSeconds + kEpochGap) * 10000000u + hundredNs;
}

std::unique_ptr<NtfsWriter> NtfsWriter::open(const std::string &path, int &error)
{
    std::unique_ptr<NtfsWriter> writer(new NtfsWriter);
    errno = 0;
    writer->m_volume = ntfs_mount(path.c_str(), NTFS_MNT_EXCLUSIVE);
    if (!writer->m_volume) {
        error = failure();
        return nullptr;
    }
    if (ntfs_volume_get_free_space(writer->m_volume) != 0) {
        error = failure();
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

int NtfsWriter::close()
{
    ntfs_volume *volume = m_volume;
    m_volume = nullptr;
    errno = 0;
    return volume && ntfs_umount(volume, FALSE) != 0 ? failure() : 0;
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
    if (entry.name.empty() || entry.name.size() > 255)
        return EINVAL;
    errno = 0;
    ntfs_inode *dir = ntfs_inode_open(m_volume, MK_MREF(parent, 0));
    if (!dir)
        return failure();
    // UTF-16 units as they are: the library's names are little-endian, as this machine is.
    static_assert(sizeof(ntfschar) == sizeof(char16_t), "NTFS names are UTF-16 units");
    ntfs_inode *ni = ntfs_create(dir, const_cpu_to_le32(0), reinterpret_cast<const ntfschar *>(entry.name.data()),
                                 u8(entry.name.size()), entry.folder ? S_IFDIR : S_IFREG);
    if (!ni) {
        const int rc = failure();
        ntfs_inode_close(dir);
        return rc;
    }
    made = ni->mft_no;
    int rc = 0;
    if (!entry.folder && entry.size > 0) {
        ntfs_attr *na = ntfs_attr_open(ni, AT_DATA, AT_UNNAMED, 0);
        if (!na)
            rc = failure();
        for (uint64_t done = 0; rc == 0 && done < entry.size;) {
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
        return rc;
    }
    // The library closes both inodes, whatever it answers.
    const std::string dosName = utf8Of(entry.dosName);
    errno = 0;
    if (ntfs_set_ntfs_dos_name(ni, dir, dosName.c_str(), dosName.size(), 0) != 0)
        return failure();
    return 0;
}

int NtfsWriter::setTimes(uint64_t ref, const Times &times)
{
    errno = 0;
    ntfs_inode *ni = ntfs_inode_open(m_volume, MK_MREF(ref, 0));
    if (!ni)
        return failure();
    const uint64_t values[3] = {times.created, times.modified, times.accessed};
    int rc = ntfs_inode_set_times(ni, reinterpret_cast<const char *>(values), sizeof values, 0) != 0 ? failure() : 0;
    if (ntfs_inode_close(ni) != 0 && rc == 0)
        rc = failure();
    return rc;
}

} // namespace volumes
} // namespace velnar
