// Moves killed. A shift below a quarter MiB goes in steps as long as the journal's backup area,
// each keeping in the journal the bytes of its own it overwrites; a longer one (an alignment's
// MiB) goes in lanes that each step moves a block of at once, the journal keeping only each
// lane's far block; one of a chunk or more goes in steps as long as the shift. Killed at points
// spread over a volume longer than a step, and the job alone at each of its writes (its repair
// killed once more), the next start leaves the volume whole where one of the two entries says.
#include "Engine.h"
#include "Journal.h"
#include "JournalRecovery.h"
#include "SafetyDisk.h"
#include "Sidecar.h"
#include "jobs/Jobs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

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

// Longer than the journal's backup area: moved in steps of that length, a step would end inside
// the volume and the next begin there.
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

struct JobKill {
    const char *name;
    int64_t shiftSectors;
};

void PrintTo(const JobKill &c, std::ostream *os)
{
    *os << c.name;
}

void moveJob(velnar::DiskImage &image, const std::string &path, uint64_t start, uint64_t length, int64_t shiftSectors)
{
    ASSERT_EQ(image.open(path, true), VE_OK);
    Journal journal(Journal::pathFor(path), &image);
    jobs::copyBlocks(image, start, image, uint64_t(int64_t(start) + shiftSectors * 512), length, jobs::Progress(),
                     &journal);
}

void recover(velnar::DiskImage &image, const std::string &path)
{
    ASSERT_EQ(image.open(path, true), VE_OK);
    Journal journal(Journal::pathFor(path), &image);
    std::vector<std::string> report;
    JournalRecovery::run(image, journal, Sidecar::pathFor(path), report);
}

// How a user carries an image and its journal elsewhere before starting again: copied (sparse
// or with every block written) to another folder under another name, or renamed.
const char *const kCarried[] = {"cp --sparse=always", "cp --sparse=never", "mv"};

// Carries the image at path and its journal (when there is one) to there with how; no journal
// stays beside path.
void carry(const std::string &path, const std::string &there, const std::string &how)
{
    must("mkdir -p " + q(there.substr(0, there.rfind('/'))) + " && " + how + " " + q(path) + " " + q(there)
         + " && { [ ! -e " + q(Journal::pathFor(path)) + " ] || " + how + " " + q(Journal::pathFor(path)) + " "
         + q(Journal::pathFor(there)) + "; } && rm -f " + q(Journal::pathFor(path)));
}

// Kills the move of [start, +length) at each of its writes in turn (with atSyncs, at the first
// write after each of its flushes: the data syncs); the image and its journal
// are carried elsewhere (kCarried, in turn), the repair is killed once more there at the same
// count, and after the next start there the range holds every byte it held. outside(killAt)
// runs slower checks from outside, on the image put back at path.
void killAtEveryWrite(const std::string &path, const std::function<void()> &restore, uint64_t start, uint64_t length,
                      int64_t shiftSectors, const std::function<void(uint64_t, uint64_t)> &outside, bool atSyncs = false)
{
    restore();
    const std::string before = readRange(path, start, length);
    ASSERT_EQ(before.size(), length);
    uint64_t writes = 0;
    std::vector<uint64_t> points;
    {
        StepCounter counting(&writes, &points);
        moveJob(counting, path, start, length, shiftSectors);
    }
    ASSERT_GT(writes, 2u);
    if (atSyncs) {
        for (uint64_t &p : points)
            ++p;
    } else {
        points.clear();
        for (uint64_t k = 1; k <= writes; ++k)
            points.push_back(k);
    }
    const std::string there = path.substr(0, path.rfind('/')) + "/carried/u.img";
    for (const uint64_t killAt : points) {
        if (killAt > writes)
            continue;
        SCOPED_TRACE("killed at write " + std::to_string(killAt) + " of " + std::to_string(writes));
        restore();
        ::unlink(Journal::pathFor(path).c_str());
        uint64_t count = 0;
        ASSERT_TRUE(killedIn([&] {
            KillingImage image(killAt, &count);
            moveJob(image, path, start, length, shiftSectors);
        }));
        const std::string how = kCarried[killAt % 3];
        SCOPED_TRACE(how);
        carry(path, there, how);
        // The repair killed as well (when it gets that far), then a start that lets it finish.
        killedIn([&] {
            KillingImage image(killAt, &count);
            recover(image, there);
        });
        velnar::DiskImage image;
        recover(image, there);
        EXPECT_TRUE(readRange(there, start, length) == before) << "the range differs from what it held";
        EXPECT_NE(::access(Journal::pathFor(there).c_str(), F_OK), 0) << "the journal is left behind";
        must("mv " + q(there) + " " + q(path));
        outside(killAt, writes);
    }
}

class KilledMoveJob : public ::testing::TestWithParam<JobKill> {};

// A volume of 32 MiB at 4 MiB of a 48 MiB disk, free space on both sides; the table and the
// checker are asked at every few points.
TEST_P(KilledMoveJob, NextStartPutsTheVolumeBackWhole)
{
    SafetyDisk disk(Fs::Ext4, 4, 32, 48);
    killAtEveryWrite(disk.path(), [&] { disk.restore(); }, 4 * kMiB * 512, 32 * kMiB * 512, GetParam().shiftSectors,
                     [&](uint64_t killAt, uint64_t writes) {
                         if (killAt % 8 != 1 && killAt != writes)
                             return;
                         uint64_t start = 0, length = 0;
                         disk.entry(start, length);
                         EXPECT_EQ(start, 4 * kMiB);
                         EXPECT_EQ(disk.problems(), "");
                     });
}

// A partition of a MiB and a half moved by a MiB: a section of one lane, shorter than two
// steps.
TEST(KilledMoveJob, ShortPartitionInOneLaneComesBackWhole)
{
    const std::string dir = makeTempFolder("short-lane"), path = dir + "/disk.img", kept = dir + "/kept.img";
    must("truncate -s 8M " + q(path) + " && printf 'label: dos\\nstart=2048, size=3072, type=83\\n' | sfdisk -q "
         + q(path) + " && dd if=/dev/urandom of=" + q(path) + " bs=512 seek=2048 count=3072 conv=notrunc status=none && cp "
         + q(path) + " " + q(kept));
    killAtEveryWrite(path, [&] { must("cp " + q(kept) + " " + q(path)); }, 2048 * 512, 3072 * 512, int64_t(kMiB),
                     [](uint64_t, uint64_t) {});
    must("rm -rf " + q(dir));
}

// A volume of 256 MiB moved by 8 MiB: steps as long as the shift, each overwriting only bytes
// already moved, killed at the first write after each data sync.
TEST(KilledMoveJob, LongVolumeMovedByMoreThanAChunkComesBackWhole)
{
    SafetyDisk disk(Fs::Ext4, 4, 256, 272);
    killAtEveryWrite(disk.path(), [&] { disk.restore(); }, 4 * kMiB * 512, 256 * kMiB * 512, 8 * int64_t(kMiB),
                     [&](uint64_t killAt, uint64_t) {
                         if (killAt % 8 == 1)
                             EXPECT_EQ(disk.problems(), "");
                     },
                     true);
}

int copyCommit(const std::string &path, const std::string &label, uint64_t toSector, uint64_t sectors, const Engine::ImageFactory &makeImage)
{
    Engine engine({path}, makeImage);
    int count = 0;
    engine.OpGetPartitionCount(0, &count);
    std::vector<PartitionInfo> records(size_t(std::max(count, 0)));
    engine.OpGetPartitions(0, records.data(), count);
    CopyPartitionParam copy{};
    // The copy keeps the label: its bytes are the source's.
    std::copy(label.begin(), label.end(), copy.PartitionVolume);
    for (const PartitionInfo &r : records) {
        if (r.PartitionType == PSI_Unallocated && r.StartingOffset <= toSector
            && toSector < r.StartingOffset + r.PartitionLength)
            copy.DestinationPart = r.part_num;
    }
    copy.StartOffSet = toSector;
    copy.PartitionLenght = sectors;
    copy.PartitionType = FST_Linux;
    copy.PartitionClass = PC_Primary;
    const int rc = engine.OpAddCopy(0, 1, &copy);
    return rc != VE_OK ? rc : engine.OpCommit();
}

// A copy of a 32 MiB ext4 into the free space behind it, killed at each of its writes and
// syncs. Carried elsewhere with its journal, the next start leaves the source as it was and the
// copy either unnamed or whole. The image put back as it was before the copy (dense or sparse)
// beside that journal is left byte for byte: the copy's data is not there.
TEST(KilledCopy, NextStartLeavesTheSourceAndAWholeCopyOrNone)
{
    SafetyDisk disk(Fs::Ext4, 4, 32, 80);
    const std::string path = disk.path(), there = disk.dir() + "/carried/u.img";
    const uint64_t from = 4 * kMiB * 512, length = 32 * kMiB * 512, to = 40 * kMiB;
    const std::string source = readRange(path, from, length), label = labelOf(disk), base = disk.dir() + "/base.img";
    // The free space holds an earlier copy of the volume, no longer in the table, that differs
    // in 64 bytes in its middle: only sums over all of it tell such a restored image apart.
    must("dd if=" + q(path) + " of=" + q(path) + " bs=1M skip=4 seek=40 count=32 conv=notrunc,sparse status=none"
         + " && printf '%064d' 7 | dd of=" + q(path) + " bs=1 seek=" + std::to_string(to * 512 + 21 * kMiB * 512 + 123 * 4096 + 1000)
         + " conv=notrunc status=none && cp --sparse=always " + q(path) + " " + q(base));
    auto putBack = [&](bool dense) {
        must(std::string("cp --sparse=") + (dense ? "never " : "always ") + q(base) + " " + q(path));
    };
    // Counted on the image as each kill finds it: its holes decide the copy's writes.
    putBack(false);
    uint64_t writes = 0;
    std::vector<uint64_t> points;
    ASSERT_EQ(copyCommit(path, label, to, 32 * kMiB, [&] { return std::make_unique<StepCounter>(&writes, &points); }), VE_OK);
    ASSERT_TRUE(readRange(path, to * 512, length) == source);
    // Its data goes in a few long writes: every one of them, every sync and every table write.
    ASSERT_LT(writes, 64u);
    const std::string kept = disk.dir() + "/kept-journal";
    for (uint64_t killAt = 1; killAt <= writes; ++killAt) {
        SCOPED_TRACE("killed at write " + std::to_string(killAt) + " of " + std::to_string(writes));
        putBack(false);
        const std::string before = sh("sha256sum < " + q(path));
        ::unlink(Journal::pathFor(path).c_str());
        ASSERT_TRUE(killedIn([&] {
            uint64_t count = 0;
            copyCommit(path, label, to, 32 * kMiB, [&] { return std::make_unique<KillingImage>(killAt, &count); });
        }));
        const bool journalled = ::access(Journal::pathFor(path).c_str(), F_OK) == 0;
        if (journalled)
            must("cp " + q(Journal::pathFor(path)) + " " + q(kept));
        const std::string how = kCarried[killAt % 3];
        SCOPED_TRACE(how);
        carry(path, there, how);
        { Engine again({there}); }
        EXPECT_TRUE(readRange(there, from, length) == source) << "the source differs from what it held";
        const bool named = sh("sfdisk --dump " + q(there) + " | grep -c 'start= *81920,'") != "0\n";
        EXPECT_TRUE(named || !journalled) << "the journalled table was not finished";
        EXPECT_TRUE(!named || readRange(there, to * 512, length) == source) << "the copy's entry names another volume";
        EXPECT_NE(::access(Journal::pathFor(there).c_str(), F_OK), 0) << "the journal is left behind";
        must("rm -f " + q(there));
        if (!journalled)
            continue;
        // The image as it was before the copy, dense or sparse, with the journal of the copy.
        putBack(killAt % 2);
        must("mv " + q(kept) + " " + q(Journal::pathFor(path)));
        { Engine again({path}); }
        EXPECT_EQ(sh("sha256sum < " + q(path)), before) << "the image put back was changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Kills, KilledMoveJob,
                         ::testing::Values(JobKill{"right_by_one_mib_in_lanes", int64_t(kMiB)},
                                           JobKill{"left_by_one_mib_in_lanes", -int64_t(kMiB)},
                                           JobKill{"right_by_a_cylinder_in_backed_up_steps", 63}),
                         [](const ::testing::TestParamInfo<JobKill> &info) { return std::string(info.param.name); });

} // namespace
