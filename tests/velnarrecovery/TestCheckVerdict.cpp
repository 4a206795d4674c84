// A FAT whose file's cluster chain is cut short: the look before a copy reports the fault in the
// checker's own words and changes nothing; deleted, the volume is still recovered (it is one,
// and only a partition lets Check at it), and the check the user asks for then repairs it.
#include "CommitCheck.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using velnar::Engine;

namespace {

constexpr uint64_t kStart = 2048, kLength = 40960;

uint16_t le16At(int fd, uint64_t offset)
{
    uint8_t b[2] = {};
    EXPECT_EQ(::pread(fd, b, 2, off_t(offset)), 2);
    return uint16_t(b[0] | b[1] << 8);
}

// A FAT16 with one file of 40000 bytes whose chain ends after its first cluster, in both tables.
void cutChain(const ImageBuilder &img)
{
    const int fd = ::open(img.path().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const uint64_t at = kStart * 512;
    const uint64_t reserved = le16At(fd, at + 0x0E), fatSectors = le16At(fd, at + 0x16);
    const uint64_t rootAt = at + (reserved + 2 * fatSectors) * 512;
    // The volume label comes first, then the file.
    const uint16_t first = le16At(fd, rootAt + 32 + 0x1A);
    ASSERT_GE(first, 2);
    const uint8_t end[2] = {0xFF, 0xFF};
    for (uint64_t copy = 0; copy < 2; ++copy)
        ASSERT_EQ(::pwrite(fd, end, 2, off_t(at + (reserved + copy * fatSectors) * 512 + first * 2u)), 2);
    ::close(fd);
}

} // namespace

TEST(CheckVerdict, CutClusterChainIsRecoveredAndThenRepairedByCheck)
{
    ImageBuilder img(131072);
    img.sfdisk("start=2048, size=40960, type=6\n");
    img.makeFileSystem("fat16", kStart, kLength, "CUT");
    int status = 0;
    const std::string out = runShell("head -c 40000 /dev/urandom > '" + img.path() + ".bin' && mcopy -i '" + img.path()
                                         + "@@" + std::to_string(kStart * 512) + "' '" + img.path() + ".bin' ::FILE.BIN",
                                     &status);
    ASSERT_EQ(status, 0) << out;
    cutChain(img);

    Engine engine({img.path()});
    auto check = [&](int mode, std::string &report) {
        RecordingSink sink;
        engine.SetNotifySink(&sink);
        const int rc = engine.OpCheckPartition(0, 1, mode);
        engine.SetNotifySink(nullptr);
        report.clear();
        for (const std::string &line : sink.texts)
            report += line + "\n";
        return rc;
    };
    std::string report;
    const std::string damaged = img.digest();
    EXPECT_EQ(check(0, report), 1);
    EXPECT_NE(report.find("cluster chain length is"), std::string::npos) << report;
    EXPECT_EQ(img.digest(), damaged);

    const RemovePartitionParam plain{0, 0};
    ASSERT_EQ(engine.OpAddRemove(0, 1, &plain), VE_OK);
    ASSERT_EQ(commitChecked(engine), VE_OK);
    RecordingSink search;
    ASSERT_EQ(engine.OpAutoSearch(0, &search), VE_OK);
    ASSERT_EQ(search.finds.size(), 1u);
    ASSERT_EQ(recoverChecked(engine, search.finds.data(), 1), VE_OK);
    ASSERT_EQ(recordNumbered(engine, 0, 1).StartingOffset, kStart);

    EXPECT_EQ(check(1, report), 1);
    EXPECT_NE(report.find("cluster chain length is"), std::string::npos) << report;
    EXPECT_EQ(check(0, report), 0) << report;
}
