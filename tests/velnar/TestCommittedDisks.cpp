// Every kind of committed operation, judged only by tools we did not write: the table as
// `sfdisk --dump` reads it, each partition as `blkid` probes it at its offset, and each file
// system's own checker. The sink must hear 1 (flag), 2, 3..., 4 per operation and then 9.
#include "CommitCheck.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using velnar::Engine;

namespace {

// 256 MiB, laid out by sfdisk, file systems by the Debian formatters:
//   1 FAT16 "OLD", active          2048 + 65536   (holds HELLO.TXT)
//   2 NTFS "DATA"                 67584 + 65536
//   3 container                  133120 + 200704
//     5 ext2 "linux"             135168 + 65536
//     free (logical)             200704 .. 333824
//   free (primary, slot 4)       333824 .. 524288
constexpr uint64_t kSectors = 524288;

// Built on the first call and kept for the rest of the process, so the slow formatters run once
// however many cases copy the image. Callers get a const reference and must change only their
// copies.
const ImageBuilder &templateDisk()
{
    static std::unique_ptr<ImageBuilder> disk;
    if (!disk) {
        disk = std::make_unique<ImageBuilder>(kSectors, "template.img");
        // No slot numbers are given: the fourth start lies inside the container, so that entry
        // becomes logical partition 5 and slot 4 stays empty for the cases that add a primary.
        disk->sfdisk("start=2048, size=65536, type=6, bootable\n"
                     "start=67584, size=65536, type=7\n"
                     "start=133120, size=200704, type=f\n"
                     "start=135168, size=65536, type=83\n");
        disk->makeFileSystem("fat16", 2048, 65536, "OLD");
        disk->makeFileSystem("ntfs", 67584, 65536, "DATA");
        disk->makeFileSystem("ext2", 135168, 65536, "linux");
        int status = 0;
        // mcopy takes the volume's byte offset after "@@": 2048 * 512 = 1048576, the offset at
        // which the test reads the file back. The file shows that data survived, which a table or
        // label check could not.
        const std::string out = runShell("printf 'kept\\n' > '" + disk->path() + ".hello' && mcopy -i '" + disk->path()
                                             + "@@" + std::to_string(2048 * 512) + "' '" + disk->path()
                                             + ".hello' ::HELLO.TXT",
                                         &status);
        EXPECT_EQ(status, 0) << out;
    }
    return *disk;
}

// A fresh copy of the template disk.
std::unique_ptr<ImageBuilder> freshDisk(const char *name)
{
    auto img = std::make_unique<ImageBuilder>(kSectors, name);
    int status = 0;
    // Overwrites the image the builder has just made. Holes stay holes, so a case does not write
    // out the full 256 MiB.
    const std::string out = runShell("cp --sparse=always '" + templateDisk().path() + "' '" + img->path() + "'", &status);
    EXPECT_EQ(status, 0) << out;
    return img;
}

struct Row {
    int number;
    uint64_t start, size;
    unsigned type;
    bool bootable;
    const char *fs;     // what blkid must find there: "vfat", "ntfs", "ext2", "" for nothing, nullptr: not probed
    const char *label;
};

// The template's partitions as they look when untouched; a case lists these for whatever its
// operations must leave alone. The container is not probed, as it holds a table and no file
// system.
const Row kOld{1, 2048, 65536, 0x06, true, "vfat", "OLD"};
const Row kData{2, 67584, 65536, 0x07, false, "ntfs", "DATA"};
const Row kContainer{3, 133120, 200704, 0x0F, false, nullptr, ""};
const Row kLinux{5, 135168, 65536, 0x83, false, "ext2", "linux"};

// Low-level probing (-p) reads the image itself and not blkid's cache. Finding nothing gives an
// empty string, which is how a row with an empty fs is matched.
std::string probe(const ImageBuilder &img, uint64_t sector, const char *tag)
{
    std::string v = runShell("blkid -p -O " + std::to_string(sector * 512) + " -o value -s " + tag + " '" + img.path()
                             + "' 2>/dev/null");
    while (!v.empty() && v.back() == '\n')
        v.pop_back();
    return v;
}

// Runs the file system's own checker, read-only, on a copy of the partition.
int checker(const ImageBuilder &img, const std::string &fs, uint64_t start, uint64_t size, std::string &output)
{
    // The checkers expect a volume that begins at byte 0, so the partition is cut out to a file of
    // exactly its table length; a file system reaching past its entry would therefore lack its
    // end.
    const std::string copy = img.path() + ".check";
    const std::string tool = fs == "vfat" ? "fsck.fat -n" : fs == "ntfs" ? "ntfsfix -n" : "e2fsck -fn";
    int status = 0;
    // The flags make skip and count bytes although the block is 1 MiB. The status is saved before
    // rm, which would otherwise replace it; if dd fails, the checker is skipped and dd's own
    // status comes back.
    output = runShell("dd if='" + img.path() + "' of='" + copy + "' bs=1M iflag=skip_bytes,count_bytes skip="
                          + std::to_string(start * 512) + " count=" + std::to_string(size * 512) + " conv=sparse status=none && " + tool + " '" + copy + "' 2>&1; s=$?; rm -f '"
                          + copy + "'; exit $s",
                      &status);
    return status;
}

// Rows must stand in the dump's order: primaries by slot, then logicals from 5 on. That is why a
// new partition 4 is listed before kLinux.
void expectDisk(const ImageBuilder &img, const std::vector<Row> &rows)
{
    const auto dumped = img.dump();
    // Must stop here on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(dumped.size(), rows.size()) << img.dumpText();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &want = rows[i];
        SCOPED_TRACE("partition " + std::to_string(want.number));
        EXPECT_EQ(dumped[i].number, want.number);
        EXPECT_EQ(dumped[i].start, want.start);
        EXPECT_EQ(dumped[i].size, want.size);
        EXPECT_EQ(dumped[i].type, want.type);
        EXPECT_EQ(dumped[i].bootable, want.bootable);
        if (!want.fs)
            continue;
        EXPECT_EQ(probe(img, want.start, "TYPE"), want.fs);
        // An empty fs ends here: the probe above has already shown that nothing is there, so there
        // is no label to compare and no checker to run.
        if (!*want.fs)
            continue;
        EXPECT_EQ(probe(img, want.start, "LABEL"), want.label);
        std::string report;
        EXPECT_EQ(checker(img, want.fs, want.start, want.size, report), 0) << report;
    }
}

// Finds the number the engine gives the free region around a sector, which the create and copy
// requests need. The range is half open: a sector equal to a region's end belongs to what follows
// it.
uint32_t freeRegionAt(IEngineOps &ops, int disk, uint64_t sector)
{
    for (const PartitionInfo &r : recordsOf(ops, disk))
        if (r.PartitionType == PSI_Unallocated && r.StartingOffset <= sector && sector < r.StartingOffset + r.PartitionLength)
            return r.part_num;
    // Records the failure without ending the test; the caller goes on with 0.
    ADD_FAILURE() << "no free region holds sector " << sector;
    return 0;
}

CreatePartitionParam createParam(uint64_t start, uint64_t length, uint32_t cls, uint32_t fs, const std::u16string &label)
{
    // Zeroing leaves the drive letter empty and ends the label, which is copied without a
    // terminator and so must be shorter than the array.
    CreatePartitionParam p{};
    p.StartOffSet = start;
    p.PartitionLenght = length;
    p.PartitionClass = cls;
    p.PartitionFilesystemType = fs;
    std::copy(label.begin(), label.end(), p.PartitionVolume);
    return p;
}

// Looks up the destination region at the moment of the call, so build the parameter right before
// queueing it, after the operations that come earlier. File system type and drive letter stay
// zero.
CopyPartitionParam copyParam(IEngineOps &ops, int disk, uint64_t start, uint64_t length, uint32_t cls,
                             const std::u16string &label)
{
    CopyPartitionParam p{};
    p.DestinationDisk = uint32_t(disk);
    p.DestinationPart = freeRegionAt(ops, disk, start);
    p.StartOffSet = start;
    p.PartitionLenght = length;
    p.PartitionClass = cls;
    std::copy(label.begin(), label.end(), p.PartitionVolume);
    return p;
}

// Walks the events with one cursor, so a missing, extra or misplaced event in one operation also
// upsets the checks after it.
void expectProtocol(const RecordingSink &sink, const std::vector<uint32_t> &flags, int result)
{
    size_t at = 0;
    const auto &ev = sink.events;
    for (uint32_t flag : flags) {
        SCOPED_TRACE("operation " + std::to_string(flag));
        ASSERT_LT(at + 2, ev.size());
        EXPECT_EQ(ev[at].state, Nt_OpBegin);
        EXPECT_EQ(ev[at].a, long(flag));
        EXPECT_EQ(ev[at + 1].state, Nt_OpInitProgress);
        const long steps = ev[at + 1].a;
        at += 2;
        long sum = 0;
        int reports = 0;
        // Each report carries an increment, not a running total, so the sum has to meet the
        // announced step count exactly.
        for (; at < ev.size() && ev[at].state == Nt_OpProgress; ++at, ++reports)
            sum += ev[at].a;
        EXPECT_GE(reports, 10);
        EXPECT_EQ(sum, steps);
        ASSERT_LT(at, ev.size());
        EXPECT_EQ(ev[at++].state, Nt_OpEnd);
    }
    // Exactly one event may be left: nothing may follow the final result.
    ASSERT_EQ(at + 1, ev.size());
    EXPECT_EQ(ev[at].state, Nt_UpdateSystemInfo);
    EXPECT_EQ(ev[at].a, long(result));
}

struct Case {
    const char *name;
    // An assertion that fails in here leaves only the lambda, not the test; the test notices
    // through the pending count.
    std::function<void(Engine &)> queue; // queues the operations (may commit a preparation first)
    // One flag for each operation still pending when queue returns, in queue order; operations of
    // a preparation already committed are not listed.
    std::vector<uint32_t> flags;
    std::vector<Row> rows;
};

class CommittedOperation : public ::testing::TestWithParam<Case> {};

TEST_P(CommittedOperation, ToolsSeeTheTableFileSystemsAndLabelsExpected)
{
    const Case &c = GetParam();
    auto img = freshDisk("disk.img");
    Engine engine({img->path()});
    c.queue(engine);
    // Catches a queue function that gave up early or left its preparation uncommitted.
    ASSERT_EQ(engine.OpGetPendingCount(), int(c.flags.size()));
    RecordingSink sink;
    // Attached only now, so the reports of a preparation commit do not mix with those being
    // checked.
    engine.SetNotifySink(&sink);
    EXPECT_EQ(commitChecked(engine), VE_OK);
    // The sink is destroyed before the engine, being declared later, so the engine must not keep
    // the pointer.
    engine.SetNotifySink(nullptr);
    expectProtocol(sink, c.flags, VE_OK);
    expectDisk(*img, c.rows);
    // Nothing the operations left alone lost its file.
    if (probe(*img, 2048, "LABEL") == "OLD")
        EXPECT_EQ(runShell("mtype -i '" + img->path() + "@@1048576' ::HELLO.TXT"), "kept\n");
}

// Zeros ask for a delete without shredding.
const RemovePartitionParam kPlain{0, 0};

INSTANTIATE_TEST_SUITE_P(
    Kinds, CommittedOperation,
    ::testing::Values(
        Case{"create_fat32_primary_ntfs_logical_and_unformatted",
             [](Engine &e) {
                 // 333824 + 190464 = 524288, so this one fills the disk to its last sector and
                 // takes slot 4.
                 const auto fat32 = createParam(333824, 190464, PC_Primary, FST_FAT32, u"NEW32");
                 ASSERT_EQ(e.OpAddCreate(0, int(freeRegionAt(e, 0, 333824)), &fat32), VE_OK);
                 // A logical gives up the first 63 sectors of its request to its own table: 200704
                 // + 63 = 200767, with 65536 - 63 = 65473 left.
                 const auto ntfs = createParam(200704, 65536, PC_Logical, FST_NTFS, u"LOGNT");
                 ASSERT_EQ(e.OpAddCreate(0, int(freeRegionAt(e, 0, 200704)), &ntfs), VE_OK);
                 // Begins where the previous request ends (200704 + 65536 = 266240) and runs to
                 // the container's end at 333824. Without a file system it still gets type 0x07,
                 // yet blkid must find nothing.
                 const auto none = createParam(266240, 67584, PC_Logical, 0, u"");
                 ASSERT_EQ(e.OpAddCreate(0, int(freeRegionAt(e, 0, 266240)), &none), VE_OK);
             },
             {AF_Create, AF_Create, AF_Create},
             {kOld, kData, kContainer, {4, 333824, 190464, 0x0B, false, "vfat", "NEW32"}, kLinux,
              {6, 200767, 65473, 0x07, false, "ntfs", "LOGNT"}, {7, 266303, 67521, 0x07, false, "", ""}}},
        Case{"delete_logical_and_primary",
             [](Engine &e) {
                 // Deletes the only logical; the emptied container must keep its entry.
                 ASSERT_EQ(e.OpAddRemove(0, 5, &kPlain), VE_OK);
                 ASSERT_EQ(e.OpAddRemove(0, 2, &kPlain), VE_OK);
             },
             {AF_Delete, AF_Delete},
             {kOld, kContainer}},
        Case{"set_active_hide_and_unhide",
             [](Engine &e) {
                 // The flag moves from partition 1 to 2 and must stay there when 2 is hidden,
                 // which turns type 0x07 into 0x17.
                 ASSERT_EQ(e.OpAddSetActive(0, 2, 1), VE_OK);
                 ASSERT_EQ(e.OpAddHide(0, 2, 0, 1), VE_OK);
                 // Hidden and then unhidden in the same queue, partition 1 must end with its first
                 // type, 0x06.
                 ASSERT_EQ(e.OpAddHide(0, 1, 0, 1), VE_OK);
                 ASSERT_EQ(e.OpAddHide(0, 1, 'F', 0), VE_OK);
             },
             {AF_SetActive, AF_Hide, AF_Hide, AF_Unhide},
             {{1, 2048, 65536, 0x06, false, "vfat", "OLD"}, {2, 67584, 65536, 0x17, true, "ntfs", "DATA"}, kContainer,
              kLinux}},
        Case{"format_label_and_letter",
             [](Engine &e) {
                 FormatPartitionParam format{FST_FAT16, 0, {}};
                 std::u16string label = u"FMT";
                 std::copy(label.begin(), label.end(), format.PartitionVolume);
                 // The format must also change the table's type, from 0x83 to 0x06.
                 ASSERT_EQ(e.OpAddFormat(0, 5, &format), VE_OK);
                 // With the label no longer "OLD", the test skips its look at HELLO.TXT.
                 ASSERT_EQ(e.OpAddSetLabel(0, 1, u"RENAMED"), VE_OK);
                 ASSERT_EQ(e.OpAddSetLabel(0, 2, u"New Data"), VE_OK);
                 // A letter has no place in the partition table, so no row shows it; this case
                 // covers it only through the reports and the result.
                 ASSERT_EQ(e.OpAddChangeLetter(0, 2, 'K'), VE_OK);
             },
             {AF_Format, AF_SetLabel, AF_SetLabel, AF_ChangeDriveLetter},
             {{1, 2048, 65536, 0x06, true, "vfat", "RENAMED"}, {2, 67584, 65536, 0x07, false, "ntfs", "New Data"},
              kContainer, {5, 135168, 65536, 0x06, false, "vfat", "FMT"}}},
        Case{"set_label_on_ext2",
             [](Engine &e) { ASSERT_EQ(e.OpAddSetLabel(0, 5, u"renamed"), VE_OK); },
             {AF_SetLabel},
             {kOld, kData, kContainer, {5, 135168, 65536, 0x83, false, "ext2", "renamed"}}},
        Case{"shrink_ntfs_and_ext2",
             [](Engine &e) {
                 // The last two arguments are the first sector and the one past the end, not a
                 // length: 67584 to 108544 keeps 40960 of 65536 sectors.
                 ASSERT_EQ(e.OpAddResize(0, 2, 67584, 67584 + 40960), VE_OK);
                 ASSERT_EQ(e.OpAddResize(0, 5, 135168, 135168 + 40960), VE_OK);
             },
             {AF_Resize, AF_Resize},
             {kOld, {2, 67584, 40960, 0x07, false, "ntfs", "DATA"}, kContainer,
              {5, 135168, 40960, 0x83, false, "ext2", "linux"}}},
        // The copy of the boot sector sits after the volume's own end, which a shrink moved.
        Case{"shrink_ntfs_then_move_and_copy_it",
             [](Engine &e) {
                 // Committed first, so that the move and the copy start from a volume already
                 // shrunk on the disk.
                 ASSERT_EQ(e.OpAddResize(0, 2, 67584, 67584 + 40960), VE_OK);
                 ASSERT_EQ(commitChecked(e), VE_OK);
                 // The new place, 92160 to 133120, ends right at the container and overlaps the
                 // old one, 67584 to 108544, by 16384 sectors.
                 ASSERT_EQ(e.OpAddMove(0, 2, 92160, 92160 + 40960), VE_OK);
                 // Queued behind the move, so the source has to be read from its new place.
                 const auto ntfs = copyParam(e, 0, 333824, 40960, PC_Primary, u"DATA");
                 ASSERT_EQ(e.OpAddCopy(0, 2, &ntfs), VE_OK);
             },
             {AF_Move, AF_CopyPartition},
             {kOld, {2, 92160, 40960, 0x07, false, "ntfs", "DATA"}, kContainer,
              {4, 333824, 40960, 0x07, false, "ntfs", "DATA"}, kLinux}},
        Case{"move_ext2_right_over_itself_then_grow_it",
             [](Engine &e) {
                 // Old and new place share sectors 163840 to 200704; copying from the front would
                 // overwrite data not yet read.
                 ASSERT_EQ(e.OpAddMove(0, 5, 163840, 163840 + 65536), VE_OK);
                 // Starts from the moved position, which exists only in the queue so far. The end,
                 // 283840, stays inside the container.
                 ASSERT_EQ(e.OpAddResize(0, 5, 163840, 163840 + 120000), VE_OK);
             },
             {AF_Move, AF_Resize},
             {kOld, kData, kContainer, {5, 163840, 120000, 0x83, false, "ext2", "linux"}}},
        Case{"move_ntfs_left_over_itself_and_grow_it",
             [](Engine &e) {
                 // Frees the space to the left of partition 2; committed separately, so its flag
                 // is not among those expected.
                 ASSERT_EQ(e.OpAddRemove(0, 1, &kPlain), VE_OK);
                 ASSERT_EQ(commitChecked(e), VE_OK);
                 // Moves 26624 sectors to the left, less than the length, so here copying from the
                 // end would destroy unread data.
                 ASSERT_EQ(e.OpAddMove(0, 2, 40960, 40960 + 65536), VE_OK);
                 // Grows up to the container's first sector: 133120 - 40960 = 92160.
                 ASSERT_EQ(e.OpAddResize(0, 2, 40960, 133120), VE_OK);
             },
             {AF_Move, AF_Resize},
             {{2, 40960, 92160, 0x07, false, "ntfs", "DATA"}, kContainer, kLinux}},
        Case{"copy_fat_to_a_primary_and_ntfs_to_a_larger_logical",
             [](Engine &e) {
                 // The label comes from the request: the copy must be called "COPY" while its
                 // source stays "OLD".
                 const auto fat = copyParam(e, 0, 333824, 65536, PC_Primary, u"COPY");
                 ASSERT_EQ(e.OpAddCopy(0, 1, &fat), VE_OK);
                 // The 63 sectors pay for the logical's own table, leaving 81920 for a volume
                 // whose source has 65536.
                 const auto ntfs = copyParam(e, 0, 200704, 63 + 81920, PC_Logical, u"DATA");
                 ASSERT_EQ(e.OpAddCopy(0, 2, &ntfs), VE_OK);
             },
             {AF_CopyPartition, AF_CopyPartition},
             {kOld, kData, kContainer, {4, 333824, 65536, 0x06, false, "vfat", "COPY"}, kLinux,
              {6, 200767, 81920, 0x07, false, "ntfs", "DATA"}}},
        // The request names the source's own length: the EBR's track comes from the region.
        Case{"copy_ntfs_to_a_logical_of_its_own_length",
             [](Engine &e) {
                 // Unlike a create of this length, which ends up with 65473 sectors, the copy must
                 // keep all 65536.
                 const auto ntfs = copyParam(e, 0, 200704, 65536, PC_Logical, u"DATA");
                 ASSERT_EQ(e.OpAddCopy(0, 2, &ntfs), VE_OK);
             },
             {AF_CopyPartition},
             {kOld, kData, kContainer, kLinux, {6, 200767, 65536, 0x07, false, "ntfs", "DATA"}}},
        Case{"convert_an_empty_fat",
             [](Engine &e) {
                 // Committed first, so the conversion meets a formatted volume without files on
                 // the disk.
                 const auto fat = createParam(333824, 65536, PC_Primary, FST_FAT16, u"EMPTY");
                 ASSERT_EQ(e.OpAddCreate(0, int(freeRegionAt(e, 0, 333824)), &fat), VE_OK);
                 ASSERT_EQ(commitChecked(e), VE_OK);
                 ConvertPartitionParam convert{FST_NTFS, PC_Primary, {}};
                 // The result must still carry the label "EMPTY", now on NTFS with type 0x07.
                 ASSERT_EQ(e.OpAddConvert(0, 4, &convert), VE_OK);
             },
             {AF_Convert},
             {kOld, kData, kContainer, {4, 333824, 65536, 0x07, false, "ntfs", "EMPTY"}, kLinux}},
        Case{"delete_all",
             [](Engine &e) { ASSERT_EQ(e.OpAddDeleteAll(0, &kPlain), VE_OK); },
             {AF_DeleteAllPartitions},
             {}}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
