// The sums of every byte of a range (MoveSums, in chunks of MoveSums::chunkFor(length)), taken
// from the reads that other work makes of it, in whatever order and size it makes them, and at
// the end from one read of what that work left out. A journal record that must prove every byte
// of a range then costs its work no pass of its own over the bytes it read anyway.
//
// Whoever feeds it must know that nothing writes the range between those reads and the use of
// the sums: a part read twice keeps the sums of its first read.
#ifndef VELNAR_RANGESUMS_H
#define VELNAR_RANGESUMS_H

#include "Journal.h"

#include <cstdint>
#include <map>
#include <vector>

namespace velnar {

class DiskImage;

namespace jobs {

class RangeSums {
public:
    explicit RangeSums(uint64_t length);

    // [at, at+count) of the range as a read found it; what lies past the range's end is not
    // counted.
    void seen(uint64_t at, const void *data, uint64_t count);
    // Reads what no read saw from [offset, offset+length) of image (holes, which read as zeros,
    // are summed without reading them) and gives the sums of the whole range, one a chunk: 0,
    // or the read's code (sums then empty).
    int complete(DiskImage &image, uint64_t offset, std::vector<JournalSum> &sums);

private:
    // Sums [at, at+count), which no read saw before (data null: zeros).
    void take(uint64_t at, const uint8_t *data, uint64_t count);
    void add(const JournalSum &piece);

    uint64_t m_length;
    uint64_t m_chunk;
    // The sums taken, by where they start. A piece that meets one of the same chunk joins it at
    // once: reads that follow each other leave one entry a chunk.
    std::map<uint64_t, JournalSum> m_pieces;
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_RANGESUMS_H
