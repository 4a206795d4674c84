// Progress moves while the files are copied, and Stop then leaves the FAT as it was, byte for
// byte, with nothing beside the image.
#include "ConvertHelpers.h"
#include "FatDisk.h"
#include "SafetyDisk.h"
#include "VolumeTree.h"

#include <gtest/gtest.h>

using namespace velnar;

namespace {

TEST(StoppedConversion, LeavesTheFatAsItWas)
{
    FatDisk disk(16, 1, 64, 72, "STOPPED");
    disk.fill(manyFiles(400, 8 << 20));
    const std::string digest = disk.digest();
    const VolumeTree before = fatTree(disk.path(), disk.offset(), disk.length());

    // The last report before the write-back is at 90 %: a stop there still keeps the FAT.
    for (int stopAt : {20, 90}) {
        SCOPED_TRACE("stopped at " + std::to_string(stopAt) + "%");
        ProgressSink sink;
        int reportsBeforeStop = 0;
        sink.onProgress = [&](int report) {
            if (sink.percent < stopAt)
                return 0;
            reportsBeforeStop = report;
            return -1;
        };
        EXPECT_EQ(convertOnly(disk.path(), &sink), VE_CANCELLED);
        EXPECT_GE(reportsBeforeStop, 2) << "no progress while the files were copied";
        EXPECT_EQ(disk.digest(), digest);
        EXPECT_EQ(problems(disk, before, false), "");
    }
}

} // namespace
