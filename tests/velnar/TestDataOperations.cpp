// Operations that move data or make file systems, committed and then checked with tools we did
// not write (sfdisk, blkid, mtools).
#include "CommitCheck.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

using velnar::Engine;

namespace {

// Names a volume inside the image for the -i option of mtools, which takes a byte offset after
// "@@". Sector 2048 gives @@1048576. The single quotes are for the shell, so the result goes into
// a command line as it is.
std::string at(const ImageBuilder &img, uint64_t sector)
{
    return "'" + img.path() + "@@" + std::to_string(sector * 512) + "'";
}

// Probes the image directly at the volume's byte offset. The answer keeps blkid's newline, so
// expected values are written "OLD\n"; a tag that is not found gives an empty string and fails the
// comparison.
std::string blkid(const ImageBuilder &img, uint64_t sector, const char *tag)
{
    return runShell("blkid -p -O " + std::to_string(sector * 512) + " -o value -s " + tag + " '" + img.path() + "'");
}

// Puts four bytes together lowest first, whatever the host's byte order: 00 A0 00 00 reads as
// 40960. The buffer starts zeroed, so a file that cannot be opened or is too short reads as zeros
// instead of leftover memory.
uint32_t le32At(const ImageBuilder &img, uint64_t byteOffset)
{
    std::ifstream in(img.path(), std::ios::binary);
    in.seekg(std::streamoff(byteOffset));
    unsigned char b[4] = {};
    in.read(reinterpret_cast<char *>(b), 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The whole text of the file beside the image, or an empty string when it cannot be opened.
std::string sidecar(const ImageBuilder &img)
{
    std::ifstream in(img.sidecarPath());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// 256 MiB: FAT16 "OLD" at 2048 + 65536 holding HELLO.TXT, free space after it.
struct DataDisk {
    // The table comes first, then the file system inside its partition, then the file inside that.
    // A failed mcopy is recorded with EXPECT, since ASSERT returns and cannot be used in a
    // constructor; the test body still runs after it.
    DataDisk() : img(524288)
    {
        img.sfdisk("start=2048, size=65536, type=6\n");
        img.makeFileSystem("fat16", 2048, 65536, "OLD");
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before mcopy reads it.
        std::ofstream(file) << "the payload must survive\n";
        int status = 0;
        const std::string out = runShell("mcopy -i " + at(img, 2048) + " '" + file + "' ::HELLO.TXT", &status);
        EXPECT_EQ(status, 0) << out;
    }
    ImageBuilder img;
    // Must stay declared after img: members are initialised in declaration order, and this one
    // asks img for its path.
    std::string file = img.path() + ".hello";
};

} // namespace

// The volume goes from [2048, 67584) to [40960, 106496), so 26624 sectors belong to both the old
// place and the new one. A copy in the wrong direction would overwrite data not yet read, which
// the file's text would show.
TEST(DataOperations, MoveOverlappingKeepsTheFiles)
{
    DataDisk disk;
    Engine engine({disk.img.path()});
    // The resize after this names the new start, 40960, so it is judged against the queued layout.
    // Its end, 340960, still lies on the disk of 524288 sectors, so lack of room is not what
    // refuses it.
    ASSERT_EQ(engine.OpAddMove(0, 1, 40960, 40960 + 65536), VE_OK);
    // Its allocation tables cannot reach that far: the grow is refused when it is asked for.
    EXPECT_EQ(engine.OpAddResize(0, 1, 40960, 40960 + 300000), VE_INVALID_PARTITION_LENGTH);
    // The refused resize left nothing behind: only the move is carried out, and the size stays
    // 65536.
    EXPECT_EQ(commitChecked(engine), VE_OK);

    const auto dumped = disk.img.dump();
    ASSERT_EQ(dumped.size(), 1u) << disk.img.dumpText();
    EXPECT_EQ(dumped[0].start, 40960u);
    EXPECT_EQ(dumped[0].size, 65536u);
    // The boot sector knows where its partition now starts.
    EXPECT_EQ(le32At(disk.img, 40960ull * 512 + 28), 40960u);
    EXPECT_EQ(runShell("mtype -i " + at(disk.img, 40960) + " ::HELLO.TXT"), "the payload must survive\n");
    EXPECT_EQ(blkid(disk.img, 40960, "LABEL"), "OLD\n");
}

// The partition grows by 65536 sectors, and the free space must grow by more than 60000 of them.
// The difference leaves room for the file system's own new tables; a grow of the partition entry
// alone would leave the free space as it was.
TEST(DataOperations, GrowTakesTheFileSystemAlong)
{
    ImageBuilder img(262144);
    img.sfdisk("start=2048, size=32768, type=83\n");
    img.makeFileSystem("ext2", 2048, 32768, "grow");
    Engine engine({img.path()});
    // Read before the resize is queued, and signed so that the sum and comparison below are done
    // in signed arithmetic.
    const int64_t freeBefore = recordNumbered(engine, 0, 1).FreeSectors;
    ASSERT_EQ(engine.OpAddResize(0, 1, 2048, 2048 + 98304), VE_OK);
    ASSERT_EQ(commitChecked(engine), VE_OK);
    EXPECT_EQ(img.dump()[0].size, 98304u);
    EXPECT_GT(int64_t(recordNumbered(engine, 0, 1).FreeSectors), freeBefore + 60000);
    EXPECT_EQ(blkid(img, 2048, "LABEL"), "grow\n");
}

// Five changes share one commit, and the later ones build on the earlier: the format names
// partition 2, which exists only in the queue until then. The first volume changes label and
// letter but must keep its file.
TEST(DataOperations, FormatLabelAndLetterChanges)
{
    DataDisk disk;
    Engine engine({disk.img.path()});
    // Zeroed, so no file system is asked for here; the separate format below supplies it.
    CreatePartitionParam create{};
    create.StartOffSet = 67584;
    create.PartitionLenght = 65536;
    create.PartitionClass = PC_Primary;
    uint32_t region = 0;
    // A create is addressed by the record number of the free region, not by a sector. With several
    // free regions the last one listed would win.
    for (const PartitionInfo &r : recordsOf(engine, 0))
        if (r.PartitionType == PSI_Unallocated)
            region = r.part_num;
    ASSERT_EQ(engine.OpAddCreate(0, int(region), &create), VE_OK);
    FormatPartitionParam format{FST_NTFS, 0, {}};
    const std::u16string fresh = u"FRESH";
    // Copies no terminator; the zeros from the initialisation end the string.
    std::copy(fresh.begin(), fresh.end(), format.PartitionVolume);
    ASSERT_EQ(engine.OpAddFormat(0, 2, &format), VE_OK);
    ASSERT_EQ(engine.OpAddSetLabel(0, 1, u"RENAMED"), VE_OK);
    ASSERT_EQ(engine.OpAddChangeLetter(0, 1, 'M'), VE_OK);
    ASSERT_EQ(commitChecked(engine), VE_OK);

    EXPECT_EQ(blkid(disk.img, 67584, "TYPE"), "ntfs\n");
    EXPECT_EQ(blkid(disk.img, 67584, "LABEL"), "FRESH\n");
    EXPECT_EQ(blkid(disk.img, 2048, "LABEL"), "RENAMED\n");
    EXPECT_EQ(runShell("mtype -i " + at(disk.img, 2048) + " ::HELLO.TXT"), "the payload must survive\n");
    // The letter is kept beside the image, as a line keyed by the volume's start sector, so this
    // is checked as text and not with a disk tool.
    EXPECT_NE(sidecar(disk.img).find("letter 2048 M"), std::string::npos) << sidecar(disk.img);
    // The table's type byte must follow the format to NTFS, as the create named no file system.
    EXPECT_EQ(disk.img.dump()[1].type, 0x07u);
}

// The target is twice the size of the source, yet the partition must keep its start and length.
// The delete that follows empties the target only, which shows that the two disks are not mixed
// up.
TEST(DataOperations, CopyDiskThenDeleteAll)
{
    DataDisk source;
    // Written before the engine is built, so that the original already owns C when letters are
    // given out.
    std::ofstream(source.img.sidecarPath()) << "letter 2048 C\n";
    ImageBuilder target(1048576, "target.img");
    Engine engine({source.img.path(), target.path()});
    uint32_t letters = 0;
    engine.OpGetAvailableDriveLetters(&letters);
    ASSERT_EQ(engine.OpCopyDisk(0, 1, letters), VE_OK);
    ASSERT_EQ(commitChecked(engine), VE_OK);

    // The sizes are compared with ASSERT first, because the lines after it index both tables.
    const auto from = source.img.dump(), to = target.dump();
    ASSERT_EQ(to.size(), from.size()) << target.dumpText();
    EXPECT_EQ(to[0].start, from[0].start);
    EXPECT_EQ(to[0].size, from[0].size);
    EXPECT_EQ(to[0].type, from[0].type);
    EXPECT_EQ(runShell("mtype -i " + at(target, 2048) + " ::HELLO.TXT"), "the payload must survive\n");
    // The copy gets its own letter: C stays with the original.
    EXPECT_STREQ(recordNumbered(engine, 1, 1).DriveLetter, "D:");

    // Zero in the first field asks for a plain delete; the shredding deletes elsewhere in these
    // tests pass 1.
    const RemovePartitionParam wipe{0, 0};
    ASSERT_EQ(engine.OpAddDeleteAll(1, &wipe), VE_OK);
    ASSERT_EQ(commitChecked(engine), VE_OK);
    EXPECT_TRUE(target.dump().empty()) << target.dumpText();
    EXPECT_EQ(source.img.dump().size(), 1u);
}

// Asks which cluster sizes fit the length, creates a volume without naming one, and expects the
// offered default. At four sectors a cluster, 8192 sectors hold at most 2048 clusters, far under
// the 4085 that FAT16 needs.
TEST(DataOperations, DefaultClusterSizeIsTheOneOffered)
{
    // On 4 MiB the formatter's own choice would make too few clusters for FAT16.
    DataDisk disk;
    Engine engine({disk.img.path()});
    uint32_t lo = 0, def = 0, hi = 0;
    ASSERT_EQ(engine.OpGetAvailableClusterSectorsFAT16(8192, &lo, &def, &hi), VE_OK);
    CreatePartitionParam create{};
    create.StartOffSet = 67584;
    create.PartitionLenght = 8192;
    create.PartitionClass = PC_Primary;
    // Naming a file system here makes the create format the partition too; no separate format is
    // queued.
    create.PartitionFilesystemType = FST_FAT16;
    uint32_t region = 0;
    for (const PartitionInfo &r : recordsOf(engine, 0))
        if (r.PartitionType == PSI_Unallocated)
            region = r.part_num;
    ASSERT_EQ(engine.OpAddCreate(0, int(region), &create), VE_OK);
    ASSERT_EQ(commitChecked(engine), VE_OK);
    // VERSION is asked for because TYPE answers "vfat" for every FAT width and would not reveal a
    // FAT12.
    EXPECT_EQ(blkid(disk.img, 67584, "VERSION"), "FAT16\n");
    IFileSystemInfo *info = nullptr;
    ASSERT_EQ(engine.QueryFileSystemInfo(0, &info, 2), VE_OK);
    EXPECT_EQ(uint32_t(info->GetSectorsPerCluster()), def);
}

namespace {

// 256 MiB: FAT16 "FILES" at 65536 + 65536 holding three files put there by mcopy (one spans
// several copy chunks), free space on both sides.
constexpr uint64_t kFilesAt = 65536, kFilesLength = 65536;

// Keeps the checksum of each file as it was put in, so that expectWhole can judge the volume
// wherever an operation has left it, on this image or another.
struct FilesDisk {
    explicit FilesDisk(const char *name = "files.img") : img(524288, name)
    {
        img.sfdisk("start=65536, size=65536, type=6\n");
        img.makeFileSystem("fat16", kFilesAt, kFilesLength, "FILES");
        put("SMALL.TXT", 1000);
        // The odd 17 bytes make the file end partway through a sector.
        put("BIG.BIN", 9 * 1024 * 1024 + 17);
        put("MID.BIN", 700000);
    }
    // Makes a random file, copies it into the volume and records its sum; the && chain stops at
    // the first failure. The sum is read from standard input, so its output names no path and can
    // be compared as a whole with that of a pipe. ASSERT leaves only this function, so the
    // constructor goes on.
    void put(const std::string &name, uint64_t bytes)
    {
        const std::string local = img.path() + "." + name;
        int status = 0;
        const std::string out = runShell("head -c " + std::to_string(bytes) + " /dev/urandom > '" + local + "' && mcopy -i "
                                             + at(img, kFilesAt) + " '" + local + "' ::" + name + " && sha256sum < '"
                                             + local + "'",
                                         &status);
        ASSERT_EQ(status, 0) << out;
        sums[name] = out;
    }
    // The files, the checker and the boot sector's own idea of where it starts, for the volume
    // now at sector `where` of `image`.
    void expectWhole(const ImageBuilder &image, uint64_t where, uint64_t length = kFilesLength) const
    {
        // The file is streamed out of the image and hashed. One that is missing hashes as empty
        // input, so it shows up as a different sum.
        for (const auto &f : sums)
            EXPECT_EQ(runShell("mcopy -n -i " + at(image, where) + " ::" + f.first + " - | sha256sum"), f.second) << f.first;
        int status = 0;
        // The checker gets a copy cut out of the image, since it takes no offset. Its status is
        // saved in s before rm runs and handed back by exit; otherwise a successful rm would hide
        // what it found. When dd fails, the checker is skipped and dd's status is reported.
        const std::string report =
            runShell("dd if='" + image.path() + "' of='" + image.path() + ".fat' bs=1M iflag=skip_bytes,count_bytes skip="
                         + std::to_string(where * 512) + " count=" + std::to_string(length * 512) + " conv=sparse status=none && fsck.fat -n '"
                         + image.path() + ".fat'; s=$?; rm -f '" + image.path() + ".fat'; exit $s",
                     &status);
        EXPECT_EQ(status, 0) << report;
        // Byte 28 of a FAT boot sector holds the number of sectors before the volume, so every
        // move or copy to another start has to rewrite it.
        EXPECT_EQ(le32At(image, where * 512 + 28), where);
        EXPECT_EQ(blkid(image, where, "TYPE"), "vfat\n");
        EXPECT_EQ(blkid(image, where, "LABEL"), "FILES\n");
    }
    ImageBuilder img;
    std::map<std::string, std::string> sums;
};

// Finds the free region whose half-open range holds the sector and returns its record number. Look
// it up again after a commit, since the layout it was read from may have changed. When nothing
// matches, the test is marked failed and goes on with 0.
uint32_t freeRegionAt(IEngineOps &ops, int disk, uint64_t sector)
{
    for (const PartitionInfo &r : recordsOf(ops, disk))
        if (r.PartitionType == PSI_Unallocated && r.StartingOffset <= sector && sector < r.StartingOffset + r.PartitionLength)
            return r.part_num;
    ADD_FAILURE() << "no free region holds sector " << sector;
    return 0;
}

// Where a case expects its volume: the disk's index in the engine's list, then start and length in
// sectors.
struct Placed {
    int disk;
    uint64_t start, length;
};

struct FilesCase {
    const char *name;
    // Queues the operation; returns where the volume must end up.
    std::function<Placed(Engine &)> queue;
};

class FilesSurvive : public ::testing::TestWithParam<FilesCase> {};

// Each case queues one operation on the same files and says where they must end up. After the
// commit the table is checked with sfdisk's view and the contents with expectWhole.
TEST_P(FilesSurvive, ChecksumsCheckerAndTableAfterTheOperation)
{
    FilesDisk disk;
    ImageBuilder other(524288, "other.img");
    // The order of the paths sets the disk numbers used by the cases: 0 is the disk with the
    // files, 1 the empty one.
    Engine engine({disk.img.path(), other.path()});
    const auto where = GetParam().queue(engine);
    // One entry, also in the grow case, where a refused resize comes before the accepted one.
    ASSERT_EQ(engine.OpGetPendingCount(), 1);
    ASSERT_EQ(commitChecked(engine), VE_OK);

    const ImageBuilder &img = where.disk == 0 ? disk.img : other;
    const auto dumped = img.dump();
    ASSERT_EQ(dumped.size(), 1u) << img.dumpText();
    EXPECT_EQ(dumped[0].start, where.start);
    EXPECT_EQ(dumped[0].size, where.length);
    EXPECT_EQ(dumped[0].type, 0x06u);
    disk.expectWhole(img, where.start, where.length);
    // A copy leaves its source as it was.
    if (where.disk == 1)
        disk.expectWhole(disk.img, kFilesAt);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, FilesSurvive,
    ::testing::Values(
        FilesCase{"move_left_over_itself",
                  [](Engine &e) {
                      // Left by 24576 sectors, less than the volume's 65536, so source and target
                      // overlap.
                      EXPECT_EQ(e.OpAddMove(0, 1, 40960, 40960 + kFilesLength), VE_OK);
                      return Placed{0, 40960, kFilesLength};
                  }},
        FilesCase{"move_right_over_itself",
                  [](Engine &e) {
                      // Right by 24464 sectors, again an overlap, but one that needs the opposite
                      // copying order.
                      EXPECT_EQ(e.OpAddMove(0, 1, 90000, 90000 + kFilesLength), VE_OK);
                      return Placed{0, 90000, kFilesLength};
                  }},
        FilesCase{"grow_as_far_as_offered",
                  [](Engine &e) {
                      // A FAT grows as far as its allocation tables reach, and no further.
                      uint64_t lo = 0, hi = 0;
                      EXPECT_EQ(e.OpGetPartitionLimits(0, 1, &lo, &hi), VE_OK);
                      EXPECT_GT(hi, kFilesLength);
                      // There are 458752 sectors up to the end of the disk. A limit below that
                      // shows that the file system sets it, not the room.
                      EXPECT_LT(hi, 524288 - kFilesAt);
                      // Tests the limit from both sides: one sector more is refused, and exactly
                      // hi is accepted.
                      EXPECT_EQ(e.OpAddResize(0, 1, kFilesAt, kFilesAt + hi + 1), VE_INVALID_PARTITION_LENGTH);
                      EXPECT_EQ(e.OpAddResize(0, 1, kFilesAt, kFilesAt + hi), VE_OK);
                      return Placed{0, kFilesAt, hi};
                  }},
        FilesCase{"copy_to_another_disk",
                  [](Engine &e) {
                      CopyPartitionParam copy{};
                      copy.DestinationDisk = 1;
                      copy.DestinationPart = freeRegionAt(e, 1, 2048);
                      copy.StartOffSet = 2048;
                      copy.PartitionLenght = kFilesLength;
                      copy.PartitionClass = PC_Primary;
                      const std::u16string label = u"FILES";
                      // The copy is given the source's label, which expectWhole looks for on the
                      // target.
                      std::copy(label.begin(), label.end(), copy.PartitionVolume);
                      EXPECT_EQ(e.OpAddCopy(0, 1, &copy), VE_OK);
                      return Placed{1, 2048, kFilesLength};
                  }},
        FilesCase{"whole_disk_copy",
                  [](Engine &e) {
                      // The volume keeps its start sector here, unlike the single copy above,
                      // which is placed at 2048.
                      EXPECT_EQ(e.OpCopyDisk(0, 1, 0x03FFFFFC), VE_OK);
                      return Placed{1, kFilesAt, kFilesLength};
                  }}),
    [](const ::testing::TestParamInfo<FilesCase> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// FILES with a second volume "OTHER" at 300000 + 65536, which no case touches.
struct TwoVolumes : FilesDisk {
    // The base constructor has already filled FILES. Writing the table again with the same first
    // entry leaves those sectors alone and adds the second partition, whose volume is then made
    // and filled.
    TwoVolumes()
    {
        img.sfdisk("start=65536, size=65536, type=6\nstart=300000, size=65536, type=6\n");
        img.makeFileSystem("fat16", 300000, 65536, "OTHER");
        const std::string local = img.path() + ".other";
        int status = 0;
        otherSum = runShell("head -c 3000000 /dev/urandom > '" + local + "' && mcopy -i " + at(img, 300000) + " '" + local
                                + "' ::KEEP.BIN && sha256sum < '" + local + "'",
                            &status);
        EXPECT_EQ(status, 0) << otherSum;
    }
    void expectOtherWhole() const
    {
        EXPECT_EQ(runShell("mcopy -n -i " + at(img, 300000) + " ::KEEP.BIN - | sha256sum"), otherSum);
        int status = 0;
        // The same check as in expectWhole with the numbers written out: skip is 300000 * 512 and
        // count is 65536 * 512.
        const std::string report = runShell("dd if='" + img.path() + "' of='" + img.path()
                                                + ".o' bs=1M iflag=skip_bytes,count_bytes skip=153600000 count=33554432 conv=sparse status=none && fsck.fat -n '"
                                                + img.path() + ".o'; s=$?; rm -f '" + img.path() + ".o'; exit $s",
                                            &status);
        EXPECT_EQ(status, 0) << report;
    }
    std::string otherSum;
};

// One operation, and the point at which the commit is told to stop.
struct StopCase {
    const char *name;
    std::function<void(Engine &)> queue;
    int cancelAt;       // the progress report the sink answers with -1
    bool filesKept;     // FILES still listed, where it was, whole
};

class StoppedCommit : public ::testing::TestWithParam<StopCase> {};

// A stopped move must leave FILES at its old place with every checksum right, even when the move
// overlaps itself. A stopped delete may lose FILES, but its entry must be gone from the table.
// OTHER must be whole in both.
TEST_P(StoppedCommit, ReturnsCancelAndLeavesEveryFileSystemValid)
{
    const StopCase &c = GetParam();
    TwoVolumes disk;
    Engine engine({disk.img.path()});
    // An ASSERT inside the case's lambda leaves only the lambda; the test body carries on.
    c.queue(engine);
    // Must not run after the stop (a delete-all leaves nothing to queue it on).
    engine.OpAddSetLabel(0, 2, u"NEVER");
    RecordingSink sink;
    // Reports may continue after the refusal, and the bound below allows for that: with 7 here,
    // progressSeen may reach 18.
    sink.cancelAt = c.cancelAt;
    engine.SetNotifySink(&sink);
    EXPECT_EQ(commitChecked(engine), VE_CANCELLED);
    engine.SetNotifySink(nullptr);
    ASSERT_FALSE(sink.events.empty());
    // The closing notice comes after a stop too, as the last event, and carries the commit's
    // result.
    EXPECT_EQ(sink.events.back().state, Nt_UpdateSystemInfo);
    EXPECT_EQ(sink.events.back().a, long(VE_CANCELLED));
    // The stop came in the middle, not after the work was done.
    EXPECT_LT(sink.progressSeen, 12 + c.cancelAt);

    const auto dumped = disk.img.dump();
    ASSERT_EQ(dumped.size(), c.filesKept ? 2u : 1u) << disk.img.dumpText();
    if (c.filesKept) {
        EXPECT_EQ(dumped[0].start, kFilesAt);
        EXPECT_EQ(dumped[0].size, kFilesLength);
        disk.expectWhole(disk.img, kFilesAt);
    }
    // OTHER is the last entry whether one or two are left, hence back() and not a fixed index.
    EXPECT_EQ(dumped.back().start, 300000u);
    EXPECT_EQ(blkid(disk.img, 300000, "LABEL"), "OTHER\n");
    disk.expectOtherWhole();
}

// At namespace scope so that the captureless lambdas below can take its address.
const RemovePartitionParam kShred{1, L_LOW};

// The moves cover both overlapping directions and a target clear of the source: [200000, 265536)
// begins after FILES ends at 131072 and stops before OTHER at 300000.
INSTANTIATE_TEST_SUITE_P(
    Operations, StoppedCommit,
    ::testing::Values(StopCase{"move_right_over_itself",
                               [](Engine &e) { ASSERT_EQ(e.OpAddMove(0, 1, 90000, 90000 + kFilesLength), VE_OK); }, 7,
                               true},
                      StopCase{"move_left_over_itself",
                               [](Engine &e) { ASSERT_EQ(e.OpAddMove(0, 1, 40960, 40960 + kFilesLength), VE_OK); }, 7,
                               true},
                      StopCase{"move_into_free_space",
                               [](Engine &e) { ASSERT_EQ(e.OpAddMove(0, 1, 200000, 200000 + kFilesLength), VE_OK); },
                               7, true},
                      StopCase{"shredding_delete",
                               [](Engine &e) { ASSERT_EQ(e.OpAddRemove(0, 1, &kShred), VE_OK); }, 12, false},
                      StopCase{"shredding_delete_all",
                               [](Engine &e) { ASSERT_EQ(e.OpAddDeleteAll(0, &kShred), VE_OK); }, 5, false}),
    [](const ::testing::TestParamInfo<StopCase> &info) { return std::string(info.param.name); });

} // namespace

// A plain delete takes the entry out of the table but leaves the volume's sectors, so both
// searches can find it and a recovery brings it back with its files. After a shredding delete, the
// same search must come back empty.
TEST(DataOperations, DeletedVolumeIsFoundAndRecoveredWholeAShreddedOneIsNot)
{
    TwoVolumes disk;
    Engine engine({disk.img.path()});
    const RemovePartitionParam plain{0, 0};
    ASSERT_EQ(engine.OpAddRemove(0, 1, &plain), VE_OK);
    ASSERT_EQ(commitChecked(engine), VE_OK);
    ASSERT_EQ(disk.img.dump().size(), 1u);

    std::vector<PartitionInfo> finds;
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "complete" : "quick");
        RecordingSink sink;
        // Only the free region around the deleted volume is searched, so OTHER must not appear
        // among the finds.
        const int region = int(freeRegionAt(engine, 0, kFilesAt));
        EXPECT_EQ(complete ? engine.OpCompleteSearch(0, region, &sink) : engine.OpQuickSearch(0, region, &sink), VE_OK);
        // ASSERT, because the lines below index the first find.
        ASSERT_EQ(sink.finds.size(), 1u);
        EXPECT_EQ(sink.finds[0].StartingOffset, kFilesAt);
        EXPECT_EQ(sink.finds[0].PartitionLength, kFilesLength);
        EXPECT_EQ(sink.finds[0].PartitionType, uint32_t(PSI_FAT16));
        EXPECT_EQ(labelOf(sink.finds[0]), "FILES");
        finds = sink.finds;
    }
    // The letter for the recovered volume travels in the find's own record.
    std::strcpy(finds[0].DriveLetter, "F:");
    ASSERT_EQ(recoverChecked(engine, finds.data(), 1), VE_OK);
    const auto dumped = disk.img.dump();
    ASSERT_EQ(dumped.size(), 2u) << disk.img.dumpText();
    EXPECT_EQ(dumped[0].start, kFilesAt);
    EXPECT_EQ(dumped[0].size, kFilesLength);
    EXPECT_EQ(dumped[0].type, 0x06u);
    disk.expectWhole(disk.img, kFilesAt);
    EXPECT_STREQ(recordNumbered(engine, 0, 1).DriveLetter, "F:");

    // Shredded, nothing of it is left to find.
    const RemovePartitionParam shred{1, L_LOW};
    ASSERT_EQ(engine.OpAddRemove(0, 1, &shred), VE_OK);
    ASSERT_EQ(commitChecked(engine), VE_OK);
    // Drops the zero bytes and counts what is left, so "0" means that all 33554432 bytes of the
    // old volume were overwritten with zeros.
    EXPECT_EQ(runShell("dd if='" + disk.img.path() + "' bs=1M iflag=skip_bytes,count_bytes skip=" + std::to_string(kFilesAt * 512)
                       + " count=" + std::to_string(kFilesLength * 512) + " status=none | tr -d '\\000' | wc -c"),
              "0\n");
    RecordingSink sink;
    EXPECT_EQ(engine.OpQuickSearch(0, int(freeRegionAt(engine, 0, kFilesAt)), &sink), VE_OK);
    EXPECT_TRUE(sink.finds.empty());
    disk.expectOtherWhole();
}
