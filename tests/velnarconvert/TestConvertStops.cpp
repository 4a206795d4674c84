// Progress moves while the files are copied, and Stop then leaves the FAT as it was, byte for
// byte, with nothing beside the image.
#include "ConvertHelpers.h"
#include "FatDisk.h"
#include "SafetyDisk.h"
#include "VolumeTree.h"

#include <gtest/gtest.h>

#include <chrono>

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
        ProgressSink sink;
        std::vector<std::pair<int, std::chrono::steady_clock::time_point>> reports;
        sink.onProgress = [&](int) {
            reports.emplace_back(sink.percent, std::chrono::steady_clock::now());
            return sink.percent < stopAt ? 0 : -1;
        };
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(convertOnly(disk.path(), &sink), VE_CANCELLED);
        const auto whole = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(disk.digest(), digest);
        EXPECT_EQ(problems(disk, before, false), "");
        if (stopAt != 90 || reports.empty())
            continue;
        // The reports come as the files are copied, not together once they are: they span a
        // good part of the whole run (which also starts the engine and judges the volume).
        EXPECT_GT(reports.back().second - reports.front().second, whole / 10)
            << "progress did not move while the files were copied";
    }
}

} // namespace
