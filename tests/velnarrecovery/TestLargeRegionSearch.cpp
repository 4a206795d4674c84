// A search of a free region as long as a table can hold (2 TiB, a sparse image) with a lost
// volume near its end: progress runs up to the end while the search reads, a Stop is honoured
// at once, and the quick search reads no more than the complete one.
#include "Engine.h"
#include "ImageBuilder.h"
#include "ProcessReads.h"
#include "RecoverySearch.h"

#include <gtest/gtest.h>

#include <chrono>

using velnar::Engine;

namespace {

constexpr uint64_t kDiskSectors = uint64_t(1) << 32; // 2 TiB
constexpr uint64_t kMiBSectors = 2048;
constexpr uint64_t kVolumeStart = kDiskSectors - 65 * kMiBSectors, kVolumeLength = 64 * kMiBSectors;

// Notes the percent reached when each find is announced; from stopAt percent on it asks to stop,
// and notes when it first did.
class PercentSink : public RecordingSink {
public:
    explicit PercentSink(uint32_t stopAt = 0) : m_stopAt(stopAt) {}
    int OnStateChanged(int state, long a, long b, void *c) override
    {
        RecordingSink::OnStateChanged(state, a, b, c);
        if (state == Nt_OpProgress) {
            EXPECT_GE(a, 0);
            percent += uint32_t(a);
            if (m_stopAt && percent >= m_stopAt) {
                if (!stopped)
                    stoppedAt = std::chrono::steady_clock::now();
                stopped = true;
                return -1;
            }
        }
        if (state == Nt_FindParInfo)
            percentAtFinds.push_back(percent);
        return 0;
    }
    uint32_t percent = 0;
    std::vector<uint32_t> percentAtFinds;
    bool stopped = false;
    std::chrono::steady_clock::time_point stoppedAt;

private:
    uint32_t m_stopAt;
};

class LargeRegion : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_image.sfdisk("label: dos\n");
        m_image.makeFileSystem("fat32", kVolumeStart, kVolumeLength, "FAREND");
    }
    int search(Engine &engine, bool complete, PercentSink &sink)
    {
        const int region = int(freeRegionHolding(engine, kVolumeStart));
        return complete ? engine.OpCompleteSearch(0, region, &sink) : engine.OpQuickSearch(0, region, &sink);
    }
    ImageBuilder m_image{kDiskSectors};
};

TEST_F(LargeRegion, ProgressRunsToTheEndWhileTheSearchReadsAndQuickReadsNoMoreThanComplete)
{
    Engine engine({m_image.path()});
    uint64_t read[2] = {};
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "complete" : "quick");
        PercentSink sink;
        const uint64_t before = bytesReadByProcess();
        ASSERT_EQ(search(engine, complete, sink), VE_OK);
        read[complete] = bytesReadByProcess() - before;
        ASSERT_EQ(sink.finds.size(), 1u) << findsText(sink);
        EXPECT_EQ(uint64_t(sink.finds[0].StartingOffset), kVolumeStart);
        EXPECT_EQ(labelOf(sink.finds[0]), "FAREND");
        // The volume lies in the last 0.01 % of the region: the search announces it once it has
        // read that far, and said so.
        EXPECT_GE(sink.percentAtFinds[0], 90u);
        EXPECT_EQ(sink.percent, 100u);
    }
    EXPECT_LE(read[0], read[1]) << "quick read " << read[0] << " bytes, complete " << read[1];
}

TEST_F(LargeRegion, AStopAtOnePercentEndsTheSearchAtOnce)
{
    Engine engine({m_image.path()});
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "complete" : "quick");
        PercentSink sink(1);
        ASSERT_EQ(search(engine, complete, sink), VE_CANCELLED);
        const auto ended = std::chrono::steady_clock::now();
        ASSERT_TRUE(sink.stopped);
        EXPECT_LT(ended - sink.stoppedAt, std::chrono::seconds(1));
        EXPECT_TRUE(sink.finds.empty()) << findsText(sink);
    }
}

} // namespace
