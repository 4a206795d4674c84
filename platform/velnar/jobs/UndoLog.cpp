/*
 * Creates undo logs, puts their old bytes back into an image, and judges whether an image still
 * fits its log. create makes the header durable and keeps the descriptor open; replay and mismatch
 * both walk a log through UndoReader, where start must accept the header before next hands out
 * records. replay does not judge the image's present contents, which is the part of mismatch: that
 * one only reads, and its empty result means the blocks are in known states.
 */
#include "UndoLog.h"

#include "DiskImage.h"
#include "EngineInterface.h"
#include "RegularFile.h"
#include "UndoFormat.h"
#include "UndoReader.h"
#include "volumes/ByteRange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

namespace velnar {
namespace jobs {

namespace {

// Writes back the old bytes of [at, at+n) of the range where the image holds others; zeros
// when old is null.
int restore(DiskImage &image, uint64_t at, const uint8_t *old, uint64_t n, uint64_t &restored)
{
    // The whole piece is read first, so a read error returns before this call has written
    // anything.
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
        // Neighbouring granules that differ are joined into one write. With n = 10240 and a
        // difference in the second and third granules, g is 4096 and end grows to 12288, which is
        // cut to 10240: one write of 6144 bytes.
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
        // Counted after each successful write, so on an error the total still tells what was put
        // back before it.
        restored += end - g;
        g = end;
    }
    return VE_OK;
}

} // namespace

UndoLog::~UndoLog()
{
    close();
}

// Resetting the descriptor makes a second call harmless, such as the destructor's after an
// explicit close.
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

// Two 32-bit draws form the number. Zero is drawn again because create takes 0 as a request for a
// new id and mismatch refuses it.
uint64_t UndoLog::newId()
{
    std::random_device random;
    uint64_t id = 0;
    while (id == 0)
        id = uint64_t(random()) << 32 | random();
    return id;
}

int UndoLog::create(const std::string &path, uint64_t at, uint64_t length, uint64_t id)
{
    close();
    const int fd = RegularFile::create(path);
    if (fd < 0)
        return errno == EEXIST ? VE_EEXIST : writeError(errno);
    // Zeroed as a whole, so the reserved bytes have a fixed value under the checksum, which covers
    // the first 60 of the 64 bytes.
    undo::Header header {};
    std::memcpy(header.magic, undo::kMagic, sizeof header.magic);
    header.version = undo::kVersion;
    header.granule = uint32_t(undo::kGranule);
    header.at = at;
    header.length = length;
    header.id = id ? id : newId();
    header.crc = undo::crc32(&header, offsetof(undo::Header, crc));
    int err = volumes::ByteRange::writeAt(fd, 0, &header, sizeof header);
    if (err == 0 && ::fdatasync(fd) != 0)
        err = errno;
    // The journal's record that needs the log comes after this: a power cut must not take the
    // log away from under it.
    if (err == 0)
        err = RegularFile::syncFolder(path);
    // A log that could not be made durable is removed, so its name is not left taken by a file no
    // record may rely on.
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
        return VE_EINVAL;
    const int rc = replay(image, fd, at, length, restored);
    ::close(fd);
    return rc;
}

int UndoLog::replay(DiskImage &image, int fd, uint64_t at, uint64_t length, uint64_t *restored)
{
    // Counted locally because the caller may pass no restored; the total is handed over after a
    // failure as well.
    uint64_t put = 0;
    if (restored)
        *restored = 0;
    UndoReader log(fd, at, length, image.size());
    if (log.start() != UndoReader::Start::Whole)
        return VE_EINVAL;
    int rc = VE_OK;
    undo::Record head {};
    std::vector<uint8_t> old;
    // Records of new sums are passed over, since they hold checksums and no bytes to put back. The
    // log itself is only read, so a replay that was interrupted can be run again from the start.
    while (rc == VE_OK && log.next(head, old))
        if (!(head.flags & undo::kNewSums))
            rc = restore(image, at + head.at, head.flags & undo::kZeros ? nullptr : old.data(), head.length, put);
    // Flushed only when every block went back; a failed flush becomes the result, so VE_OK is not
    // returned for bytes that may not have reached the disk.
    if (rc == VE_OK)
        rc = image.flush();
    if (restored)
        *restored = put;
    return rc;
}

std::string UndoLog::mismatch(DiskImage &image, int fd, uint64_t at, uint64_t length, uint64_t id,
                              const std::string &name)
{
    UndoReader log(fd, at, length, image.size());
    switch (log.start()) {
    case UndoReader::Start::NotWhole:
        return name + " is cut short: its header is not whole";
    case UndoReader::Start::Foreign:
        return name + " was not made for the range it resized";
    case UndoReader::Start::Whole:
        break;
    }
    // An id of 0 matches no log, not even one whose header holds 0.
    if (id == 0 || log.header().id != id)
        return name + " is not the one it names";
    // A granule that holds its old bytes is judged at once. The sums of what the resizer wrote
    // over it come later in the log, so one that holds something else is judged at the end.
    std::unordered_map<uint64_t, std::vector<uint32_t>> written;
    std::vector<std::pair<uint64_t, uint32_t>> changed; // granule, the checksum of what it holds
    undo::Record head {};
    std::vector<uint8_t> payload, now;
    while (log.next(head, payload)) {
        const uint64_t first = head.at / undo::kGranule;
        // The sums are gathered per granule: a record at 8192 with length 8192 adds its first sum
        // to granule 2 and its second to granule 3. A granule written several times collects
        // several sums.
        if (head.flags & undo::kNewSums) {
            for (uint64_t k = 0; k < undo::granules(head.length); ++k) {
                uint32_t crc = 0;
                std::memcpy(&crc, payload.data() + 4 * k, 4);
                written[first + k].push_back(crc);
            }
            continue;
        }
        now.resize(size_t(head.length));
        if (image.read(at + head.at, now.data(), head.length) != VE_OK)
            return "the volume it resized cannot be read at sector " + std::to_string((at + head.at) / 512);
        // A record of zeros has an empty payload, so its block is compared with zero and payload
        // is not touched.
        const bool zeros = head.flags & undo::kZeros;
        for (uint64_t from = 0; from < head.length; from += undo::kGranule) {
            const uint64_t n = std::min(undo::kGranule, head.length - from);
            const uint8_t *bytes = now.data() + from;
            const bool same = zeros ? std::all_of(bytes, bytes + n, [](uint8_t b) { return b == 0; })
                                    : std::memcmp(bytes, payload.data() + from, size_t(n)) == 0;
            if (!same)
                changed.push_back({first + from / undo::kGranule, undo::crc32(bytes, size_t(n))});
        }
    }
    // Any one of the gathered sums is enough, because a kill may have left the granule as any of
    // those writes made it. A granule without sums must hold its old bytes. For the message,
    // granule 3 of a range at 1048576 gives sector (1048576 + 12288) / 512 = 2072.
    for (const auto &c : changed) {
        const auto states = written.find(c.first);
        if (states == written.end() || std::find(states->second.begin(), states->second.end(), c.second) == states->second.end())
            return "the volume it resized does not hold what it held nor what the resizer wrote, at sector "
                + std::to_string((at + c.first * undo::kGranule) / 512);
    }
    return std::string();
}

} // namespace jobs
} // namespace velnar
