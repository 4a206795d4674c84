// The files beside an image are anyone's who can write there, and images are restored from
// backups and copied with their neighbours. A start must never act on a journal that is not
// this image's own in its present state, never follow a link under the engine's own names, and
// never touch a file the engine did not make: each planted target stays byte for byte as it
// was, the image too, and the log says what was set aside.
#include "CommitCheck.h"
#include "Engine.h"
#include "Journal.h"
#include "SafetyDisk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace velnar;

namespace {

std::string digest(const std::string &path)
{
    return sh("sha256sum < " + q(path));
}

bool exists(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The start of an engine on the disk, with what it logged.
std::string start(const SafetyDisk &disk)
{
    testing::internal::CaptureStderr();
    {
        Engine engine({disk.path()});
    }
    return testing::internal::GetCapturedStderr();
}

constexpr uint64_t kPart = 16 * kMiB * 512, kPartLength = 48 * kMiB * 512; // bytes

// A file outside the engine's own, and a record that names it or a range it may not touch.
struct Forged {
    const char *name;
    // Plants what the record needs beside the image (victim: a file of the user's elsewhere).
    std::function<void(const SafetyDisk &disk, const std::string &victim)> plant;
    std::function<JournalRecord(const SafetyDisk &disk, const std::string &victim)> record;
    std::vector<uint8_t> backup;
    const char *why; // what the log gives as the reason
};

void PrintTo(const Forged &f, std::ostream *os)
{
    *os << f.name;
}

JournalRecord move(uint64_t src, uint64_t dst, uint64_t length, uint64_t done = 0)
{
    JournalRecord r;
    r.kind = JournalRecord::Move;
    r.src = src;
    r.dst = dst;
    r.length = length;
    r.done = done;
    return r;
}

JournalRecord resize(uint64_t at, uint64_t length)
{
    JournalRecord r;
    r.kind = JournalRecord::Resize;
    r.partStart = r.undoAt = at;
    r.undoLength = length;
    return r;
}

// A write-back from the file beside the image.
JournalRecord writeBack(uint64_t length = kPartLength)
{
    JournalRecord r;
    r.kind = JournalRecord::Commit;
    r.writeBack = true;
    r.writeBackAt = kPart;
    r.writeBackLength = length;
    // The partition the volume was made for, as the engine names it.
    r.partStart = kPart;
    r.partLength = length;
    return r;
}

void nothing(const SafetyDisk &, const std::string &) {}

class PlantedJournal : public ::testing::TestWithParam<Forged> {};

TEST_P(PlantedJournal, IsSetAsideAndNothingIsTouched)
{
    const Forged &c = GetParam();
    SafetyDisk disk(Fs::Ext4, 16, 48);
    const std::string other = disk.dir() + "/other", victim = other + "/victim.txt";
    sh("mkdir " + q(other) + " && head -c 2000000 /dev/urandom > " + q(victim));
    c.plant(disk, victim);
    {
        // Written by the engine's own journal, bound to the image: only the record's content is
        // wrong, not its form or its image.
        DiskImage image;
        ASSERT_EQ(image.open(disk.path(), false), VE_OK);
        Journal journal(Journal::pathFor(disk.path()), &image);
        ASSERT_EQ(journal.write(c.record(disk, victim), c.backup.data(), c.backup.size()), VE_OK);
    }
    const std::string image = digest(disk.path()), before = digest(victim);

    const std::string log = start(disk);
    EXPECT_EQ(digest(victim), before);
    EXPECT_EQ(digest(disk.path()), image);
    EXPECT_TRUE(exists(Journal::pathFor(disk.path()) + ".set-aside")) << log;
    EXPECT_NE(log.find("set aside"), std::string::npos) << log;
    EXPECT_NE(log.find(c.why), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Records, PlantedJournal,
    ::testing::Values(
        Forged{"write_back_from_a_second_name_of_a_file_elsewhere",
               [](const SafetyDisk &disk, const std::string &victim) {
                   ASSERT_EQ(::link(victim.c_str(), Journal::writeBackFor(disk.path()).c_str()), 0);
               },
               [](const SafetyDisk &, const std::string &) { return writeBack(); }, {}, "hard link"},
        Forged{"write_back_through_a_link_at_its_name",
               [](const SafetyDisk &disk, const std::string &victim) {
                   ASSERT_EQ(::symlink(victim.c_str(), Journal::writeBackFor(disk.path()).c_str()), 0);
               },
               [](const SafetyDisk &, const std::string &) { return writeBack(); }, {}, "is a link"},
        Forged{"move_past_the_end_of_the_image", nothing,
               [](const SafetyDisk &, const std::string &) { return move(kPart, 150 * kMiB * 512, kPartLength, 1 << 20); },
               {}, "outside the image"},
        Forged{"move_over_the_partition_table", nothing,
               [](const SafetyDisk &, const std::string &) { return move(kPart, 0, kPartLength, 1 << 20); }, {},
               "which its move did not overwrite"},
        Forged{"bytes_kept_for_the_boot_sector_of_the_disk", nothing,
               [](const SafetyDisk &, const std::string &) {
                   JournalRecord r = move(kPart, kPart + (16 << 20), kPartLength);
                   r.backupAt = 0;
                   return r;
               },
               std::vector<uint8_t>(512, 0xEE), "belong outside its move"},
        Forged{"lanes_keeping_bytes_that_are_not_their_far_blocks", nothing,
               [](const SafetyDisk &, const std::string &) {
                   JournalRecord r = move(kPart, kPart + (1 << 20), kPartLength);
                   r.sectionLength = kPartLength;
                   r.laneLength = 4 << 20;
                   r.laneDone = 1 << 20;
                   return r;
               },
               std::vector<uint8_t>(512, 0xEE), "not its lanes' far blocks"},
        Forged{"lanes_of_a_move_by_a_sector", nothing,
               [](const SafetyDisk &, const std::string &) {
                   JournalRecord r = move(kPart, kPart + 512, kPartLength);
                   r.sectionLength = kPartLength;
                   r.laneLength = 1024;
                   return r;
               },
               {}, "not of a move that goes in lanes"},
        Forged{"table_sector_inside_the_partition", nothing,
               [](const SafetyDisk &, const std::string &) {
                   JournalRecord r;
                   r.kind = JournalRecord::Commit;
                   std::array<uint8_t, 512> garbage{};
                   garbage.fill(0xEE);
                   r.sectors.push_back({16 * kMiB + 2, garbage});
                   return r;
               },
               {}, "no part of the partition table"},
        Forged{"write_back_over_part_of_a_partition", nothing,
               [](const SafetyDisk &, const std::string &) { return writeBack(1 << 20); }, {},
               "not the partition its table names there"},
        Forged{"patch_outside_its_partition", nothing,
               [](const SafetyDisk &, const std::string &) {
                   JournalRecord r;
                   r.kind = JournalRecord::Patch;
                   r.partStart = kPart;
                   r.partLength = kPartLength;
                   r.extents.push_back({0, 512});
                   return r;
               },
               std::vector<uint8_t>(512, 0xEE), "outside the partition it names"},
        Forged{"resize_where_no_partition_starts", nothing,
               [](const SafetyDisk &, const std::string &) { return resize(kPart + (1 << 20), 1 << 20); }, {},
               "no partition of the image starts at sector"},
        Forged{"resize_past_the_end_of_the_image", nothing,
               [](const SafetyDisk &, const std::string &) { return resize(kPart, 200 * kMiB * 512); }, {},
               "outside the image"},
        Forged{"resize_undone_through_a_link_at_its_log",
               [](const SafetyDisk &disk, const std::string &victim) {
                   ASSERT_EQ(::symlink(victim.c_str(), Journal::undoLogFor(disk.path()).c_str()), 0);
               },
               [](const SafetyDisk &, const std::string &) { return resize(kPart, kPartLength); }, {}, "is a link"}),
    [](const ::testing::TestParamInfo<Forged> &info) { return std::string(info.param.name); });

// A move to toMiB killed half-way on a disk like disk, whose journal is then kept aside.
std::string killedMoveJournal(const SafetyDisk &disk, uint64_t toMiB)
{
    const bool killed = killedIn([&] {
        uint64_t count = 0;
        Engine engine({disk.path()}, [&] { return std::make_unique<KillingImage>(10, &count); });
        engine.OpAddMove(0, 1, toMiB * kMiB, (toMiB + 48) * kMiB);
        engine.OpCommit();
    });
    if (!killed)
        return std::string();
    const std::string kept = disk.dir() + "/kept-journal";
    sh("cp " + q(Journal::pathFor(disk.path())) + " " + q(kept));
    return kept;
}

class GenuineJournal : public ::testing::TestWithParam<uint64_t> {};

// A genuine journal beside the image it was written for, after that image was put back from a
// backup, and beside another image of the same name and layout: neither state is the one the
// journal's move relies on. The move goes to the MiB given: by a step of its own, or in lanes.
TEST_P(GenuineJournal, BesideARestoredImageOrAnotherImageIsSetAside)
{
    SafetyDisk disk(Fs::Ext4, 16, 48);
    const std::string kept = killedMoveJournal(disk, GetParam());
    ASSERT_NE(kept, "") << "the move ran to its end";
    SafetyDisk another(Fs::Ext4, 16, 48);

    disk.restore();
    for (const SafetyDisk *d : {&disk, &another}) {
        sh("cp " + q(kept) + " " + q(Journal::pathFor(d->path())));
        const std::string image = digest(d->path());
        const std::string log = start(*d);
        EXPECT_EQ(digest(d->path()), image) << log;
        EXPECT_NE(log.find("set aside"), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, GenuineJournal, ::testing::Values(32, 17),
                         [](const ::testing::TestParamInfo<uint64_t> &info) {
                             return info.param == 17 ? std::string("by_one_mib_in_lanes") : std::string("by_16_mib");
                         });

struct PlantedName {
    const char *name;
    const char *suffix; // after the image's name
    bool fifo;          // else a link to a file of the user's
    int answer;         // of a commit that needs the name
};

void PrintTo(const PlantedName &c, std::ostream *os)
{
    *os << c.name;
}

class PlantedAtOwnName : public ::testing::TestWithParam<PlantedName> {};

// A link is moved aside before anything could follow it, and the commit goes on with files of
// its own; a FIFO is left where it is and what needs its name is refused without waiting on it
// (at the journal's, every change of the disk).
TEST_P(PlantedAtOwnName, IsNeverFollowedNorWaitedOn)
{
    const PlantedName &c = GetParam();
    SafetyDisk disk(Fs::Ext4, 16, 48);
    const std::string at = disk.path() + c.suffix, target = disk.dir() + "/precious.txt";
    sh("head -c 100000 /dev/urandom > " + q(target));
    const std::string before = digest(target);
    if (c.fifo)
        ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
    else
        ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0);

    testing::internal::CaptureStderr();
    int answer = 0;
    {
        Engine engine({disk.path()});
        answer = engine.OpAddMove(0, 1, 32 * kMiB, 80 * kMiB);
        if (answer == VE_OK)
            answer = commitChecked(engine);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer) << log;
    EXPECT_EQ(digest(target), before);
    struct stat st {};
    if (c.fifo) {
        EXPECT_TRUE(::lstat(at.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    } else {
        EXPECT_NE(log.find("set aside " + at), std::string::npos) << log;
        EXPECT_TRUE(::lstat((at + ".set-aside").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    }
    uint64_t start = 0, length = 0;
    disk.entry(start, length);
    EXPECT_EQ(start, (c.answer == VE_OK ? 32 : 16) * kMiB);
    EXPECT_EQ(disk.problems(), "");
}

INSTANTIATE_TEST_SUITE_P(Names, PlantedAtOwnName,
                         ::testing::Values(PlantedName{"link_at_the_journal", ".velnar-journal", false, VE_OK},
                                           PlantedName{"link_at_the_undo_log", ".velnar-undo", false, VE_OK},
                                           PlantedName{"link_at_the_write_back_file", ".velnar-part", false, VE_OK},
                                           PlantedName{"link_at_the_letters_file", ".velnar", false, VE_OK},
                                           PlantedName{"link_at_the_letters_temporary_file", ".velnar.tmp", false, VE_OK},
                                           PlantedName{"fifo_at_the_journal", ".velnar-journal", true, VE_EBUSY},
                                           PlantedName{"fifo_at_the_letters_temporary_file", ".velnar.tmp", true,
                                                       VE_WRITE_DISK}),
                         [](const ::testing::TestParamInfo<PlantedName> &info) { return std::string(info.param.name); });

} // namespace
