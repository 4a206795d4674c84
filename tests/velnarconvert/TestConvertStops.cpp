// Progress moves while the files are copied, and Stop then leaves the FAT as it was, byte for
// byte, with nothing beside the image.
#include "ConvertHelpers.h"
#include "FatDisk.h"
#include "SafetyDisk.h"
#include "VolumeFaultImage.h"
#include "VolumeTree.h"

#include <gtest/gtest.h>

using namespace velnar;

namespace {

TEST(StoppedConversion, LeavesTheFatAsItWas)
{
    FatDisk disk(16, 1, 64, 72, "STOPPED");
    disk.fill(manyFiles(400, 24 << 20));
    const std::string digest = disk.digest();
    const VolumeTree before = fatTree(disk.path(), disk.offset(), disk.length());

    // The last report before the write-back is at 90 %: a stop there still keeps the FAT.
    for (int stopAt : {20, 90}) {
        SCOPED_TRACE("stopped at " + std::to_string(stopAt) + "%");
        VolumeWrites written;
        ProgressSink sink;
        // Each report's percentage beside the writes the new volume had had by then.
        std::vector<std::pair<int, uint64_t>> reports;
        sink.onProgress = [&](int) {
            reports.emplace_back(sink.percent, written.writes.size());
            return sink.percent < stopAt ? 0 : -1;
        };
        EXPECT_EQ(convertOnly(disk.path(), &sink, [&] { return std::make_unique<VolumeFaultImage>(written); }),
                  VE_CANCELLED);
        EXPECT_EQ(disk.digest(), digest);
        EXPECT_EQ(problems(disk, before, false), "");
        if (stopAt != 90)
            continue;
        // The reports come as the files are copied, not together once they are: the first
        // before a tenth of the writes, and the percentage moved both up to the report by which
        // half of them were made and from there to the first report after the last.
        ASSERT_GE(reports.size(), 3u);
        const uint64_t writes = reports.back().second;
        ASSERT_GT(writes, 400u);
        EXPECT_LE(reports.front().second, writes / 10);
        size_t half = 0, end = 0;
        while (reports[half].second < writes / 2)
            ++half;
        while (reports[end].second < writes)
            ++end;
        EXPECT_LT(reports.front().first, reports[half].first) << "no progress while the first half was copied";
        EXPECT_LT(reports[half].first, reports[end].first) << "no progress while the second half was copied";
        for (size_t i = 1; i < reports.size(); ++i)
            EXPECT_LE(reports[i - 1].first, reports[i].first) << "progress went back at report " << i;
    }
}

} // namespace
