// A move by less than a copy chunk goes in steps as long as the journal's backup area, each
// keeping in the journal the bytes of its own it overwrites. A volume longer than a step is
// moved in several: killed at points spread over both, the next start leaves the volume whole
// where one of the two entries says.
#include "Engine.h"
#include "Journal.h"
#include "SafetyDisk.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace velnar;

namespace {

struct LongMove {
    const char *name;
    uint64_t fromMiB, toMiB;
};

void PrintTo(const LongMove &c, std::ostream *os)
{
    *os << c.name;
}

// Longer than a step, so one step ends inside the volume and the next begins there.
constexpr uint64_t kLengthMiB = (Journal::kBackupBytes >> 20) + 24;

int commit(const SafetyDisk &disk, const LongMove &c, const Engine::ImageFactory &makeImage)
{
    Engine engine({disk.path()}, makeImage);
    const uint64_t start = c.toMiB * kMiB;
    const int rc = engine.OpAddMove(0, 1, start, start + kLengthMiB * kMiB);
    return rc != VE_OK ? rc : engine.OpCommit();
}

class KilledLongMove : public ::testing::TestWithParam<LongMove> {};

TEST_P(KilledLongMove, NextStartLeavesTheVolumeWhole)
{
    const LongMove &c = GetParam();
    SafetyDisk disk(Fs::Ext4, c.fromMiB, kLengthMiB, kLengthMiB + 8);
    uint64_t writes = 0;
    ASSERT_EQ(commit(disk, c, [&] { return std::make_unique<KillingImage>(0, &writes); }), VE_OK);
    uint64_t start = 0, length = 0;
    disk.entry(start, length);
    ASSERT_EQ(start, c.toMiB * kMiB);
    ASSERT_EQ(disk.problems(), "");

    constexpr int kPoints = 4;
    for (int i = 1; i <= kPoints; ++i) {
        const uint64_t killAt = std::max<uint64_t>(1, writes * uint64_t(i) / (kPoints + 1));
        SCOPED_TRACE("killed at write " + std::to_string(killAt) + " of " + std::to_string(writes));
        disk.restore();
        ASSERT_TRUE(killedIn([&] {
            uint64_t count = 0;
            commit(disk, c, [&] { return std::make_unique<KillingImage>(killAt, &count); });
        })) << "the commit ran to its end";
        { Engine again({disk.path()}); }
        disk.entry(start, length);
        EXPECT_TRUE(start == c.fromMiB * kMiB || start == c.toMiB * kMiB) << "entry at " << start;
        EXPECT_EQ(length, kLengthMiB * kMiB);
        EXPECT_EQ(disk.problems(), "");
        EXPECT_NE(::access(Journal::pathFor(disk.path()).c_str(), F_OK), 0) << "the journal is left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(Kills, KilledLongMove,
                         ::testing::Values(LongMove{"right_by_one_mib", 2, 3}, LongMove{"left_by_one_mib", 3, 2}),
                         [](const ::testing::TestParamInfo<LongMove> &info) { return std::string(info.param.name); });

} // namespace
