// The sums a journal record keeps of a range, taken from reads other work made of it in any
// order and then from one read of the rest, must be those of the range read straight through:
// a repair checks every chunk of the image against them. The rest is read once, without its
// holes and without what was seen.
#include "CountingImage.h"
#include "EngineInterface.h"
#include "MoveSums.h"
#include "RangeSums.h"
#include "ScratchImage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace velnar;

namespace {

constexpr uint64_t KiB = 1024;
constexpr uint64_t MiB = 1024 * KiB;
// Not on a 4 KiB block or a chunk: the range's first and last blocks are shared with its
// neighbours, and its last chunk is short.
constexpr uint64_t kOffset = 512 * KiB + 3 * KiB;
constexpr uint64_t kLength = 2 * MiB + 1536;

struct Read {
    uint64_t at, count;
};

struct SumsCase {
    const char *name;
    std::vector<Read> reads;
};

class RangeSumsOf : public ::testing::TestWithParam<SumsCase> {};

TEST_P(RangeSumsOf, ReadsInAnyOrderGiveTheSumsOfOneStraightRead)
{
    // Data at the range's start, in its middle and at its end; holes between, and beside it
    // bytes that must not count.
    ScratchImage scratch(4 * MiB);
    std::mt19937_64 random(7);
    auto put = [&](uint64_t at, uint64_t count) {
        std::vector<uint8_t> bytes(count);
        for (uint8_t &b : bytes)
            b = uint8_t(random());
        ASSERT_EQ(scratch.image().write(at, bytes.data(), count), VE_OK);
    };
    put(0, kOffset + 300 * KiB);
    put(kOffset + MiB + 5, 100 * KiB);
    put(kOffset + kLength - KiB, 65 * KiB);
    CountingImage image;
    ASSERT_EQ(image.open(scratch.path(), false), VE_OK);
    std::vector<uint8_t> straight(kLength);
    ASSERT_EQ(image.read(kOffset, straight.data(), kLength), VE_OK);
    std::vector<JournalSum> expected;
    MoveSums::add(expected, MoveSums::chunkFor(kLength), 0, straight.data(), kLength, false);

    jobs::RangeSums sums(kLength);
    std::vector<uint8_t> seen(kLength);
    for (const Read &r : GetParam().reads) {
        // A read past the range's end brings bytes that are not the range's.
        std::vector<uint8_t> bytes(r.count, 0xEE);
        for (uint64_t i = 0; i < r.count && r.at + i < kLength; ++i) {
            bytes[i] = straight[r.at + i];
            seen[r.at + i] = 1;
        }
        sums.seen(r.at, bytes.data(), r.count);
    }
    image.bytesRead = 0;
    std::vector<JournalSum> got;
    ASSERT_EQ(sums.complete(image, kOffset, got), VE_OK);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("chunk " + std::to_string(i));
        EXPECT_EQ(got[i].at, expected[i].at);
        EXPECT_EQ(got[i].length, expected[i].length);
        EXPECT_EQ(got[i].crc, expected[i].crc);
    }

    // What no read saw and is data, and nothing else, is read to complete them.
    uint64_t unseenData = 0;
    for (const Extent &e : image.dataExtents(kOffset, kLength))
        for (uint64_t at = e.offset - kOffset; at < e.offset - kOffset + e.length; ++at)
            unseenData += seen[at] ? 0 : 1;
    EXPECT_EQ(image.bytesRead, unseenData);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, RangeSumsOf,
    ::testing::Values(
        SumsCase{"nothing_seen", {}},
        SumsCase{"pieces_out_of_order_overlapping_across_chunks",
                 {{70000, 200000}, {0, 4096}, {65536 - 100, 300}, {60000, 20000}, {MiB - 5, 10}, {MiB + 200, 3},
                  {MiB + 100, 2000}, {kLength - 700, 5000}}},
        SumsCase{"every_byte_backwards_in_small_pieces", [] {
                     std::vector<Read> reads;
                     for (uint64_t end = kLength + 300; end > 0;) {
                         const uint64_t at = end > 4999 ? end - 4999 : 0;
                         reads.push_back({at, end - at});
                         end = at;
                     }
                     return reads;
                 }()}),
    [](const ::testing::TestParamInfo<SumsCase> &info) { return std::string(info.param.name); });

} // namespace
