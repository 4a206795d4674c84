// The queue: what queued operations change in the answers (and never on disk), undo, discard,
// the items the program lists, refusals, and the limit of 20.
#include "Engine.h"
#include "EngineHelpers.h"
#include "StandardDisks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using velnar::Engine;

namespace {

// Queues requests on an Engine and compares its answers and return codes with expected layouts.
// Each test starts with an empty queue over disk images that the whole suite shares, and no test
// applies its queue, so the images stay as built. Requests are judged against the layout left by
// those already waiting, so the order of calls matters: a removal can renumber a later target or
// free a letter. The Refusals suite reuses the fixture and runs a table of bad requests, each
// against a queue that already holds one removal. createParam fills the create requests for both
// suites.
CreatePartitionParam createParam(uint64_t start, uint64_t length, uint32_t cls, const char *letter, uint32_t fs,
                                 uint32_t spc, const std::string &label)
{
    // Zeroing the struct first supplies the terminators: strncpy below stops one short of the
    // letter array, and the label loop writes no end mark of its own.
    CreatePartitionParam p{};
    p.StartOffSet = start;
    p.PartitionLenght = length;
    p.PartitionClass = cls;
    std::strncpy(p.PartitionDirveLetter, letter, sizeof p.PartitionDirveLetter - 1);
    p.PartitionFilesystemType = fs;
    p.PartitionSectorsPerCluster = spc;
    // Each char is widened alone, with no UTF-8 decoding. Where char is signed, the byte E9
    // becomes FFE9 rather than 00E9, but it is beyond ASCII either way, which is all the refusal
    // case using it needs.
    for (size_t i = 0; i < label.size() && i < 129; ++i)
        p.PartitionVolume[i] = char16_t(label[i]);
    return p;
}

// Googletest constructs a new fixture object for every test, so operations queued in one test are
// gone in the next, while the static disks carry over.
class Queue : public ::testing::Test {
protected:
    // Runs once before the first test of a suite, ahead of any fixture constructor, so the paths
    // exist when the engine member is built. Refusals inherits this pair and gets its own set of
    // disks; suites run one after another, so the one static pointer serves both.
    static void SetUpTestSuite() { disks = new StandardDisks; }
    static void TearDownTestSuite() { delete disks; }
    Queue() : engine(disks->paths()) {}

    // Joins the descriptions of all three disks into one string, so a single comparison also
    // catches a change on a disk the operation did not name.
    std::string everything() { return describe(engine, 0) + describe(engine, 1) + describe(engine, 2); }

    static StandardDisks *disks;
    Engine engine;
};

StandardDisks *Queue::disks = nullptr;

} // namespace

TEST_F(Queue, QueuedOperationsShowInEveryAnswerButNotOnDisk)
{
    // Both baselines are taken before anything is queued: the digest covers the image contents,
    // the string covers what the engine reports.
    const std::string bytes = disks->digest();
    const std::string start = everything();

    const auto newFat = createParam(63, 204800, PC_Primary, "F:", FST_FAT32, 0, "NEWVOL");
    // 1000 is a number for free space, not for a partition: free runs are addressed from 1000 up,
    // and 1001 is used further down for a second run on disk 0.
    ASSERT_EQ(engine.OpAddCreate(1, 1000, &newFat), VE_OK);
    const RemovePartitionParam plain{0, 0};
    // Must come before the resize below. With logical 5 gone, the former 6 moves down to 5, and
    // the resize addresses it by that new number.
    ASSERT_EQ(engine.OpAddRemove(0, 5, &plain), VE_OK);
    ASSERT_EQ(engine.OpAddSetActive(0, 2, 1), VE_OK);
    ASSERT_EQ(engine.OpAddChangeLetter(0, 2, 'G'), VE_OK);
    // The last argument 0 means unhide, and 'H' is the letter the partition receives. The
    // hide_hidden case passes 1 for the opposite direction.
    ASSERT_EQ(engine.OpAddHide(0, 3, 'H', 0), VE_OK);
    // The last two arguments are the first sector and the sector just past the end. The start
    // stays at 327743, so only the end moves and the length becomes 100000.
    ASSERT_EQ(engine.OpAddResize(0, 5, 327743, 327743 + 100000), VE_OK); // linux, renumbered
    EXPECT_EQ(engine.OpGetPendingCount(), 6);

    const auto b = recordsOf(engine, 1);
    ASSERT_EQ(b.size(), 2u) << describe(engine, 1);
    EXPECT_EQ(uint32_t(b[0].PartitionType), uint32_t(PSI_FAT32));
    EXPECT_STREQ(b[0].DriveLetter, "F:");
    EXPECT_EQ(labelOf(b[0]), "NEWVOL");
    // The remaining free space begins right behind the new partition, at sector 204863.
    EXPECT_EQ(uint64_t(b[1].StartingOffset), 63u + 204800u);

    const auto a = recordsOf(engine, 0);
    ASSERT_EQ(a.size(), 7u) << describe(engine, 0);
    EXPECT_EQ(a[0].Attributes & PA_Active, 0);       // the active mark moved to 2
    EXPECT_EQ(a[1].Attributes & PA_Active, PA_Active);
    EXPECT_STREQ(a[1].DriveLetter, "G:");
    EXPECT_EQ(uint32_t(a[2].PartitionType), uint32_t(PSI_FAT16)); // unhidden, with its letter
    EXPECT_STREQ(a[2].DriveLetter, "H:");
    // GAMES is gone: free space opens where it was, and linux is renumbered 5 and grown.
    EXPECT_EQ(uint32_t(a[3].PartitionType), uint32_t(PSI_Unallocated));
    // The deleted logical's data began at 262207. The free run starts 63 sectors earlier, so the
    // track in front of the data is given back too.
    EXPECT_EQ(uint64_t(a[3].StartingOffset), 262144u);
    EXPECT_EQ(uint32_t(a[4].part_num), 5u);
    EXPECT_EQ(uint64_t(a[4].PartitionLength), 100000u);

    // One bit per letter, with A as bit 0, so F is bit 5. A set bit means the letter is free. D
    // counts as free again because the queued change moved partition 2 from D to G.
    uint32_t letters = 0;
    engine.OpGetAvailableDriveLetters(&letters);
    for (char l : {'C', 'F', 'G', 'H'})
        EXPECT_FALSE(letters & (1u << (l - 'A'))) << l;
    for (char l : {'D', 'E', 'I'})
        EXPECT_TRUE(letters & (1u << (l - 'A'))) << l;

    IPendingOperation *item = nullptr;
    // Items are indexed from 0 in the order they were queued, so 0 is the create and 3 the letter
    // change. Each one reports its partition as it was before that step and as it is after.
    ASSERT_EQ(engine.OpGetPendingOperation(&item, 0), VE_OK);
    EXPECT_EQ(item->GetType(), int(AF_Create));
    EXPECT_EQ(item->GetDisk(), 1);
    PartitionInfo before{}, after{};
    item->GetPartition(&before);
    item->GetResultPartition(&after);
    EXPECT_EQ(uint32_t(before.PartitionType), uint32_t(PSI_Unallocated));
    EXPECT_STREQ(after.DriveLetter, "F:");
    ASSERT_EQ(engine.OpGetPendingOperation(&item, 3), VE_OK);
    EXPECT_EQ(item->GetType(), int(AF_ChangeDriveLetter));
    item->GetPartition(&before);
    item->GetResultPartition(&after);
    EXPECT_STREQ(before.DriveLetter, "D:");
    EXPECT_STREQ(after.DriveLetter, "G:");
    // Six items are waiting, so 5 is the last valid index and 6 is the first one refused.
    EXPECT_EQ(engine.OpGetPendingOperation(&item, 6), VE_EINVAL);

    EXPECT_EQ(disks->digest(), bytes);

    // Undo takes back the last one only; discard takes back the rest.
    ASSERT_EQ(engine.OpUndo(), VE_OK);
    // The original size: 327743 + 32705 = 360448. The partition is still number 5, because only
    // the resize was undone and the removal is still queued.
    EXPECT_EQ(recordNumbered(engine, 0, 5).PartitionLength, 32705u); // linux, no longer grown
    EXPECT_EQ(engine.OpDiscardAll(), VE_OK);
    EXPECT_EQ(engine.OpGetPendingCount(), 0);
    EXPECT_EQ(everything(), start);
    // With an empty queue, undo reports an error, whereas discarding everything still succeeds.
    EXPECT_NE(engine.OpUndo(), VE_OK);
    EXPECT_EQ(engine.OpDiscardAll(), VE_OK);
    EXPECT_EQ(disks->digest(), bytes);
}

TEST_F(Queue, LogicalOutsideAnyContainerMakesOne)
{
    const auto logical = createParam(63, 100000, PC_Logical, "", 0, 0, "");
    ASSERT_EQ(engine.OpAddCreate(2, 1000, &logical), VE_OK);
    const auto c = recordsOf(engine, 2);
    ASSERT_EQ(c.size(), 2u) << describe(engine, 2);
    // Numbers 1 to 4 belong to the four slots of the MBR, so the first logical is 5 even on a disk
    // without primaries.
    EXPECT_EQ(uint32_t(c[0].part_num), 5u);
    EXPECT_EQ(uint32_t(c[0].PartitionClass), uint32_t(PC_Logical));
    // The request asked for sector 63. The new container takes that place, and the data moves one
    // track of 63 sectors on: 63 + 63 = 126.
    EXPECT_EQ(uint64_t(c[0].StartingOffset), 126u); // after its EBR's track
    EXPECT_EQ(uint32_t(c[0].PartitionType), uint32_t(PSI_Unformatted));
    // The rest of the free run belongs to the new container: logicals only.
    EXPECT_EQ(uint32_t(c[1].PartitionClass), uint32_t(PC_Logical));
    uint32_t classes = 0;
    // Asks about the free run by the number its own record carries, so the test does not depend on
    // how free runs are numbered.
    engine.OpGetSupportPartitionClass(2, int(c[1].part_num), &classes);
    EXPECT_EQ(classes, uint32_t(PC_Logical));
}

struct Refusal {
    // Becomes part of the test's name through the generator at the end of the table, so it must be
    // unique and made of letters, digits and underscores.
    const char *name;
    std::function<int(Engine &)> request;
    int expected;
};

class Refusals : public Queue, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, LeaveTheQueueAsItWas)
{
    const RemovePartitionParam plain{0, 0};
    // The table relies on this removal. Partition 6 is the last logical, so 5 keeps its number,
    // while the container's free run now reaches back to the end of 5. It also makes convert_ntfs
    // fail with VE_PENDING_OPERATIONS and leaves the last case without its partition.
    ASSERT_EQ(engine.OpAddRemove(1 - 1, 6, &plain), VE_OK); // one operation already waiting
    const std::string before = everything();
    EXPECT_EQ(GetParam().request(engine), GetParam().expected);
    EXPECT_EQ(engine.OpGetPendingCount(), 1);
    EXPECT_EQ(everything(), before);
}

// Each request should break just the rule it names, since an earlier check would return a
// different code. fat16_too_large asks for 4194241 sectors from 63, ending exactly at 4194304, so
// it passes the length check and fails on the file system; create_past_region asks for 63 more and
// fails on length.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        Refusal{"create_on_a_partition", [](Engine &e) { auto p = createParam(63, 1000, PC_Primary, "", 0, 0, ""); return e.OpAddCreate(0, 1, &p); }, VE_EINVAL},
        Refusal{"create_unknown_disk", [](Engine &e) { auto p = createParam(63, 1000, PC_Primary, "", 0, 0, ""); return e.OpAddCreate(9, 1000, &p); }, VE_EINVAL},
        Refusal{"create_before_region_on_the_mbr", [](Engine &e) { auto p = createParam(10, 100000, PC_Primary, "", 0, 0, ""); return e.OpAddCreate(1, 1000, &p); }, VE_INVALID_PARTITION_TABLE},
        Refusal{"create_inside_the_partition_before", [](Engine &e) { auto p = createParam(300000, 1000, PC_Logical, "", 0, 0, ""); return e.OpAddCreate(0, 1000, &p); }, VE_INVALID_PARTITION_TABLE},
        Refusal{"create_past_the_free_region", [](Engine &e) { auto p = createParam(786432, 100000, PC_Logical, "", 0, 0, ""); return e.OpAddCreate(0, 1000, &p); }, VE_INVALID_PARTITION_TABLE},
        Refusal{"create_past_region", [](Engine &e) { auto p = createParam(63, 4194304, PC_Primary, "", 0, 0, ""); return e.OpAddCreate(1, 1000, &p); }, VE_INVALID_PARTITION_LENGTH},
        Refusal{"create_zero_length", [](Engine &e) { auto p = createParam(63, 0, PC_Primary, "", 0, 0, ""); return e.OpAddCreate(1, 1000, &p); }, VE_INVALID_PARTITION_LENGTH},
        Refusal{"create_extended_class", [](Engine &e) { auto p = createParam(63, 100000, PC_Extended, "", 0, 0, ""); return e.OpAddCreate(1, 1000, &p); }, VE_INVALID_PARTITION_TYPE},
        Refusal{"primary_inside_container", [](Engine &e) { auto p = createParam(360448, 100000, PC_Primary, "", 0, 0, ""); return e.OpAddCreate(0, 1000, &p); }, VE_INVALID_PARTITION_TYPE},
        Refusal{"fifth_primary", [](Engine &e) { auto p = createParam(786432, 100000, PC_Primary, "", 0, 0, ""); return e.OpAddCreate(0, 1001, &p); }, VE_TOO_MANY_PRIMARY},
        Refusal{"logical_outside_the_container", [](Engine &e) { auto p = createParam(786432, 100000, PC_Logical, "", 0, 0, ""); return e.OpAddCreate(0, 1001, &p); }, VE_INVALID_PARTITION_TYPE},
        Refusal{"letter_taken", [](Engine &e) { auto p = createParam(63, 100000, PC_Primary, "C:", 0, 0, ""); return e.OpAddCreate(1, 1000, &p); }, VE_INVALID_DRIVE_LETTER},
        Refusal{"floppy_letter", [](Engine &e) { auto p = createParam(63, 100000, PC_Primary, "A:", 0, 0, ""); return e.OpAddCreate(1, 1000, &p); }, VE_INVALID_DRIVE_LETTER},
        Refusal{"fat16_too_large", [](Engine &e) { auto p = createParam(63, 4194241, PC_Primary, "", FST_FAT16, 0, ""); return e.OpAddCreate(1, 1000, &p); }, VE_INVALID_FILESYSTEM},
        Refusal{"two_file_systems_at_once", [](Engine &e) { auto p = createParam(63, 100000, PC_Primary, "", FST_FAT16 | FST_NTFS, 0, ""); return e.OpAddCreate(1, 1000, &p); }, VE_INVALID_FILESYSTEM},
        Refusal{"cluster_not_a_power_of_two", [](Engine &e) { auto p = createParam(63, 100000, PC_Primary, "", FST_FAT32, 3, ""); return e.OpAddCreate(1, 1000, &p); }, VE_INVALID_CLUSTER_SIZE},
        Refusal{"cluster_too_large_for_fat32", [](Engine &e) { auto p = createParam(63, 100000, PC_Primary, "", FST_FAT32, 64, ""); return e.OpAddCreate(1, 1000, &p); }, VE_INVALID_CLUSTER_SIZE},
        Refusal{"fat_label_too_long", [](Engine &e) { auto p = createParam(63, 100000, PC_Primary, "", FST_FAT32, 0, "TWELVE_CHARS"); return e.OpAddCreate(1, 1000, &p); }, VE_ENAMETOOLONG},
        Refusal{"fat_label_with_forbidden_chars", [](Engine &e) { auto p = createParam(63, 100000, PC_Primary, "", FST_FAT32, 0, "A*B?C/"); return e.OpAddCreate(1, 1000, &p); }, VE_EILSEQ},
        Refusal{"fat_label_beyond_ascii", [](Engine &e) { auto p = createParam(63, 100000, PC_Primary, "", FST_FAT16, 0, "CAF\xe9"); return e.OpAddCreate(1, 1000, &p); }, VE_EILSEQ},
        Refusal{"ntfs_label_too_long", [](Engine &e) { auto p = createParam(63, 100000, PC_Primary, "", FST_NTFS, 0, std::string(33, 'n')); return e.OpAddCreate(1, 1000, &p); }, VE_ENAMETOOLONG},
        Refusal{"format_fat_label_with_forbidden_chars", [](Engine &e) { FormatPartitionParam f{FST_FAT16, 0, {}}; f.PartitionVolume[0] = u'A'; f.PartitionVolume[1] = u'|'; return e.OpAddFormat(0, 3, &f); }, VE_EILSEQ},
        Refusal{"relabel_fat_with_forbidden_chars", [](Engine &e) { return e.OpAddSetLabel(0, 1, u"NO*WILD?"); }, VE_EILSEQ},
        Refusal{"relabel_fat_too_long", [](Engine &e) { return e.OpAddSetLabel(0, 1, u"TWELVE_CHARS"); }, VE_ENAMETOOLONG},
        Refusal{"format_hidden_type", [](Engine &e) { FormatPartitionParam f{FST_HiddenFAT16, 0, {}}; return e.OpAddFormat(0, 2, &f); }, VE_INVALID_FILESYSTEM},
        Refusal{"delete_unknown_partition", [](Engine &e) { RemovePartitionParam r{0, 0}; return e.OpAddRemove(0, 4, &r); }, VE_EINVAL},
        Refusal{"shred_level_unknown", [](Engine &e) { RemovePartitionParam r{1, 7}; return e.OpAddRemove(0, 2, &r); }, VE_EINVAL},
        Refusal{"set_active_logical", [](Engine &e) { return e.OpAddSetActive(0, 5, 1); }, VE_INVALID_PARTITION_TYPE},
        Refusal{"hide_hidden", [](Engine &e) { return e.OpAddHide(0, 3, 0, 1); }, VE_INVALID_PARTITION_TYPE},
        Refusal{"unhide_visible", [](Engine &e) { return e.OpAddHide(0, 2, 'K', 0); }, VE_INVALID_PARTITION_TYPE},
        Refusal{"unhide_to_taken_letter", [](Engine &e) { return e.OpAddHide(0, 3, 'D', 0); }, VE_INVALID_DRIVE_LETTER},
        Refusal{"change_to_taken_letter", [](Engine &e) { return e.OpAddChangeLetter(0, 5, 'C'); }, VE_INVALID_DRIVE_LETTER},
        Refusal{"convert_ntfs", [](Engine &e) { ConvertPartitionParam c{FST_NTFS, PC_Primary, {}}; return e.OpAddConvert(0, 2, &c); }, VE_PENDING_OPERATIONS},
        Refusal{"resize_past_container", [](Engine &e) { return e.OpAddResize(0, 5, 262207, 900000); }, VE_INVALID_PARTITION_LENGTH},
        Refusal{"resize_over_neighbour", [](Engine &e) { return e.OpAddResize(0, 2, 100000, 196608); }, VE_INVALID_PARTITION_LENGTH},
        Refusal{"resize_to_nothing", [](Engine &e) { return e.OpAddResize(0, 2, 131072, 131072); }, VE_INVALID_PARTITION_LENGTH},
        Refusal{"copy_disk_to_smaller", [](Engine &e) { return e.OpCopyDisk(0, 2, 0x03FFFFFC); }, VE_ENOSPC},
        Refusal{"copy_disk_onto_itself", [](Engine &e) { return e.OpCopyDisk(1, 1, 0x03FFFFFC); }, VE_EINVAL},
        Refusal{"delete_all_of_blank_disk", [](Engine &e) { RemovePartitionParam r{0, 0}; return e.OpAddDeleteAll(1, &r); }, VE_EINVAL},
        Refusal{"ntfs_label_like_an_option", [](Engine &e) { return e.OpAddSetLabel(0, 2, u"-x"); }, VE_EILSEQ},
        Refusal{"label_without_end", [](Engine &e) { std::u16string l(300, u'x'); return e.OpAddSetLabel(0, 2, l.c_str()); }, VE_EINVAL},
        Refusal{"copy_into_too_small_region", [](Engine &e) {
            CopyPartitionParam c{};
            c.DestinationDisk = 2; c.DestinationPart = 1000; c.StartOffSet = 63; c.PartitionLenght = 1000; c.PartitionClass = PC_Primary;
            return e.OpAddCopy(0, 2, &c); }, VE_INVALID_PARTITION_LENGTH},
        Refusal{"logical_copy_shorter_than_its_source", [](Engine &e) {
            CopyPartitionParam c{};
            // Differs from the case above only in the class. Disk 2 has no container, so this
            // checks that the length rule also holds when one has to be made for the copy.
            c.DestinationDisk = 2; c.DestinationPart = 1000; c.StartOffSet = 63; c.PartitionLenght = 1000; c.PartitionClass = PC_Logical;
            return e.OpAddCopy(0, 2, &c); }, VE_INVALID_PARTITION_LENGTH},
        Refusal{"deleted_partition_no_longer_there", [](Engine &e) { return e.OpAddSetLabel(0, 6, u"gone"); }, VE_EINVAL}),
    [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

TEST_F(Queue, ExtLabelIsMeasuredInTheBytesItTakes)
{
    // 16 bytes of UTF-8 fit the superblock; nine two-byte characters do not, though they are
    // fewer than 16 characters.
    EXPECT_EQ(engine.OpAddSetLabel(0, 6, u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"), VE_ENAMETOOLONG);
    EXPECT_EQ(engine.OpGetPendingCount(), 0);
    // Eight characters of two bytes each come to exactly 16, the largest label accepted; the nine
    // above need 18.
    EXPECT_EQ(engine.OpAddSetLabel(0, 6, u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"), VE_OK);
}

TEST_F(Queue, TwentyOperationsThenRefusalUntilOneIsUndone)
{
    // Every round changes the same partition, which frees the letter of the round before. The
    // letters run from F to 'F' + 19 = Y, leaving Z for the refused request, so a higher limit
    // would need other letters here.
    for (int i = 0; i < kMaxPendingOperations; ++i)
        ASSERT_EQ(engine.OpAddChangeLetter(0, 5, char('F' + i)), VE_OK) << i;
    const std::string before = everything();
    EXPECT_EQ(engine.OpAddChangeLetter(0, 5, 'Z'), VE_PENDING_OPERATIONS);
    EXPECT_EQ(engine.OpGetPendingCount(), kMaxPendingOperations);
    EXPECT_EQ(everything(), before);
    EXPECT_STREQ(recordNumbered(engine, 0, 5).DriveLetter, "Y:");
    // Leaves 19 operations waiting, so the request refused a moment ago now fits.
    ASSERT_EQ(engine.OpUndo(), VE_OK);
    EXPECT_EQ(engine.OpAddChangeLetter(0, 5, 'Z'), VE_OK);
}

TEST_F(Queue, ConversionWaitsAlone)
{
    ConvertPartitionParam c{FST_NTFS, PC_Logical, {}};
    ASSERT_EQ(engine.OpAddConvert(0, 5, &c), VE_OK);
    EXPECT_EQ(recordNumbered(engine, 0, 5).PartitionType, uint32_t(PSI_NTFS));
    // A waiting conversion lets nothing queue behind it. The convert_ntfs case covers the reverse,
    // where a conversion is refused because something else is already waiting.
    EXPECT_EQ(engine.OpAddSetActive(0, 2, 1), VE_PENDING_CONVERT);
    EXPECT_EQ(engine.OpGetPendingCount(), 1);
}
