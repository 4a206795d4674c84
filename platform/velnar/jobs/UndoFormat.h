// The layout of an undo log: the old bytes of every block a file-system tool overwrote in a
// byte range of an image, saved before the block was first written (by the range library the
// tool runs under, rangeshim/) and put back by UndoLog::replay after a failure or a kill.
//
// A 64-byte header binds the log to its range and to the journal record that names it (id);
// records follow, each a 32-byte head and, unless the block held only zeros, its old bytes. A
// record counts only when its head and bytes match their checksums: one cut short by a kill is
// the end of the log, and the write it was made for never started.
//
// Before each write to blocks whose old bytes it holds, the log also gets the checksums of
// those blocks as the write leaves them (kNewSums), durable before the write begins: a repair
// then knows every state a logged block may be in, and acts only on an image whose logged
// blocks each hold their old bytes or one of those states. Little-endian, as on every machine
// this runs on.
#ifndef VELNAR_UNDOFORMAT_H
#define VELNAR_UNDOFORMAT_H

#include <cstddef>
#include <cstdint>

namespace velnar {
namespace undo {

constexpr char kMagic[8] = {'V', 'E', 'L', 'N', 'U', 'N', 'D', 'O'};
constexpr uint32_t kVersion = 2;
constexpr uint32_t kRecordMagic = 0x52444e55; // "UNDR"
// Blocks are saved in units of this many bytes, counted from the range's start.
constexpr uint64_t kGranule = 4096;
// Flag of a record whose block held only zeros: no bytes follow its head.
constexpr uint32_t kZeros = 1;
// Flag of a record of checksums: for each granule of [at, at+length), the CRC-32 of its bytes
// as the write about to be made leaves them (4 bytes each, dataCrc over them all). A record
// without this flag holds old bytes.
constexpr uint32_t kNewSums = 2;

struct Header {
    char magic[8];
    uint32_t version;
    uint32_t granule;
    uint64_t at;     // the range on the image, in bytes
    uint64_t length;
    uint64_t id;     // chosen at random when the log is made; never 0
    uint8_t reserved[20];
    uint32_t crc;    // of the bytes before it
};
static_assert(sizeof(Header) == 64, "undo header layout");

struct Record {
    uint32_t magic;
    uint32_t flags;
    uint64_t at;     // from the range's start
    uint64_t length;
    uint32_t dataCrc;
    uint32_t crc;    // of the bytes before it
};
static_assert(sizeof(Record) == 32, "undo record layout");

// The granules [at, at+length) of the range covers, counted from its first.
inline uint64_t granules(uint64_t length)
{
    return (length + kGranule - 1) / kGranule;
}

// The bytes that follow a record's head.
inline uint64_t payloadBytes(const Record &r)
{
    return r.flags & kZeros ? 0 : r.flags & kNewSums ? granules(r.length) * 4 : r.length;
}

// CRC-32 (IEEE, as zlib's), continued from a previous value; eight bytes a step (the range
// library sums every block a tool writes over, before the write).
inline uint32_t crc32(const void *data, size_t length, uint32_t previous = 0)
{
    struct Table {
        uint32_t entries[8][256];
        Table()
        {
            for (uint32_t i = 0; i < 256; ++i) {
                uint32_t c = i;
                for (int k = 0; k < 8; ++k)
                    c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                entries[0][i] = c;
            }
            for (int t = 1; t < 8; ++t)
                for (uint32_t i = 0; i < 256; ++i)
                    entries[t][i] = entries[t - 1][i] >> 8 ^ entries[0][entries[t - 1][i] & 0xFF];
        }
    };
    static const Table t;
    const auto &e = t.entries;
    const auto *p = static_cast<const uint8_t *>(data);
    uint32_t c = previous ^ 0xFFFFFFFFu;
    for (; length >= 8; length -= 8, p += 8) {
        const uint32_t lo = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        c = e[7][lo & 0xFF] ^ e[6][lo >> 8 & 0xFF] ^ e[5][lo >> 16 & 0xFF] ^ e[4][lo >> 24] ^ e[3][p[4]] ^ e[2][p[5]]
            ^ e[1][p[6]] ^ e[0][p[7]];
    }
    for (; length > 0; --length, ++p)
        c = e[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace undo
} // namespace velnar

#endif // VELNAR_UNDOFORMAT_H
