// An ext volume a crash left with a journal to recover is resized only as its own tools take it:
// its journal replayed first, under the resize's undo log, or the resize refused when it is
// queued. Judged from outside: the journal holds a file written just before the crash, so a
// resize that skipped the replay shows as the replay at the next mount putting the old
// superblock back, and a refusal as an image that is not the one it was.
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"
#include "JournalToReplay.h"

#include <gtest/gtest.h>

#include <string>

using velnar::Engine;

namespace {

constexpr uint64_t kMiB = 2048; // sectors
constexpr uint64_t kStart = kMiB;
constexpr uint64_t kLength = 24 * kMiB;

std::string q(const std::string &s)
{
    return "'" + s + "'";
}

// One primary partition [1 MiB, +24 MiB) of a 48 MiB disk holding an ext volume with a few files
// in /data; crashed, the journal alone holds one more, LATE.BIN.
class ExtDisk {
public:
    ExtDisk(const std::string &mkfs, bool crashed) : m_img(48 * kMiB)
    {
        m_dir = m_img.path().substr(0, m_img.path().rfind('/'));
        m_img.sfdisk("start=" + std::to_string(kStart) + ", size=" + std::to_string(kLength) + ", type=83\n");
        const std::string part = m_dir + "/part.fs", data = m_dir + "/files/data";
        // Files across the volume's groups, their bytes fixed.
        std::string make = "set -e; mkdir -p " + q(data) + "; cd " + q(data);
        for (int i = 0; i < 5; ++i)
            make += "; seq " + std::to_string(i * 7919) + " 9999999 | head -c " + std::to_string(i % 2 ? 3000000 : 40000 + i)
                    + " > F" + std::to_string(i) + ".BIN";
        make += "; truncate -s 24M " + q(part) + "; " + mkfs + " -q -F -d " + q(m_dir + "/files") + " " + q(part);
        if (crashed)
            make += "; seq 5 9999999 | head -c 70000 > " + q(m_dir + "/LATE.BIN") + "; "
                    + leaveJournalToReplay(part, m_dir + "/LATE.BIN", "/data/LATE.BIN") + "; cp " + q(m_dir + "/LATE.BIN")
                    + " " + q(data);
        make += "; dd if=" + q(part) + " of=" + q(m_img.path()) + " bs=1M seek=1 conv=notrunc,sparse status=none; rm -f "
                + q(part) + "; cp --sparse=always " + q(m_img.path()) + " " + q(m_img.path() + ".before");
        int status = 0;
        const std::string out = runShell(make, &status);
        EXPECT_EQ(status, 0) << out;
        m_sums = runShell("cd " + q(data) + " && sha256sum * | sort");
    }

    const std::string &path() const { return m_img.path(); }

    // What is wrong with the partition of length sectors after e2fsck -fy on a copy of it, which
    // replays any journal: anything it repairs, a volume that does not fill the partition, a file
    // that is missing or differs. Empty when nothing is.
    std::string problems(uint64_t length) const
    {
        const std::string copy = m_dir + "/check.fs", got = m_dir + "/got";
        std::string out;
        int status = 0;
        const std::string report = runShell("dd if=" + q(path()) + " of=" + q(copy) + " bs=1M iflag=skip_bytes,count_bytes skip="
                                                + std::to_string(kStart * 512) + " count=" + std::to_string(length * 512)
                                                + " conv=sparse status=none && e2fsck -fy " + q(copy),
                                            &status);
        if (status != 0)
            out += "e2fsck -fy answers " + std::to_string(status) + ":\n" + report;
        const std::string blocks = runShell("dumpe2fs -h " + q(copy) + " 2>/dev/null | awk -F: '/^Block count/ { c = $2 } "
                                            "/^Block size/ { s = $2 } END { print c * s / 512 }'");
        const uint64_t sectors = std::stoull("0" + blocks);
        if (sectors != length)
            out += "the volume has " + std::to_string(sectors) + " sectors in a partition of " + std::to_string(length) + "\n";
        const std::string have = runShell("rm -rf " + q(got) + " && mkdir " + q(got) + " && debugfs -R 'rdump /data " + got + "' "
                                          + q(copy) + " >/dev/null 2>&1; cd " + q(got + "/data") + " && sha256sum * | sort; rm -rf "
                                          + q(got) + " " + q(copy));
        if (have != m_sums)
            out += "the files differ:\nwant\n" + m_sums + "have\n" + have;
        return out;
    }

    // Whether the image holds the bytes it was made with.
    bool unchanged() const
    {
        int status = 0;
        runShell("cmp " + q(path()) + " " + q(path() + ".before"), &status);
        return status == 0;
    }

    // Whether the volume still has a journal to recover, read from its superblock.
    bool journalToRecover() const
    {
        return runShell("dumpe2fs -h " + q(path() + "?offset=" + std::to_string(kStart * 512)) + " 2>/dev/null | grep -c needs_recovery")
               != "0\n";
    }

private:
    ImageBuilder m_img;
    std::string m_dir;
    std::string m_sums;
};

struct ResizeCase {
    const char *name;
    const char *mkfs;
    bool crashed;
    uint64_t toLength; // sectors
    int queued;        // OpAddResize's answer
};

void PrintTo(const ResizeCase &c, std::ostream *os)
{
    *os << c.name;
}

class CrashedExtResize : public ::testing::TestWithParam<ResizeCase> {};

// What the queue offers is what a commit does: a length inside the limits is queued and its
// commit leaves a volume that fills the partition with every file, the journal's too; one
// outside them is refused at once with the code that says why, and nothing is written.
TEST_P(CrashedExtResize, IsReplayedFirstOrRefusedWhenQueued)
{
    const ResizeCase &c = GetParam();
    ExtDisk disk(c.mkfs, c.crashed);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(disk.journalToRecover(), c.crashed);
    {
        Engine engine({disk.path()});
        uint64_t minimum = 0, maximum = 0;
        ASSERT_EQ(engine.OpGetPartitionLimits(0, 1, &minimum, &maximum), VE_OK);
        EXPECT_EQ(c.toLength >= minimum && c.toLength <= maximum, c.queued == VE_OK)
            << "limits [" << minimum << ", " << maximum << "] for " << c.toLength;

        ASSERT_EQ(engine.OpAddResize(0, 1, kStart, kStart + c.toLength), c.queued);
        EXPECT_EQ(engine.OpCommit(), VE_OK);
    }
    if (c.queued != VE_OK) {
        EXPECT_TRUE(disk.unchanged());
        return;
    }
    const std::vector<DumpedPartition> table = parseDump(runShell("sfdisk -d " + q(disk.path())));
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].size, c.toLength);
    EXPECT_FALSE(disk.journalToRecover());
    EXPECT_EQ(disk.problems(c.toLength), "");
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, CrashedExtResize,
    ::testing::Values(ResizeCase{"ext3_grow", "mkfs.ext3", true, 40 * kMiB, VE_OK},
                      // How far it shrinks is known only once its journal is replayed: a check
                      // does that first.
                      ResizeCase{"ext3_shrink", "mkfs.ext3", true, 16 * kMiB, VE_VOLUME_NEEDS_CHECK},
                      ResizeCase{"ext4_grow", "mkfs.ext4", true, 40 * kMiB, VE_OK},
                      ResizeCase{"ext4_shrink", "mkfs.ext4", true, 16 * kMiB, VE_VOLUME_NEEDS_CHECK},
                      // Grown only when forced, which leaves it damaged.
                      ResizeCase{"ext4_bigalloc_grow", "mkfs.ext4 -O bigalloc -C 16384", false, 40 * kMiB, VE_ENOSYS}),
    [](const ::testing::TestParamInfo<ResizeCase> &info) { return std::string(info.param.name); });

// The check the user asks for leaves no journal behind, and says no fault was found: a journal
// to recover is none. The read-only look before a copy leaves it as it is.
TEST(CrashedExtCheck, RepairModeReplaysTheJournalAndFindsNoFault)
{
    ExtDisk disk("mkfs.ext4", true);
    ASSERT_FALSE(HasFailure());
    Engine engine({disk.path()});
    EXPECT_EQ(engine.OpCheckPartition(0, 1, 0), 0);
    EXPECT_TRUE(disk.unchanged());

    EXPECT_EQ(engine.OpCheckPartition(0, 1, 1), 0);
    EXPECT_FALSE(disk.journalToRecover());
    int status = 0;
    const std::string check = runShell("e2fsck -fn " + q(disk.path() + "?offset=" + std::to_string(kStart * 512)), &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(disk.problems(kLength), "");
}

} // namespace
