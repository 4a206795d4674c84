// Checksums of the bytes a move carries, chunk by chunk, wherever those bytes lie now: taken as
// the move reads them (no pass of its own), kept in its journal record, and checked by the next
// start before a repair writes any of them back.
#ifndef VELNAR_MOVESUMS_H
#define VELNAR_MOVESUMS_H

#include <cstdint>
#include <vector>

namespace velnar {

struct JournalSum;

class MoveSums {
public:
    // The chunk a move of length bytes is summed in: the record keeps at most about kMostChunks
    // sums however long the move.
    static uint64_t chunkFor(uint64_t length);
    static constexpr uint64_t kMostChunks = 2048;

    // Adds the sums of [at, at+length) of the move's bytes (at from the start of what it
    // moves) to sums, sorted and cut at chunk boundaries; a piece next to one of the same chunk
    // joins it. data null: zeros (a hole, never read). With masked, the field of a FAT or NTFS
    // boot sector that tells where its partition starts counts as zeros: the move writes it.
    static void add(std::vector<JournalSum> &sums, uint64_t chunk, uint64_t at, const uint8_t *data, uint64_t length,
                    bool masked);
    // Joins more (from one step) into sums.
    static void join(std::vector<JournalSum> &sums, const std::vector<JournalSum> &more, uint64_t chunk);
    // Whether the sums, sorted and apart, cover [from, to).
    static bool covers(const std::vector<JournalSum> &sums, uint64_t from, uint64_t to);
    // Whether the sums are sorted, apart and inside [0, length).
    static bool sound(const std::vector<JournalSum> &sums, uint64_t length);

    // A running checksum of bytes, masked as add() does.
    static uint32_t extend(uint32_t crc, const uint8_t *data, uint64_t length, bool masked);
    static uint32_t zeros(uint32_t crc, uint64_t length);
    // Whether two sectors hold the same bytes, with masked the place field of a boot sector
    // counted as zeros in each.
    static bool sameSector(const uint8_t *a, const uint8_t *b, bool masked);
};

} // namespace velnar

#endif // VELNAR_MOVESUMS_H
