// A journal beside an image that is no longer the one it was written for. Images are put back
// from copies made before a change, and another image takes the place of one with the files
// beside it: a move killed at each of its steps, then the copy from before the move put back (a
// sparse copy and a fully written one), and an ext4 grow killed after its resizer wrote, then
// another volume behind the same table put in its place; a FAT32 grown or converted, killed, then
// its copy from before put back. Each start must leave the image byte for byte as it was put
// there, and set aside a journal whose record it does not hold, saying why.
#include "Engine.h"
#include "Journal.h"
#include "SafetyDisk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <vector>

using namespace velnar;

namespace {

// True when the two files hold the same bytes (a hole reads as zeros).
bool sameBytes(const std::string &a, const std::string &b)
{
    int status = 0;
    sh("cmp -s " + q(a) + " " + q(b), &status);
    return status == 0;
}

// Copies from to to, sparse (holes where from reads zeros) or with every block written.
void copyImage(const std::string &from, const std::string &to, bool sparse)
{
    must("cp --sparse=" + std::string(sparse ? "always " : "never ") + q(from) + " " + q(to));
}

// What the engine leaves beside the image: its journal, sidecar, set-aside copies, undo logs.
void clearBeside(const SafetyDisk &disk)
{
    sh("rm -f " + q(disk.path()) + ".velnar* " + q(disk.dir()) + "/velnar-*");
}

// The start of an engine on the image, with what it logged.
std::string start(const std::string &image)
{
    testing::internal::CaptureStderr();
    {
        Engine engine({image});
    }
    return testing::internal::GetCapturedStderr();
}

struct MoveCase {
    const char *name;
    uint64_t startMiB, lengthMiB, diskMiB;
    int64_t shiftSectors;
    // Killed only at the last few points: its data moved, its table still to come.
    bool atTheEnd;
    // The volume mostly zeros (holes in the sparse copy), a 4 KiB block of data half a MiB past
    // every MiB: between the places a sample of it would look.
    bool mostlyEmpty = false;
};

// Zeros over the partition [startMiB, +lengthMiB), but for a numbered block half a MiB into each
// of its MiBs.
void emptyButForABlockPerMiB(const std::string &image, uint64_t startMiB, uint64_t lengthMiB)
{
    const uint64_t mib = kMiB * 512;
    must("fallocate --punch-hole -o " + std::to_string(startMiB * mib) + " -l " + std::to_string(lengthMiB * mib) + " "
         + q(image) + " && for i in $(seq 0 " + std::to_string(lengthMiB - 1) + "); do yes \"block $i\" | head -c 4096 | "
         "dd of=" + q(image) + " bs=4096 seek=$(( (" + std::to_string(startMiB) + " + i) * 256 + 128 )) conv=notrunc "
         "status=none; done");
}

void PrintTo(const MoveCase &c, std::ostream *os)
{
    *os << c.name;
}

int commitMove(const std::string &image, const MoveCase &c, const Engine::ImageFactory &makeImage)
{
    Engine engine({image}, makeImage);
    const uint64_t to = uint64_t(int64_t(c.startMiB * kMiB) + c.shiftSectors);
    const int rc = engine.OpAddMove(0, 1, to, to + c.lengthMiB * kMiB);
    return rc != VE_OK ? rc : engine.OpCommit();
}

class RestoredBeforeMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(RestoredBeforeMove, JournalIsSetAsideAndTheCopyStaysAsItWas)
{
    const MoveCase &c = GetParam();
    SafetyDisk disk(Fs::Ext4, c.startMiB, c.lengthMiB, c.diskMiB);
    if (c.mostlyEmpty)
        emptyButForABlockPerMiB(disk.path(), c.startMiB, c.lengthMiB);
    const std::string kept = disk.dir() + "/before-move.img";
    must("cp --sparse=always " + q(disk.path()) + " " + q(disk.dir() + "/made.img"));
    for (const bool sparse : {true, false}) {
        // The counting run, the killed ones and the copy put back all start from one image.
        copyImage(disk.dir() + "/made.img", kept, sparse);
        clearBeside(disk);
        copyImage(kept, disk.path(), sparse);

        uint64_t events = 0;
        std::vector<uint64_t> flushes;
        ASSERT_EQ(commitMove(disk.path(), c, [&] { return std::make_unique<StepCounter>(&events, &flushes); }), VE_OK);
        // A kill at the first write after each step was made durable (and its record written).
        std::vector<uint64_t> points;
        if (c.atTheEnd) {
            for (uint64_t k = events > 8 ? events - 8 : 1; k <= events; ++k)
                points.push_back(k);
        } else {
            for (uint64_t f : flushes)
                points.push_back(f + 1);
        }
        int moved = 0;
        for (const uint64_t killAt : points) {
            SCOPED_TRACE(std::string(sparse ? "sparse" : "dense") + " copy, killed at " + std::to_string(killAt) + " of "
                         + std::to_string(events));
            clearBeside(disk);
            copyImage(kept, disk.path(), sparse);
            if (!killedIn([&] {
                    uint64_t count = 0;
                    commitMove(disk.path(), c, [&] { return std::make_unique<KillingImage>(killAt, &count); });
                }))
                continue; // the last points may come after the commit's end
            JournalRecord record;
            std::vector<uint8_t> backup;
            if (!Journal::load(Journal::pathFor(disk.path()), record, backup))
                continue;
            // A record whose step had changed nothing yet describes the copy as well: putting
            // back what it says writes the bytes already there.
            const bool changed = record.kind == JournalRecord::Commit || record.done > 0 || record.laneDone > 0;
            moved += changed;

            copyImage(kept, disk.path(), sparse);
            const std::string log = start(disk.path());
            EXPECT_TRUE(sameBytes(disk.path(), kept)) << "the image is not the copy put back\n" << log;
            EXPECT_NE(::access(Journal::pathFor(disk.path()).c_str(), F_OK), 0) << log;
            if (changed) {
                EXPECT_EQ(::access((Journal::pathFor(disk.path()) + ".set-aside").c_str(), F_OK), 0) << log;
                EXPECT_NE(log.find("set aside"), std::string::npos) << log;
            }
        }
        EXPECT_GT(moved, 0) << "no kill left a journal of moved data";
    }
    clearBeside(disk);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, RestoredBeforeMove,
    ::testing::Values(MoveCase{"right_by_one_mib_in_lanes", 4, 32, 48, int64_t(kMiB), false},
                      MoveCase{"left_by_one_mib_in_lanes", 5, 32, 48, -int64_t(kMiB), false},
                      MoveCase{"right_by_63_sectors", 4, 40, 56, 63, false},
                      MoveCase{"of_256_mib_by_8_mib_its_table_to_come", 4, 256, 272, 8 * int64_t(kMiB), true},
                      MoveCase{"mostly_empty_right_by_one_mib_in_lanes", 4, 32, 48, int64_t(kMiB), false, true},
                      MoveCase{"mostly_empty_right_by_63_sectors", 4, 40, 56, 63, false, true}),
    [](const ::testing::TestParamInfo<MoveCase> &info) { return std::string(info.param.name); });

// A change of a FAT32 volume in place (a grow) or into another (a conversion to NTFS), killed
// at each of its writes and flushes; then the copy from before the change put back, as it was or
// with 64 bytes of its last block of data changed (a backup taken a little earlier). The
// journal's record allows the volume only as it was or as the change leaves it: the copy as it
// was had the change not begun (nothing to finish), the other is not the record's at all.
// Either way the image stays the copy put back, byte for byte.
struct FatChange {
    const char *name;
    std::function<int(Engine &engine)> queue;
    // It writes the whole volume: a copy that differs anywhere is not the record's.
    bool writesAll;
};

void PrintTo(const FatChange &c, std::ostream *os)
{
    *os << c.name;
}

// Flips 64 bytes of the last 4 KiB block holding data in [at, +length) of the file.
void changeLastData(const std::string &path, uint64_t at, uint64_t length)
{
    for (uint64_t block = (at + length) / 4096; block-- > at / 4096;) {
        std::string bytes = readRange(path, block * 4096, 4096);
        if (bytes.find_first_not_of('\0') == std::string::npos)
            continue;
        for (size_t i = 1000; i < 1064; ++i)
            bytes[i] = char(bytes[i] ^ 0x5A);
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(block * 4096)), 4096);
        ::close(fd);
        return;
    }
    FAIL() << "no data in the volume";
}

class RestoredBeforeFatChange : public ::testing::TestWithParam<FatChange> {};

TEST_P(RestoredBeforeFatChange, ImageStaysTheCopyPutBack)
{
    const FatChange &c = GetParam();
    SafetyDisk disk(Fs::Fat32, 4, 40, 64);
    const std::string made = disk.dir() + "/made.img", kept = disk.dir() + "/before-change.img";
    copyImage(disk.path(), made, true);
    auto commit = [&](const Engine::ImageFactory &makeImage) {
        Engine engine({disk.path()}, makeImage);
        const int rc = c.queue(engine);
        return rc != VE_OK ? rc : engine.OpCommit();
    };
    uint64_t events = 0;
    ASSERT_EQ(commit([&] { return std::make_unique<KillingImage>(0, &events); }), VE_OK);
    int recorded = 0;
    for (const bool changed : {false, true}) {
        for (const bool sparse : {true, false}) {
            for (uint64_t killAt = 1; killAt <= events; ++killAt) {
                SCOPED_TRACE(std::string(changed ? "changed " : "") + (sparse ? "sparse" : "dense") + " copy, killed at "
                             + std::to_string(killAt) + " of " + std::to_string(events));
                clearBeside(disk);
                copyImage(made, disk.path(), true);
                if (!killedIn([&] {
                        uint64_t count = 0;
                        commit([&] { return std::make_unique<KillingImage>(killAt, &count); });
                    }))
                    continue;
                JournalRecord record;
                std::vector<uint8_t> backup;
                if (!Journal::load(Journal::pathFor(disk.path()), record, backup)
                    || (record.kind != JournalRecord::Patch && !record.writeBack))
                    continue;
                ++recorded;
                copyImage(made, kept, sparse);
                if (changed)
                    changeLastData(kept, 4 * kMiB * 512, 40 * kMiB * 512);
                copyImage(kept, disk.path(), sparse);
                const std::string log = start(disk.path());
                EXPECT_TRUE(sameBytes(disk.path(), kept)) << "the image is not the copy put back\n" << log;
                EXPECT_NE(::access(Journal::pathFor(disk.path()).c_str(), F_OK), 0) << log;
                if (changed && c.writesAll)
                    EXPECT_NE(log.find("set aside"), std::string::npos) << log;
            }
        }
    }
    EXPECT_GT(recorded, 0) << "no kill left the change's own record";
    clearBeside(disk);
}

INSTANTIATE_TEST_SUITE_P(
    InPlace, RestoredBeforeFatChange,
    ::testing::Values(FatChange{"fat32_grow",
                                [](Engine &e) {
                                    uint64_t lo = 0, hi = 0;
                                    const int rc = e.OpGetPartitionLimits(0, 1, &lo, &hi);
                                    return rc != VE_OK ? rc : e.OpAddResize(0, 1, 4 * kMiB, 4 * kMiB + hi);
                                },
                                false},
                      FatChange{"fat32_conversion",
                                [](Engine &e) {
                                    const ConvertPartitionParam param{FST_NTFS, PC_Primary, {}};
                                    return e.OpAddConvert(0, 1, &param);
                                },
                                true}),
    [](const ::testing::TestParamInfo<FatChange> &info) { return std::string(info.param.name); });

// An ext4 grow killed once its resizer had written (its undo log whole, the table to come),
// then put in the image's place: another volume made the same way, behind a byte-identical
// table (the undo log's old bytes are not this volume's); the copy from before the grow, sparse
// and dense (nothing to put back); and that copy with 64 bytes changed in a block the resizer
// rewrote, as an older backup would differ (neither what it held nor what the resizer wrote).
TEST(AnotherImageBesideAGrow, JournalIsSetAsideAndTheOtherImageStaysAsItWas)
{
    SafetyDisk disk(Fs::Ext4, 4, 32, 96);
    SafetyDisk another(Fs::Ext4, 4, 32, 96);
    must("dd if=" + q(disk.path()) + " of=" + q(another.path()) + " bs=512 count=1 conv=notrunc status=none");
    const std::string kept = disk.dir() + "/before-grow.img", other = another.path();
    copyImage(disk.path(), kept, true);
    // The volume's first 4 KiB block, past its superblock: the resizer rewrites the superblock.
    const std::string changed = disk.dir() + "/older.img";
    copyImage(kept, changed, true);
    must("printf '%064d' 7 | dd of=" + q(changed) + " bs=1 seek=" + std::to_string(4 * kMiB * 512 + 3000)
         + " conv=notrunc status=none");
    auto grow = [&](const Engine::ImageFactory &makeImage) {
        Engine engine({disk.path()}, makeImage);
        const int rc = engine.OpAddResize(0, 1, 4 * kMiB, 68 * kMiB);
        return rc != VE_OK ? rc : engine.OpCommit();
    };
    uint64_t events = 0;
    ASSERT_EQ(grow([&] { return std::make_unique<KillingImage>(0, &events); }), VE_OK);

    int resizes = 0;
    for (uint64_t killAt = 1; killAt <= events; ++killAt) {
        SCOPED_TRACE("killed at " + std::to_string(killAt) + " of " + std::to_string(events));
        clearBeside(disk);
        copyImage(kept, disk.path(), true);
        if (!killedIn([&] {
                uint64_t count = 0;
                grow([&] { return std::make_unique<KillingImage>(killAt, &count); });
            }))
            continue;
        JournalRecord record;
        std::vector<uint8_t> backup;
        if (!Journal::load(Journal::pathFor(disk.path()), record, backup) || record.kind != JournalRecord::Resize)
            continue;
        ++resizes;
        // The journal and the undo log beside it, as the kill left them, for each image put back.
        const std::string journal = Journal::pathFor(disk.path()), held = disk.dir() + "/held";
        must("rm -rf " + q(held) + " && mkdir " + q(held) + " && cp " + q(journal) + " "
             + q(Journal::undoLogFor(disk.path())) + " " + q(held));
        struct PutBack {
            const char *what;
            std::string image;
            bool sparse, setAside;
        };
        const PutBack puts[] = {{"another volume", other, true, true},
                                {"the sparse copy from before", kept, true, false},
                                {"the dense copy from before", kept, false, false},
                                {"an older copy", changed, true, true}};
        for (const PutBack &p : puts) {
            SCOPED_TRACE(p.what);
            sh("rm -f " + q(disk.path()) + ".velnar-*.set-aside*");
            must("cp " + q(held) + "/* " + q(disk.dir()));
            copyImage(p.image, disk.path(), p.sparse);
            const std::string log = start(disk.path());
            EXPECT_TRUE(sameBytes(disk.path(), p.image)) << "the image is not the one put there\n" << log;
            EXPECT_NE(::access(journal.c_str(), F_OK), 0) << log;
            if (p.setAside) {
                EXPECT_EQ(::access((journal + ".set-aside").c_str(), F_OK), 0) << log;
                EXPECT_NE(log.find("does not hold what"), std::string::npos) << log;
            } else {
                EXPECT_EQ(log.find("set aside"), std::string::npos) << log;
            }
        }
    }
    EXPECT_GT(resizes, 0) << "no kill left the grow's own record";
    clearBeside(disk);
}

} // namespace
