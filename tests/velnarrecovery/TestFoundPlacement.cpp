// A lost volume whose own class the disk no longer tells (no EBR left for it), where no primary
// slot is free: it comes back as a logical in the container grown to reach it, before or after
// it; only where no container can reach it without a primary in the way is it refused with -76,
// and then nothing on the disk changes.
#include "CommitCheck.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"

#include <gtest/gtest.h>

using velnar::Engine;

namespace {

constexpr uint64_t kLength = 40960;

struct PlacementCase {
    const char *name;
    const char *table; // sfdisk script
    uint64_t lostAt;   // where the lost FAT16 lies
    int answer;
    const char *expected; // "number:start+size" of every entry afterwards, in table order
};

void PrintTo(const PlacementCase &c, std::ostream *os)
{
    *os << c.name;
}

class FoundPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(FoundPlacement, LostVolumeTakesTheClassThatFitsAndOnlyAFullTableRefusesIt)
{
    const PlacementCase &c = GetParam();
    ImageBuilder img(524288);
    img.sfdisk(c.table);
    img.makeFileSystem("fat16", c.lostAt, kLength, "LOST");
    const std::string before = img.digest();

    Engine engine({img.path()});
    RecordingSink sink;
    ASSERT_EQ(engine.OpAutoSearch(0, &sink), VE_OK);
    ASSERT_EQ(sink.finds.size(), 1u);
    ASSERT_EQ(sink.finds[0].StartingOffset, c.lostAt);
    EXPECT_EQ(recoverChecked(engine, sink.finds.data(), 1), c.answer);
    if (c.answer != VE_OK)
        EXPECT_EQ(img.digest(), before);
    std::string entries;
    for (const DumpedPartition &p : img.dump())
        entries += std::to_string(p.number) + ":" + std::to_string(p.start) + "+" + std::to_string(p.size) + " ";
    EXPECT_EQ(entries, c.expected);
}

// Three primaries at 2048, 22048 and 42048, each 20000 long, then what the case adds.
#define THREE_PRIMARIES "1: start=2048, size=20000\n2: start=22048, size=20000\n3: start=42048, size=20000\n"

INSTANTIATE_TEST_SUITE_P(
    Cases, FoundPlacement,
    ::testing::Values(
        PlacementCase{"after_the_container",
                      THREE_PRIMARIES "4: start=100000, size=100000, type=5\n5: start=102048, size=20000\n", 204800, VE_OK,
                      "1:2048+20000 2:22048+20000 3:42048+20000 4:100000+145760 5:102048+20000 6:204800+40960 "},
        PlacementCase{"before_the_container",
                      THREE_PRIMARIES "4: start=300000, size=100000, type=5\n5: start=302048, size=20000\n", 204800, VE_OK,
                      "1:2048+20000 2:22048+20000 3:42048+20000 4:204737+195263 5:204800+40960 6:302048+20000 "},
        PlacementCase{"four_primaries", THREE_PRIMARIES "4: start=62048, size=20000\n", 204800, VE_TOO_MANY_PRIMARY,
                      "1:2048+20000 2:22048+20000 3:42048+20000 4:62048+20000 "},
        PlacementCase{"a_primary_between_it_and_the_container",
                      "1: start=2048, size=20000\n2: start=22048, size=20000\n3: start=100000, size=100000, type=5\n"
                      "4: start=300000, size=20000\n5: start=102048, size=20000\n",
                      401408, VE_TOO_MANY_PRIMARY, "1:2048+20000 2:22048+20000 3:100000+100000 4:300000+20000 5:102048+20000 "}),
    [](const ::testing::TestParamInfo<PlacementCase> &info) { return std::string(info.param.name); });

// Five volumes end to end, no room for an EBR between them: no table holds all five, as four
// primaries do four. Recovered one at a time, the first four come back as primaries (a logical
// among them would leave the next no place) and only the fifth is refused, with nothing changed.
TEST(FoundPlacementOfMany, OnlyTheFindNoLayoutCanHoldIsRefused)
{
    ImageBuilder img(524288);
    img.sfdisk("label: dos\n");
    std::string expected;
    for (uint64_t i = 0; i < 5; ++i) {
        const uint64_t start = 2048 + i * kLength;
        img.makeFileSystem("fat16", start, kLength, "V" + std::to_string(i));
        if (i < 4)
            expected += std::to_string(i + 1) + ":" + std::to_string(start) + "+" + std::to_string(kLength) + " ";
    }

    Engine engine({img.path()});
    for (uint64_t i = 0; i < 5; ++i) {
        RecordingSink sink;
        ASSERT_EQ(engine.OpAutoSearch(0, &sink), VE_OK);
        ASSERT_EQ(sink.finds.size(), 5 - i);
        const std::string before = img.digest();
        EXPECT_EQ(recoverChecked(engine, sink.finds.data(), 1), i < 4 ? VE_OK : VE_TOO_MANY_PRIMARY) << i;
        if (i == 4)
            EXPECT_EQ(img.digest(), before);
    }
    std::string entries;
    for (const DumpedPartition &p : img.dump())
        entries += std::to_string(p.number) + ":" + std::to_string(p.start) + "+" + std::to_string(p.size) + " ";
    EXPECT_EQ(entries, expected);
}

} // namespace
