// What a failure leaves beside the image, and what the user is told. A move whose first flush
// fails leaves no journal to set aside; journals set aside again and again keep a few copies of
// their records, not a journal's room for backups each; a name under the journal's that no
// journal can be made at leaves the disk with what reads it (as a disk in use has), not with
// changes that all fail; a file a repair would read that no record needs is cleared, not left in
// the next change's way; and a journal an older build wrote is set aside, never replayed.
#include "CommitCheck.h"
#include "Engine.h"
#include "Journal.h"
#include "SafetyDisk.h"
#include "jobs/PartitionFile.h"
#include "jobs/UndoLog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

using namespace velnar;

namespace {

// An image whose flush number failAt fails once with a write error.
class FlushFailing : public DiskImage {
public:
    explicit FlushFailing(uint64_t failAt) : m_failAt(failAt) {}
    int flush() override { return ++m_flushes == m_failAt ? VE_WRITE_DISK : DiskImage::flush(); }

private:
    uint64_t m_failAt;
    uint64_t m_flushes = 0;
};

// The set-aside copies beside the journal, each with its size.
std::vector<uint64_t> setAsideSizes(const std::string &journal)
{
    std::vector<uint64_t> sizes;
    for (const std::string &suffix : {"", "-2", "-3", "-4", "-5", "-6", "-7"}) {
        struct stat st {};
        if (::lstat((journal + ".set-aside" + suffix).c_str(), &st) == 0)
            sizes.push_back(uint64_t(st.st_size));
    }
    return sizes;
}

TEST(FailedMove, FirstFlushFailingLeavesNothingBeside)
{
    SafetyDisk disk(Fs::Ext4, 16, 32, 64);
    int answer = 0;
    testing::internal::CaptureStderr();
    {
        Engine engine({disk.path()}, [] { return std::make_unique<FlushFailing>(1); });
        ASSERT_EQ(engine.OpAddMove(0, 1, 16 * kMiB + 63, 48 * kMiB + 63), VE_OK);
        answer = engine.OpCommit();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, VE_WRITE_DISK) << log;
    uint64_t start = 0, length = 0;
    disk.entry(start, length);
    EXPECT_EQ(start, 16 * kMiB);
    EXPECT_EQ(disk.problems(), "");
    EXPECT_TRUE(setAsideSizes(Journal::pathFor(disk.path())).empty()) << log;
    EXPECT_NE(::access(Journal::pathFor(disk.path()).c_str(), F_OK), 0) << log;
}

TEST(SetAsideJournals, KeepTheirRecordsAndDoNotPileUp)
{
    SafetyDisk disk(Fs::Ext4, 16, 32, 64);
    const std::string journal = Journal::pathFor(disk.path());
    for (int round = 0; round < 6; ++round) {
        {
            // A record the image cannot prove: the journal of a move of another volume, its room
            // for backups allocated whole.
            Journal j(journal);
            JournalRecord r;
            r.kind = JournalRecord::Move;
            r.src = 16 << 20;
            r.dst = 17 << 20;
            r.length = 32 << 20;
            r.done = 1 << 20;
            std::vector<uint8_t> backup(4096, uint8_t(round));
            ASSERT_EQ(j.write(r, backup.data(), backup.size()), VE_OK);
        }
        { Engine engine({disk.path()}); }
        EXPECT_NE(::access(journal.c_str(), F_OK), 0);
    }
    const std::vector<uint64_t> sizes = setAsideSizes(journal);
    EXPECT_EQ(sizes.size(), 4u);
    for (uint64_t size : sizes)
        EXPECT_LT(size, uint64_t(64 * 1024)) << "a set-aside copy holds more than its record";
}

TEST(FifoAtTheJournal, OffersOnlyWhatReadsTheDiskUntilItIsGone)
{
    SafetyDisk disk(Fs::Ext4, 16, 32, 96);
    const std::string journal = Journal::pathFor(disk.path());
    ASSERT_EQ(::mkfifo(journal.c_str(), 0644), 0);
    testing::internal::CaptureStderr();
    Engine engine({disk.path()});
    uint32_t mask = 0;
    ASSERT_EQ(engine.QuerySupportActions(0, 1, &mask), VE_OK);
    EXPECT_NE(mask & AF_Check, 0u);
    EXPECT_EQ(mask & ~uint32_t(AF_Check | AF_Explore), 0u) << std::hex << mask;
    EXPECT_EQ(engine.OpAddMove(0, 1, 32 * kMiB, 64 * kMiB), VE_EBUSY);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(journal + " is not a regular file"), std::string::npos) << log;
    struct stat st {};
    EXPECT_TRUE(::lstat(journal.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));

    ASSERT_EQ(::unlink(journal.c_str()), 0);
    ASSERT_EQ(engine.OpAddMove(0, 1, 32 * kMiB, 64 * kMiB), VE_OK);
    EXPECT_EQ(commitChecked(engine), VE_OK);
    uint64_t start = 0, length = 0;
    disk.entry(start, length);
    EXPECT_EQ(start, 32 * kMiB);
    EXPECT_EQ(disk.problems(), "");
}

// A file a repair reads, made beside the image before the record that needs it, is left alone by
// a kill in between (or after the record that was done with it): the next start removes it, and
// the resize or conversion whose file it names goes on.
struct Leftover {
    const char *name;
    Fs fs;
    std::string (*pathFor)(const std::string &imagePath);
    bool finishedRecord; // else no journal at all
    std::function<int(Engine &engine)> change;
    const char *type;    // blkid's, of the changed partition
};

void PrintTo(const Leftover &c, std::ostream *os)
{
    *os << c.name;
}

class LeftoverBesideTheImage : public ::testing::TestWithParam<Leftover> {};

TEST_P(LeftoverBesideTheImage, IsClearedAndBlocksNothing)
{
    const Leftover &c = GetParam();
    SafetyDisk disk(c.fs, 16, 64, 96);
    const std::string file = c.pathFor(disk.path()), journal = Journal::pathFor(disk.path());
    if (c.pathFor == &Journal::undoLogFor) {
        velnar::jobs::UndoLog log;
        ASSERT_EQ(log.create(file, 16 * kMiB * 512, 64 * kMiB * 512), VE_OK);
    } else {
        velnar::jobs::PartitionFile copy;
        copy.setPath(file);
        ASSERT_EQ(copy.create(64 * kMiB * 512), VE_OK);
        copy.release();
    }
    if (c.finishedRecord) {
        Journal j(journal);
        ASSERT_EQ(j.finish(), VE_OK);
    }
    testing::internal::CaptureStderr();
    int answer = 0;
    {
        Engine engine({disk.path()});
        EXPECT_NE(::access(file.c_str(), F_OK), 0) << "the start left it";
        answer = c.change(engine);
        if (answer == VE_OK)
            answer = commitChecked(engine);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, VE_OK) << log;
    EXPECT_EQ(log.find("set aside"), std::string::npos) << log;
    EXPECT_NE(::access(file.c_str(), F_OK), 0) << log;
    EXPECT_NE(::access(journal.c_str(), F_OK), 0) << log;
    EXPECT_EQ(sh("blkid -p -s TYPE -o value -O " + std::to_string(16 * kMiB * 512) + " " + q(disk.path())),
              std::string(c.type) + "\n");
    if (c.fs == Fs::Ext4)
        EXPECT_EQ(disk.problems(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, LeftoverBesideTheImage,
    ::testing::Values(Leftover{"undo_log_before_a_shrink", Fs::Ext4, &Journal::undoLogFor, false,
                               [](Engine &e) { return e.OpAddResize(0, 1, 16 * kMiB, 64 * kMiB); }, "ext4"},
                      Leftover{"write_back_file_before_a_conversion", Fs::Fat32, &Journal::writeBackFor, true,
                               [](Engine &e) {
                                   const ConvertPartitionParam param{FST_NTFS, PC_Primary, {}};
                                   return e.OpAddConvert(0, 1, &param);
                               },
                               "ntfs"}),
    [](const ::testing::TestParamInfo<Leftover> &info) { return std::string(info.param.name); });

// A journal an older build left, whose records were laid out otherwise, holding a move half done:
// it is set aside, not read as this build's, and the image stays as it is.
TEST(OlderJournal, IsSetAsideNotReplayed)
{
    SafetyDisk disk(Fs::Ext4, 16, 32, 64);
    const std::string journal = Journal::pathFor(disk.path());
    ASSERT_TRUE(killedIn([&] {
        uint64_t count = 0;
        Engine engine({disk.path()}, [&] { return std::make_unique<KillingImage>(10, &count); });
        engine.OpAddMove(0, 1, 24 * kMiB, 56 * kMiB);
        engine.OpCommit();
    }));
    JournalRecord record;
    std::vector<uint8_t> backup;
    ASSERT_TRUE(Journal::load(journal, record, backup));
    ASSERT_EQ(record.kind, JournalRecord::Move);
    // Each slot's header as the build before wrote it: the same but for its magic's last letter.
    const int fd = ::open(journal.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    for (off_t slot : {off_t(0), off_t(256 * 1024)}) {
        uint8_t header[64];
        ASSERT_EQ(::pread(fd, header, sizeof header, slot), ssize_t(sizeof header));
        if (std::memcmp(header, "VELNJRN", 7) != 0)
            continue;
        header[7] = '4';
        const uint32_t crc = Journal::checksum(header, 40);
        std::memcpy(header + 40, &crc, 4);
        ASSERT_EQ(::pwrite(fd, header, sizeof header, slot), ssize_t(sizeof header));
    }
    ::close(fd);
    ASSERT_FALSE(Journal::load(journal, record, backup));
    const std::string image = sh("sha256sum < " + q(disk.path()));

    testing::internal::CaptureStderr();
    {
        Engine engine({disk.path()});
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sh("sha256sum < " + q(disk.path())), image) << log;
    EXPECT_NE(log.find("older build"), std::string::npos) << log;
    EXPECT_EQ(::access((journal + ".set-aside").c_str(), F_OK), 0) << log;
    EXPECT_NE(::access(journal.c_str(), F_OK), 0) << log;
}

} // namespace
