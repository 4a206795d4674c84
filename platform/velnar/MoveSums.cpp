/*
 * Computes CRC-32C sums over the bytes a move carries and keeps them as lists of runs sorted by
 * position. Data enters through add, which cuts it at chunk boundaries, sums each piece and hands
 * it to join; join merges neighbours by arithmetic on their sums alone, so pieces may arrive in
 * any order. With masked set, boot sectors are summed and compared as if their hidden-sectors
 * field were zero, so a sum outlives a change to that field. MoveProof recomputes the sums with
 * extend and relies on sound before it walks a list.
 */
#include "MoveSums.h"

#include "BootSector.h"
#include "Journal.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velnar {

namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kLeastChunk = 64 * 1024;

// CRC-32C: the processor computes it several times faster than zlib's CRC-32, and a move sums
// every byte it carries while it carries them.
constexpr uint32_t kPoly = 0x82F63B78u; // reflected

struct Table {
    uint32_t bytes[256];
    Table()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? (c >> 1) ^ kPoly : c >> 1;
            bytes[i] = c;
        }
    }
};

// The complement on entry and exit lets one call's result be passed as crc to the next; a fresh
// sum starts from 0. hardCrc keeps the same convention, so the two are interchangeable.
uint32_t softCrc(uint32_t crc, const uint8_t *data, uint64_t length)
{
    static const Table table;
    crc = ~crc;
    for (uint64_t i = 0; i < length; ++i)
        crc = (crc >> 8) ^ table.bytes[(crc ^ data[i]) & 0xFF];
    return ~crc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t hardCrc(uint32_t crc, const uint8_t *data, uint64_t length)
{
    uint64_t c = ~crc;
    // Single bytes until data is 8-byte aligned: an address ending in 5 takes three.
    for (; length && (reinterpret_cast<uintptr_t>(data) & 7); --length)
        c = __builtin_ia32_crc32qi(uint32_t(c), *data++);
    for (; length >= 8; length -= 8, data += 8) {
        uint64_t word;
        std::memcpy(&word, data, 8);
        c = __builtin_ia32_crc32di(c, word);
    }
    for (; length; --length)
        c = __builtin_ia32_crc32qi(uint32_t(c), *data++);
    return ~uint32_t(c);
}

// hardCrc would die on an illegal instruction where the processor lacks SSE4.2, so every call goes
// through this test.
const bool kHard = __builtin_cpu_supports("sse4.2");
#endif

uint32_t crcOf(uint32_t crc, const uint8_t *data, uint64_t length)
{
#if defined(__x86_64__)
    if (kHard)
        return hardCrc(crc, data, length);
#endif
    return softCrc(crc, data, length);
}

// The CRC of a then b from theirs (b of length bytes): zlib's way, over GF(2) matrices.
uint32_t times(const uint32_t *matrix, uint32_t vector)
{
    uint32_t sum = 0;
    for (; vector; vector >>= 1, ++matrix)
        if (vector & 1)
            sum ^= *matrix;
    return sum;
}

void square(uint32_t *out, const uint32_t *matrix)
{
    // Column n of the square is the operator applied to its own column n, that is, the operator
    // applied twice.
    for (int n = 0; n < 32; ++n)
        out[n] = times(matrix, matrix[n]);
}

// The operators that append 2^k zero bytes to a CRC, k = 0..63.
struct ZeroOperators {
    std::array<std::array<uint32_t, 32>, 64> ops;
    ZeroOperators()
    {
        uint32_t bit[32], two[32], four[32];
        bit[0] = kPoly; // one zero bit
        for (int n = 1; n < 32; ++n)
            bit[n] = uint32_t(1) << (n - 1);
        // Squaring doubles the zeros appended: one bit, two, four, then eight, which is the one
        // byte of ops[0].
        square(two, bit);
        square(four, two);
        square(ops[0].data(), four);
        for (size_t k = 1; k < ops.size(); ++k)
            square(ops[k].data(), ops[k - 1].data());
    }
};

uint32_t combine(uint32_t a, uint32_t b, uint64_t length)
{
    static const ZeroOperators zero;
    // Each set bit of length picks one operator: for 5 bytes, ops[0] and ops[2] append 1 + 4 zeros
    // to a.
    for (size_t k = 0; length; ++k, length >>= 1)
        if (length & 1)
            a = times(zero.ops[k].data(), a);
    return a ^ b;
}

bool bootLike(const uint8_t *sector)
{
    return sector[510] == 0x55 && sector[511] == 0xAA
        && jobs::BootSector::parse(sector).kind() != jobs::BootSector::Kind::None;
}

// Whether b continues a (the next bytes of the same chunk).
bool continues(const JournalSum &a, const JournalSum &b, uint64_t chunk)
{
    // A run that starts on a chunk boundary is never merged backwards, which keeps each sum inside
    // one chunk.
    return a.at + a.length == b.at && b.at % chunk != 0;
}

} // namespace

uint64_t MoveSums::chunkFor(uint64_t length)
{
    // Both divisions round up: an even share of 70000 bytes becomes a chunk of 131072. A length of
    // 0 still gives kLeastChunk, so add never divides by zero.
    const uint64_t even = (length + kMostChunks - 1) / kMostChunks;
    return std::max(kLeastChunk, (even + kLeastChunk - 1) / kLeastChunk * kLeastChunk);
}

uint32_t MoveSums::extend(uint32_t crc, const uint8_t *data, uint64_t length, bool masked)
{
    if (!masked)
        return crcOf(crc, data, length);
    // from is the first byte not summed yet. Sectors are counted from data, so with masked set
    // data must start on a sector boundary; a tail shorter than a sector is summed as it stands.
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

bool MoveSums::sameSector(const uint8_t *a, const uint8_t *b, bool masked)
{
    if (std::memcmp(a, b, kSector) == 0)
        return true;
    if (!masked)
        return false;
    uint8_t x[kSector], y[kSector];
    std::memcpy(x, a, kSector);
    std::memcpy(y, b, kSector);
    // Each copy is judged by its own content, as in extend, so two sectors that pass here also sum
    // alike.
    for (uint8_t *s : {x, y})
        if (bootLike(s))
            jobs::BootSector::writeHiddenSectors(s, 0);
    return std::memcmp(x, y, kSector) == 0;
}

uint32_t MoveSums::zeros(uint32_t crc, uint64_t length)
{
    // A hole's zeros are summed by doubling, not byte by byte: a sparse image's holes run to GiBs.
    static const uint8_t none[64 * 1024] = {};
    // The odd remainder can go first because all the bytes are equal. For 200 KiB that is 8 KiB,
    // then blocks of 64 and 128 KiB.
    uint32_t c = crcOf(crc, none, length % sizeof none);
    uint32_t block = crcOf(0, none, sizeof none);
    uint64_t blockLength = sizeof none;
    for (uint64_t n = length / sizeof none; n; n >>= 1) {
        if (n & 1)
            c = combine(c, block, blockLength);
        block = combine(block, block, blockLength);
        blockLength *= 2;
    }
    return c;
}

void MoveSums::add(std::vector<JournalSum> &sums, uint64_t chunk, uint64_t at, const uint8_t *data, uint64_t length,
                   bool masked)
{
    for (uint64_t done = 0; done < length;) {
        const uint64_t x = at + done;
        // Stops at the next boundary: 10000 bytes at 60000 with a chunk of 65536 become 5536 and
        // 4464.
        const uint64_t n = std::min(length - done, chunk - x % chunk);
        JournalSum piece;
        piece.at = x;
        piece.length = n;
        // Null data stands for a run of zeros. It needs no masking, since a zero sector has no
        // boot signature.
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
        // The following run is merged first, so that a piece filling a gap then joins the
        // preceding run as one. Overlapping pieces are not merged, and sound refuses a list that
        // holds them.
        if (it + 1 != sums.end() && continues(*it, *(it + 1), chunk)) {
            it->crc = combine(it->crc, (it + 1)->crc, (it + 1)->length);
            it->length += (it + 1)->length;
            sums.erase(it + 1);
        }
        if (it != sums.begin() && continues(*(it - 1), *it, chunk)) {
            (it - 1)->crc = combine((it - 1)->crc, it->crc, it->length);
            (it - 1)->length += it->length;
            sums.erase(it);
        }
    }
}

bool MoveSums::covers(const std::vector<JournalSum> &sums, uint64_t from, uint64_t to)
{
    // Needs the list in order: reached advances over touching runs and stops at the first gap. An
    // empty range counts as covered.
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
        // Comparing with length - s.at avoids a sum that could overflow, and the test before it
        // keeps the subtraction from wrapping. covers adds at and length unchecked, so this has to
        // pass first.
        if (s.length == 0 || s.at < end || s.at > length || s.length > length - s.at)
            return false;
        end = s.at + s.length;
    }
    return true;
}

} // namespace velnar
