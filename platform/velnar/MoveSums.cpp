#include "MoveSums.h"

#include "BootSector.h"
#include "Journal.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace velnar {

namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kLeastChunk = 64 * 1024;

bool bootLike(const uint8_t *sector)
{
    return sector[510] == 0x55 && sector[511] == 0xAA
        && jobs::BootSector::parse(sector).kind() != jobs::BootSector::Kind::None;
}

uint32_t crcOf(uint32_t crc, const uint8_t *data, uint64_t length)
{
    for (uint64_t at = 0; at < length;) {
        const uInt n = uInt(std::min<uint64_t>(length - at, uint64_t(1) << 30));
        crc = uint32_t(::crc32(crc, data + at, n));
        at += n;
    }
    return crc;
}

// Whether b continues a (the next bytes of the same chunk).
bool continues(const JournalSum &a, const JournalSum &b, uint64_t chunk)
{
    return a.at + a.length == b.at && b.at % chunk != 0;
}

} // namespace

uint64_t MoveSums::chunkFor(uint64_t length)
{
    const uint64_t even = (length + kMostChunks - 1) / kMostChunks;
    return std::max(kLeastChunk, (even + kLeastChunk - 1) / kLeastChunk * kLeastChunk);
}

uint32_t MoveSums::extend(uint32_t crc, const uint8_t *data, uint64_t length, bool masked)
{
    if (!masked)
        return crcOf(crc, data, length);
    uint64_t from = 0;
    for (uint64_t s = 0; s + kSector <= length; s += kSector) {
        if (!bootLike(data + s))
            continue;
        uint8_t copy[kSector];
        std::memcpy(copy, data + s, kSector);
        jobs::BootSector::writeHiddenSectors(copy, 0);
        crc = crcOf(crc, data + from, s - from);
        crc = crcOf(crc, copy, kSector);
        from = s + kSector;
    }
    return crcOf(crc, data + from, length - from);
}

uint32_t MoveSums::zeros(uint32_t crc, uint64_t length)
{
    // A hole's zeros are summed by doubling, not byte by byte: a sparse image's holes run to GiBs.
    static const uint8_t none[64 * 1024] = {};
    uLong c = ::crc32(crc, none, uInt(length % sizeof none));
    uLong block = ::crc32(0L, none, uInt(sizeof none));
    z_off64_t blockLength = z_off64_t(sizeof none);
    for (uint64_t n = length / sizeof none; n; n >>= 1) {
        if (n & 1)
            c = ::crc32_combine64(c, block, blockLength);
        block = ::crc32_combine64(block, block, blockLength);
        blockLength *= 2;
    }
    return uint32_t(c);
}

void MoveSums::add(std::vector<JournalSum> &sums, uint64_t chunk, uint64_t at, const uint8_t *data, uint64_t length,
                   bool masked)
{
    for (uint64_t done = 0; done < length;) {
        const uint64_t x = at + done;
        const uint64_t n = std::min(length - done, chunk - x % chunk);
        JournalSum piece;
        piece.at = x;
        piece.length = n;
        piece.crc = data ? extend(0, data + done, n, masked) : zeros(0, n);
        join(sums, {piece}, chunk);
        done += n;
    }
}

void MoveSums::join(std::vector<JournalSum> &sums, const std::vector<JournalSum> &more, uint64_t chunk)
{
    for (const JournalSum &piece : more) {
        auto it = std::lower_bound(sums.begin(), sums.end(), piece.at,
                                   [](const JournalSum &s, uint64_t at) { return s.at < at; });
        it = sums.insert(it, piece);
        if (it + 1 != sums.end() && continues(*it, *(it + 1), chunk)) {
            it->crc = uint32_t(::crc32_combine64(it->crc, (it + 1)->crc, z_off64_t((it + 1)->length)));
            it->length += (it + 1)->length;
            sums.erase(it + 1);
        }
        if (it != sums.begin() && continues(*(it - 1), *it, chunk)) {
            (it - 1)->crc = uint32_t(::crc32_combine64((it - 1)->crc, it->crc, z_off64_t(it->length)));
            (it - 1)->length += it->length;
            sums.erase(it);
        }
    }
}

bool MoveSums::covers(const std::vector<JournalSum> &sums, uint64_t from, uint64_t to)
{
    uint64_t reached = from;
    for (const JournalSum &s : sums) {
        if (s.at + s.length <= reached)
            continue;
        if (s.at > reached)
            break;
        reached = s.at + s.length;
        if (reached >= to)
            break;
    }
    return reached >= to;
}

bool MoveSums::sound(const std::vector<JournalSum> &sums, uint64_t length)
{
    uint64_t end = 0;
    for (const JournalSum &s : sums) {
        if (s.length == 0 || s.at < end || s.at > length || s.length > length - s.at)
            return false;
        end = s.at + s.length;
    }
    return true;
}

} // namespace velnar
