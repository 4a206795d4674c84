// Journals of the same user planted beside an image: a record of each kind with no samples at
// all, one whose samples were taken of another image, one whose table sector (or, for a patch,
// whose bytes) was changed after its samples were taken, and a move and a resize sampled on this
// very image but without the sums of the bytes they move or put back. Then records made by hand
// whose every sample and sum holds, but which describe nothing the engine writes: a move that
// would carry the zeros of free space over a partition, a patch made to look begun by a sector
// it does not write, a write-back over a partition other than the one it names. None may
// be acted on: the image stays byte for byte as it was, the journal is set aside with the reason,
// and the copy set aside holds the record, not the journal's room for backups.
#include "CommitContext.h"
#include "Engine.h"
#include "Journal.h"
#include "MbrCodec.h"
#include "MoveSums.h"
#include "SafetyDisk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace velnar;

namespace {

constexpr uint64_t kPart = 16 * kMiB * 512, kPartLength = 48 * kMiB * 512; // bytes

std::string digest(const std::string &path)
{
    return sh("sha256sum < " + q(path));
}

// The image's table as a commit writes it, its partitions shifted by the sectors given.
TableSectors tableOf(DiskImage &image, uint64_t shift = 0)
{
    DiskTable table;
    CommitContext::readTable(image, table);
    for (TableEntry &e : table.slots)
        if (e.type)
            e.start += shift;
    TableSectors out;
    for (const SectorImage &s : MbrCodec::encodeTable(table, [&](uint64_t s, uint8_t *out) {
             return image.readSectors(s, out, 1) == VE_OK;
         }))
        out.push_back({s.sector, s.bytes});
    return out;
}

struct Planted {
    JournalRecord record;
    std::vector<uint8_t> backup;
};

// The record of each kind as the engine would write it for the disk's one ext4 volume.
Planted recordOf(JournalRecord::Kind kind, DiskImage &image)
{
    Planted p;
    JournalRecord &r = p.record;
    r.kind = kind;
    switch (kind) {
    case JournalRecord::Move:
        // Moving right by 16 MiB, its last 16 MiB moved.
        r.src = kPart;
        r.dst = kPart + (16 << 20);
        r.length = kPartLength;
        r.done = 16 << 20;
        break;
    case JournalRecord::Commit:
        // The table after a move by 16 MiB: it points at data put there before.
        r.sectors = tableOf(image, 16 * kMiB);
        r.hasSidecar = true;
        break;
    case JournalRecord::Resize:
        r.sectors = tableOf(image);
        r.hasSidecar = true;
        r.partStart = r.undoAt = kPart;
        r.partLength = r.undoLength = kPartLength;
        break;
    case JournalRecord::Patch:
        // The superblock.
        r.partStart = kPart;
        r.partLength = kPartLength;
        r.extents.push_back({kPart + 1024, 1024});
        p.backup.assign(1024, 0xEE);
        break;
    case JournalRecord::None:
        break;
    }
    return p;
}

// Written by a journal bound to image, which samples it.
Planted bound(const std::string &journal, const std::string &imagePath, Planted p)
{
    DiskImage image;
    EXPECT_EQ(image.open(imagePath, false), VE_OK);
    {
        Journal j(journal, &image);
        EXPECT_EQ(j.write(p.record, p.backup.data(), p.backup.size()), VE_OK);
    }
    EXPECT_TRUE(Journal::load(journal, p.record, p.backup));
    return p;
}

// Written as it is: what a person writes with the journal's own format.
void asIs(const std::string &journal, const Planted &p)
{
    Journal j(journal);
    EXPECT_EQ(j.write(p.record, p.backup.data(), p.backup.size()), VE_OK);
}

// The sample a bound journal takes of the sector at at as the image holds it; with next, one
// that also accepts next's bytes (a sector the record writes).
JournalSample sectorSample(DiskImage &image, uint64_t at, const uint8_t *next = nullptr)
{
    uint8_t bytes[512];
    EXPECT_EQ(image.read(at, bytes, sizeof bytes), VE_OK);
    JournalSample s;
    s.at = at;
    s.length = sizeof bytes;
    s.crc[0] = Journal::checksum(bytes, sizeof bytes);
    if (next) {
        s.count = 2;
        s.crc[1] = Journal::checksum(next, sizeof bytes);
    }
    return s;
}

// A move by a MiB between the partition and the free MiB before it, which has carried a MiB:
// its sums are of the zeros that MiB holds, and a start would write them over the partition's
// first MiB. As a repair, bringing it back right; as the move, put back.
Planted zerosOfTheFreeMib(DiskImage &image, bool repair)
{
    Planted p;
    JournalRecord &r = p.record;
    r.kind = JournalRecord::Move;
    r.repair = repair;
    r.src = repair ? kPart - (1 << 20) : kPart;
    r.dst = repair ? kPart : kPart - (1 << 20);
    r.length = repair ? 1 << 20 : kPartLength;
    r.done = repair ? 0 : 1 << 20;
    r.partStart = kPart;
    r.partLength = kPartLength;
    MoveSums::add(r.sums, MoveSums::chunkFor(r.length), 0, nullptr, 1 << 20, false);
    r.samples.push_back(sectorSample(image, 0));
    return p;
}

// Zeros over the first sector of the ext superblock, sampled as the engine samples it: a patch
// that has not begun, made to look begun by one more thing said to hold its new bytes already.
Planted zerosOverTheSuperblock(DiskImage &image)
{
    Planted p;
    JournalRecord &r = p.record;
    r.kind = JournalRecord::Patch;
    r.partStart = kPart;
    r.partLength = kPartLength;
    r.extents.push_back({kPart + 1024, 512});
    p.backup.assign(512, 0);
    r.samples.push_back(sectorSample(image, kPart + 1024, p.backup.data()));
    return p;
}

// Made by a person with the journal's own format (rows of Forgery::ByHand).
using Plant = Planted (*)(const SafetyDisk &disk, DiskImage &image, const std::string &journal);

Planted repairFromTheFreeMib(const SafetyDisk &, DiskImage &image, const std::string &journal)
{
    const Planted p = zerosOfTheFreeMib(image, true);
    asIs(journal, p);
    return p;
}

Planted moveFromTheFreeMib(const SafetyDisk &, DiskImage &image, const std::string &journal)
{
    const Planted p = zerosOfTheFreeMib(image, false);
    asIs(journal, p);
    return p;
}

// The decoy: a sector of the partition the patch does not write, its "old" bytes not those it
// holds, its "new" ones those it holds.
Planted patchWithADecoySector(const SafetyDisk &, DiskImage &image, const std::string &journal)
{
    Planted p = zerosOverTheSuperblock(image);
    JournalSample decoy = sectorSample(image, kPart + 4096);
    decoy.count = 2;
    decoy.crc[1] = decoy.crc[0];
    decoy.crc[0] ^= 1;
    p.record.samples.push_back(decoy);
    asIs(journal, p);
    return p;
}

// The decoy: the sum of a volume written back (which a patch never has), not that of the sector
// it names.
Planted patchWithAWriteBackSum(const SafetyDisk &, DiskImage &image, const std::string &journal)
{
    Planted p = zerosOverTheSuperblock(image);
    p.record.writeBackAt = kPart + 4096;
    p.record.writeBackWas.push_back(JournalSum{0, 512, sectorSample(image, kPart + 4096).crc[0] ^ 1});
    asIs(journal, p);
    return p;
}

// A conversion's commit, bound to the image, naming a second partition (put in the free space
// at 64 MiB first) and writing back over the first: its file is the first's bytes but for a
// zeroed superblock. One chunk is said to have held other bytes before the write-back, so that
// it looks begun.
Planted writeBackOverAnotherPartition(const SafetyDisk &disk, DiskImage &image, const std::string &journal)
{
    const std::string file = Journal::writeBackFor(disk.path());
    must("printf 'start=" + std::to_string(64 * kMiB) + ", size=" + std::to_string(16 * kMiB) + ", type=83\\n' | sfdisk -q --append "
         + q(disk.path()) + " && dd if=" + q(disk.path()) + " of=" + q(file) + " bs=1M skip=16 count=48 conv=sparse status=none"
         + " && dd if=/dev/zero of=" + q(file) + " bs=1024 seek=1 count=1 conv=notrunc status=none");
    Planted p;
    JournalRecord &r = p.record;
    r.kind = JournalRecord::Commit;
    r.sectors = tableOf(image);
    r.writeBack = true;
    r.writeBackAt = kPart;
    r.writeBackLength = kPartLength;
    r.partStart = 64 * kMiB * 512;
    r.partLength = 16 * kMiB * 512;
    p = bound(disk.path() + ".velnar-sampled", disk.path(), p); // removed by restore()
    EXPECT_GT(p.record.writeBackWas.size(), 1u);
    p.record.writeBackWas.back().crc ^= 1;
    asIs(journal, p);
    return p;
}

enum class Forgery { NoSamples, AnotherImage, ChangedAfterSampling, WithoutSums, ByHand };

struct ForgedCase {
    const char *name;
    JournalRecord::Kind kind;
    Forgery forgery;
    const char *why; // in the log's reason
    Plant plant = nullptr; // Forgery::ByHand
};

void PrintTo(const ForgedCase &c, std::ostream *os)
{
    *os << c.name;
}

// One disk for every case (put back before each), and another behind the same table to the
// byte: only what lies behind it differs.
class PlantedRecord : public ::testing::TestWithParam<ForgedCase> {
public:
    static void SetUpTestSuite()
    {
        s_disk = new SafetyDisk(Fs::Ext4, 16, 48);
        s_another = new SafetyDisk(Fs::Ext4, 16, 48);
        must("dd if=" + q(s_disk->path()) + " of=" + q(s_another->path()) + " bs=512 count=1 conv=notrunc status=none");
    }
    static void TearDownTestSuite()
    {
        delete s_disk;
        delete s_another;
    }

protected:
    static SafetyDisk *s_disk, *s_another;
};

SafetyDisk *PlantedRecord::s_disk = nullptr;
SafetyDisk *PlantedRecord::s_another = nullptr;

TEST_P(PlantedRecord, IsSetAsideAndTheImageIsUntouched)
{
    const ForgedCase &c = GetParam();
    const SafetyDisk &disk = *s_disk, &another = *s_another;
    disk.restore();
    const std::string journal = Journal::pathFor(disk.path());

    DiskImage image;
    ASSERT_EQ(image.open(disk.path(), false), VE_OK);
    Planted p = recordOf(c.kind, image);
    switch (c.forgery) {
    case Forgery::NoSamples:
        if (c.kind == JournalRecord::Move) {
            p.record.partStart = kPart;
            p.record.partLength = kPartLength;
        }
        asIs(journal, p);
        break;
    case Forgery::AnotherImage:
        bound(journal, another.path(), p);
        break;
    case Forgery::WithoutSums:
        bound(journal, disk.path(), p);
        break;
    case Forgery::ChangedAfterSampling: {
        p = bound(disk.path() + ".velnar-sampled", disk.path(), p); // removed by restore()
        std::array<uint8_t, 512> mbr = p.record.sectors.empty() ? tableOf(image).front().second : p.record.sectors.front().second;
        mbr[440] ^= 0xFF; // the disk's identifier: the same partitions, another sector
        if (c.kind == JournalRecord::Move) {
            // The repair of a move, bringing the MBR along.
            p.record.repair = true;
            p.record.sectors = {{0, mbr}};
        } else if (c.kind == JournalRecord::Patch) {
            p.backup[100] ^= 0xFF;
        } else {
            p.record.sectors.front().second = mbr;
        }
        asIs(journal, p);
        break;
    }
    case Forgery::ByHand:
        p = c.plant(disk, image, journal);
        break;
    }
    image.close();
    const std::string before = digest(disk.path());

    testing::internal::CaptureStderr();
    {
        Engine engine({disk.path()});
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(digest(disk.path()), before) << log;
    EXPECT_NE(log.find("set aside"), std::string::npos) << log;
    EXPECT_NE(log.find(c.why), std::string::npos) << log;
    struct stat st {};
    ASSERT_EQ(::stat((journal + ".set-aside").c_str(), &st), 0) << log;
    EXPECT_LE(uint64_t(st.st_size), 256 * 1024 + p.backup.size()) << "more than the record was kept";
    EXPECT_NE(::access(journal.c_str(), F_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PlantedRecord,
    ::testing::Values(
        ForgedCase{"move_with_no_samples", JournalRecord::Move, Forgery::NoSamples, "no sample"},
        ForgedCase{"move_sampled_on_another_image", JournalRecord::Move, Forgery::AnotherImage, "no sum of the bytes"},
        ForgedCase{"move_sampled_here_without_sums", JournalRecord::Move, Forgery::WithoutSums, "no sum of the bytes"},
        ForgedCase{"move_repair_bringing_the_mbr", JournalRecord::Move, Forgery::ChangedAfterSampling,
                   "which its move did not overwrite"},
        ForgedCase{"commit_with_no_samples", JournalRecord::Commit, Forgery::NoSamples, "no sample"},
        ForgedCase{"commit_sampled_on_another_image", JournalRecord::Commit, Forgery::AnotherImage, "expects at sector"},
        ForgedCase{"commit_with_a_changed_table_sector", JournalRecord::Commit, Forgery::ChangedAfterSampling,
                   "which it holds no sample of"},
        ForgedCase{"resize_with_no_samples", JournalRecord::Resize, Forgery::NoSamples, "no sample"},
        // What it puts back proves itself by the sums its undo log keeps, which only the log the
        // record names by its id holds (another image under such a log: AnotherImageBesideAGrow).
        ForgedCase{"resize_sampled_here_without_its_log", JournalRecord::Resize, Forgery::WithoutSums,
                   "no sum of what its undo log puts back"},
        ForgedCase{"resize_with_a_changed_table_sector", JournalRecord::Resize, Forgery::ChangedAfterSampling,
                   "which it holds no sample of"},
        ForgedCase{"patch_with_no_samples", JournalRecord::Patch, Forgery::NoSamples, "no sample"},
        ForgedCase{"patch_sampled_on_another_image", JournalRecord::Patch, Forgery::AnotherImage, "expects at sector"},
        ForgedCase{"patch_with_bytes_changed_after_sampling", JournalRecord::Patch, Forgery::ChangedAfterSampling,
                   "not those it sampled"},
        ForgedCase{"repair_bringing_the_free_mib_over_the_partition", JournalRecord::Move, Forgery::ByHand,
                   "are not those its move left there", repairFromTheFreeMib},
        ForgedCase{"move_put_back_from_the_free_mib", JournalRecord::Move, Forgery::ByHand,
                   "are not those its move left there", moveFromTheFreeMib},
        ForgedCase{"patch_begun_by_a_sector_it_does_not_write", JournalRecord::Patch, Forgery::ByHand,
                   "which it does not write", patchWithADecoySector},
        ForgedCase{"patch_begun_by_a_write_back_sum", JournalRecord::Patch, Forgery::ByHand,
                   "a change of a file system's metadata never does", patchWithAWriteBackSum},
        ForgedCase{"write_back_over_another_partition_than_it_names", JournalRecord::Commit, Forgery::ByHand,
                   "is not the partition it names", writeBackOverAnotherPartition}),
    [](const ::testing::TestParamInfo<ForgedCase> &info) { return std::string(info.param.name); });

} // namespace
