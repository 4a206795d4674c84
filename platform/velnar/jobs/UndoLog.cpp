#include "UndoLog.h"

#include "DiskImage.h"
#include "EngineInterface.h"
#include "RegularFile.h"
#include "UndoFormat.h"
#include "volumes/ByteRange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace velnar {
namespace jobs {

namespace {

// A record never holds more than the range library appends at a time.
constexpr uint64_t kMostPerRecord = uint64_t(8) << 20;

// Writes back the old bytes of [at, at+n) of the range where the image holds others; zeros
// when old is null.
int restore(DiskImage &image, uint64_t at, const uint8_t *old, uint64_t n, uint64_t &restored)
{
    std::vector<uint8_t> now(size_t(n), 0);
    static const std::vector<uint8_t> zeros(undo::kGranule, 0);
    int rc = image.read(at, now.data(), n);
    if (rc != VE_OK)
        return rc;
    // Only the granules that differ are written: on a full host, writing zeros back over a
    // hole that still reads as zeros would ask for space it does not need.
    for (uint64_t g = 0; g < n;) {
        auto differs = [&](uint64_t from) {
            const uint64_t k = std::min(undo::kGranule, n - from);
            return std::memcmp(now.data() + from, old ? old + from : zeros.data(), size_t(k)) != 0;
        };
        if (!differs(g)) {
            g += undo::kGranule;
            continue;
        }
        uint64_t end = g + undo::kGranule;
        while (end < n && differs(end))
            end += undo::kGranule;
        end = std::min(end, n);
        if (old) {
            rc = image.write(at + g, old + g, end - g);
        } else {
            const std::vector<uint8_t> blank(size_t(end - g), 0);
            rc = image.write(at + g, blank.data(), end - g);
        }
        if (rc != VE_OK)
            return rc;
        restored += end - g;
        g = end;
    }
    return VE_OK;
}

// Makes the log's name in its folder survive a power cut; the journal that names the log was
// written to the same folder before, so this makes the journal's own name durable too. Some
// file systems cannot sync a folder at all (EINVAL): there a name is as durable as it gets.
int syncFolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errno;
    const int err = ::fsync(dir) == 0 ? 0 : errno;
    ::close(dir);
    return err == EINVAL ? 0 : err;
}

} // namespace

UndoLog::~UndoLog()
{
    close();
}

void UndoLog::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::string UndoLog::nameIn(const std::string &folder)
{
    return RegularFile::nameIn(folder, "undo");
}

int UndoLog::create(const std::string &path, uint64_t at, uint64_t length)
{
    close();
    const int fd = RegularFile::create(path);
    if (fd < 0)
        return errno == EEXIST ? VE_EEXIST : writeError(errno);
    undo::Header header {};
    std::memcpy(header.magic, undo::kMagic, sizeof header.magic);
    header.version = undo::kVersion;
    header.granule = uint32_t(undo::kGranule);
    header.at = at;
    header.length = length;
    header.crc = undo::crc32(&header, offsetof(undo::Header, crc));
    int err = volumes::ByteRange::writeAt(fd, 0, &header, sizeof header);
    if (err == 0 && ::fdatasync(fd) != 0)
        err = errno;
    // A log the journal names but a power cut took away would read as "nothing to put back".
    if (err == 0)
        err = syncFolderOf(path);
    if (err != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return writeError(err);
    }
    m_fd = fd;
    return VE_OK;
}

int UndoLog::replay(DiskImage &image, const std::string &path, uint64_t at, uint64_t length, uint64_t *restored)
{
    if (restored)
        *restored = 0;
    const int fd = RegularFile::open(path, O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? VE_OK : VE_EINVAL;
    const int rc = replay(image, fd, at, length, restored);
    ::close(fd);
    return rc;
}

int UndoLog::replay(DiskImage &image, int fd, uint64_t at, uint64_t length, uint64_t *restored)
{
    uint64_t put = 0;
    if (restored)
        *restored = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return VE_EINVAL;
    const uint64_t size = uint64_t(st.st_size);
    undo::Header header {};
    if (size < sizeof header || volumes::ByteRange::readAt(fd, 0, &header, sizeof header) != 0
        || std::memcmp(header.magic, undo::kMagic, sizeof header.magic) != 0
        || header.crc != undo::crc32(&header, offsetof(undo::Header, crc)))
        return VE_OK; // the resizer starts only once the header is whole
    if (header.version != undo::kVersion || header.granule != undo::kGranule || header.at != at || header.length != length
        || at > image.size() || length > image.size() - at)
        return VE_EINVAL;
    int rc = VE_OK;
    std::vector<uint8_t> old;
    for (uint64_t pos = sizeof header; rc == VE_OK && size - pos >= sizeof(undo::Record);) {
        undo::Record head {};
        if (volumes::ByteRange::readAt(fd, pos, &head, sizeof head) != 0 || head.magic != undo::kRecordMagic
            || head.crc != undo::crc32(&head, offsetof(undo::Record, crc)) || (head.flags & ~undo::kZeros) != 0
            || head.length == 0 || head.length > kMostPerRecord || head.at % undo::kGranule != 0 || head.at > length
            || head.length > length - head.at)
            break;
        pos += sizeof head;
        const bool zeros = head.flags & undo::kZeros;
        if (!zeros) {
            if (size - pos < head.length)
                break;
            old.resize(size_t(head.length));
            if (volumes::ByteRange::readAt(fd, pos, old.data(), head.length) != 0
                || undo::crc32(old.data(), size_t(head.length)) != head.dataCrc)
                break;
            pos += head.length;
        }
        rc = restore(image, at + head.at, zeros ? nullptr : old.data(), head.length, put);
    }
    if (rc == VE_OK)
        rc = image.flush();
    if (restored)
        *restored = put;
    return rc;
}

} // namespace jobs
} // namespace velnar
