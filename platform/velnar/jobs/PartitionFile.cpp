/*
 * Moves one partition's bytes between an image and a file of their own. copyFrom adds up the
 * range's data, checks the room, has create make the file and then fills it; copyTo carries the
 * bytes back. Both work on m_path, which names the file this object must remove, while m_fixed
 * only chooses where create puts it. setLength and copyTo therefore need a successful create
 * first.
 */
#include "PartitionFile.h"

#include "EngineInterface.h"
#include "Journal.h"
#include "RegularFile.h"
#include "TempFolder.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace velnar {
namespace jobs {

PartitionFile::~PartitionFile()
{
    if (!m_path.empty() && !Journal::needs(m_path))
        ::unlink(m_path.c_str());
}

int PartitionFile::create(uint64_t length)
{
    // A second call drops the earlier file first, which also frees a fixed name for the exclusive
    // create below.
    if (!m_path.empty()) {
        if (!Journal::needs(m_path))
            ::unlink(m_path.c_str());
        m_path.clear();
    }
    int fd = -1;
    if (m_fixed.empty()) {
        // The temporary folder is this process's own; the next start clears it after a kill.
        std::string pattern = folder() + "/velnar-part-XXXXXX";
        // mkstemp writes the chosen name over the X's, so it needs a writable, terminated buffer.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd = ::mkstemp(name.data());
        if (fd < 0)
            return VE_OPEN_DISK;
        m_path = name.data();
    } else {
        // Beside an image no record needs it yet: a start after a kill clears it.
        fd = RegularFile::create(m_fixed);
        if (fd < 0)
            return errno == EEXIST ? VE_EEXIST : VE_OPEN_DISK;
        m_path = m_fixed;
    }
    // m_path is already set, so a file that can't be sized is still removed by the destructor.
    const bool sized = ::ftruncate(fd, off_t(length)) == 0;
    ::close(fd);
    return sized ? VE_OK : VE_ENOSPC;
}

int PartitionFile::copyFrom(DiskImage &image, uint64_t offset, uint64_t length, const Progress &progress)
{
    // Holes stay holes: the copy needs room for the range's data only, checked before any of it
    // is written.
    uint64_t data = 0;
    // A 10 GiB range with 300 MiB of data needs 300 MiB free.
    for (const Extent &e : image.dataExtents(offset, length))
        data += e.length;
    if (data > freeBytes())
        return VE_ENOSPC;
    int rc = create(length);
    if (rc != VE_OK)
        return rc;
    DiskImage file;
    rc = file.open(m_path, true);
    if (rc != VE_OK)
        return rc;
    return copyBlocks(image, offset, file, 0, length, progress);
}

std::string PartitionFile::folder() const
{
    if (m_fixed.empty())
        return TempFolder::path();
    // "/img/a.part" gives "/img", "/a" gives "/" and "a" gives ".".
    const size_t slash = m_fixed.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : m_fixed.substr(0, slash);
}

uint64_t PartitionFile::freeBytes() const
{
    // On failure the answer is 0, so copyFrom refuses a range with any data.
    struct statvfs st {};
    if (::statvfs(folder().c_str(), &st) != 0)
        return 0;
    return uint64_t(st.f_bavail) * st.f_frsize;
}

int PartitionFile::setLength(uint64_t length)
{
    return ::truncate(m_path.c_str(), off_t(length)) == 0 ? VE_OK : VE_ENOSPC;
}

int PartitionFile::copyTo(DiskImage &image, uint64_t offset, uint64_t length, bool onlyChanged)
{
    DiskImage file;
    int rc = file.open(m_path, false);
    if (rc != VE_OK)
        return rc;
    if (file.size() < length)
        return VE_EINVAL;
    if (!onlyChanged)
        return copyBlocks(file, 0, image, offset, length, Progress());

    // A failure midway leaves the earlier chunks written.
    std::vector<uint8_t> mine(kCopyChunk), theirs(kCopyChunk);
    for (uint64_t pos = 0; pos < length;) {
        const uint64_t n = std::min<uint64_t>(kCopyChunk, length - pos);
        rc = file.read(pos, mine.data(), n);
        if (rc == VE_OK)
            rc = image.read(offset + pos, theirs.data(), n);
        if (rc == VE_OK && std::memcmp(mine.data(), theirs.data(), size_t(n)) != 0)
            rc = image.write(offset + pos, mine.data(), n);
        if (rc != VE_OK)
            return rc;
        pos += n;
    }
    return image.flush();
}

} // namespace jobs
} // namespace velnar
