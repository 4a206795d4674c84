// Committing the queue: the table sfdisk reads afterwards, what the sink hears, stopping, the
// boot-time mode, and recovering partitions.
#include "CommitCheck.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using velnar::Engine;

namespace {

// 256 MiB: 1 FAT16 "OLD" (active) at 2048 + 65536, 2 without a file system at 67584 + 65536,
// free space from 133120 to the end.
struct CommitDisk {
    CommitDisk() : img(524288)
    {
        img.sfdisk("start=2048, size=65536, type=6, bootable\nstart=67584, size=65536, type=7\n");
        img.makeFileSystem("fat16", 2048, 65536, "OLD");
    }
    ImageBuilder img;
};

CreatePartitionParam createParam(uint64_t start, uint64_t length, uint32_t cls, const char *letter, uint32_t fs,
                                 const char16_t *label)
{
    CreatePartitionParam p{};
    p.StartOffSet = start;
    p.PartitionLenght = length;
    p.PartitionClass = cls;
    std::strncpy(p.PartitionDirveLetter, letter, sizeof p.PartitionDirveLetter - 1);
    p.PartitionFilesystemType = fs;
    for (size_t i = 0; label[i] && i < 129; ++i)
        p.PartitionVolume[i] = label[i];
    return p;
}

uint32_t freeRegionAt(IEngineOps &ops, uint64_t start)
{
    for (const PartitionInfo &r : recordsOf(ops, 0))
        if (r.PartitionType == PSI_Unallocated && r.StartingOffset <= start && start < r.StartingOffset + r.PartitionLength)
            return r.part_num;
    return 0;
}

// Checks the sink heard, for each flag in order, 1 (flag), 2, at least ten 3s adding up to the
// step count, 4; and then 9 with the result.
void expectProtocol(const RecordingSink &sink, const std::vector<uint32_t> &flags, int result)
{
    size_t at = 0;
    const auto &ev = sink.events;
    for (uint32_t flag : flags) {
        SCOPED_TRACE(flag);
        ASSERT_LT(at + 2, ev.size());
        EXPECT_EQ(ev[at].state, Nt_OpBegin);
        EXPECT_EQ(ev[at].a, long(flag));
        EXPECT_EQ(ev[at + 1].state, Nt_OpInitProgress);
        const long steps = ev[at + 1].a;
        at += 2;
        long sum = 0;
        int reports = 0;
        for (; at < ev.size() && ev[at].state == Nt_OpProgress; ++at, ++reports)
            sum += ev[at].a;
        EXPECT_GE(reports, 10);
        EXPECT_EQ(sum, steps);
        ASSERT_LT(at, ev.size());
        EXPECT_EQ(ev[at++].state, Nt_OpEnd);
    }
    ASSERT_EQ(at + 1, ev.size());
    EXPECT_EQ(ev[at].state, Nt_UpdateSystemInfo);
    EXPECT_EQ(ev[at].a, long(result));
}

} // namespace

TEST(Commit, TableOperationsLandInTheTableAndTheSinkHearsEachOne)
{
    CommitDisk disk;
    Engine engine({disk.img.path()});
    ASSERT_EQ(engine.OpAddSetActive(0, 2, 1), VE_OK);
    ASSERT_EQ(engine.OpAddHide(0, 1, 0, 1), VE_OK);
    const auto primary = createParam(133120, 40960, PC_Primary, "", 0, u"");
    ASSERT_EQ(engine.OpAddCreate(0, int(freeRegionAt(engine, 133120)), &primary), VE_OK);
    const auto logical = createParam(174080, 40960, PC_Logical, "G:", FST_FAT16, u"NEWVOL");
    ASSERT_EQ(engine.OpAddCreate(0, int(freeRegionAt(engine, 174080)), &logical), VE_OK);

    RecordingSink sink;
    engine.SetNotifySink(&sink);
    ASSERT_EQ(commitChecked(engine), VE_OK);
    engine.SetNotifySink(nullptr);
    expectProtocol(sink, {AF_SetActive, AF_Hide, AF_Create, AF_Create}, VE_OK);
    EXPECT_EQ(engine.OpGetPendingCount(), 0);

    const auto dumped = disk.img.dump();
    ASSERT_EQ(dumped.size(), 5u) << disk.img.dumpText();
    struct Row {
        int number;
        uint64_t start, size;
        unsigned type;
        bool bootable;
    };
    const Row expected[] = {{1, 2048, 65536, 0x16, false},
                            {2, 67584, 65536, 0x07, true},
                            {3, 133120, 40960, 0x07, false},
                            {4, 174080, 524288 - 174080, 0x0F, false},
                            {5, 174143, 40897, 0x06, false}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dumped[i].number, expected[i].number);
        EXPECT_EQ(dumped[i].start, expected[i].start);
        EXPECT_EQ(dumped[i].size, expected[i].size);
        EXPECT_EQ(dumped[i].type, expected[i].type);
        EXPECT_EQ(dumped[i].bootable, expected[i].bootable);
    }
    // The new logical holds the file system asked for, as a tool we did not write sees it.
    EXPECT_EQ(runShell("blkid -p -O " + std::to_string(174143ull * 512) + " -o value -s LABEL '" + disk.img.path() + "'"),
              "NEWVOL\n");
    // A fresh engine reads the same from the disk and the sidecar.
    Engine again({disk.img.path()});
    const PartitionInfo made = recordNumbered(again, 0, 5);
    EXPECT_EQ(uint32_t(made.PartitionType), uint32_t(PSI_FAT16));
    EXPECT_STREQ(made.DriveLetter, "G:");
    EXPECT_EQ(labelOf(made), "NEWVOL");
    EXPECT_EQ(recordNumbered(again, 0, 1).PartitionType, uint32_t(PSI_HiddenFAT16));
}

TEST(Commit, DeletedPartitionIsFoundAndRecovered)
{
    CommitDisk disk;
    Engine engine({disk.img.path()});
    const RemovePartitionParam plain{0, 0};
    ASSERT_EQ(engine.OpAddRemove(0, 1, &plain), VE_OK);
    ASSERT_EQ(commitChecked(engine), VE_OK);
    ASSERT_EQ(disk.img.dump().size(), 1u) << disk.img.dumpText();

    for (bool automatic : {false, true}) {
        SCOPED_TRACE(automatic);
        RecordingSink sink;
        const int rc = automatic ? engine.OpAutoSearch(0, &sink)
                                 : engine.OpQuickSearch(0, int(freeRegionAt(engine, 2048)), &sink);
        EXPECT_EQ(rc, VE_OK);
        ASSERT_EQ(sink.finds.size(), 1u);
        EXPECT_EQ(sink.finds[0].StartingOffset, 2048u);
        EXPECT_EQ(sink.finds[0].PartitionLength, 65536u);
        EXPECT_EQ(sink.finds[0].PartitionType, uint32_t(PSI_FAT16));
        EXPECT_EQ(labelOf(sink.finds[0]), "OLD");
        EXPECT_EQ(sink.events.back().state, Nt_UpdateSystemInfo);
    }

    RecordingSink sink;
    ASSERT_EQ(engine.OpQuickSearch(0, int(freeRegionAt(engine, 2048)), &sink), VE_OK);
    ASSERT_EQ(sink.finds.size(), 1u);
    // Moved over partition 2, the find is refused and nothing is written.
    PartitionInfo overlapping = sink.finds[0];
    overlapping.StartingOffset = 60000;
    const std::string before = disk.img.digest();
    EXPECT_EQ(recoverChecked(engine, &overlapping, 1), VE_INVALID_PARTITION_TABLE);
    EXPECT_EQ(disk.img.digest(), before);

    ASSERT_EQ(recoverChecked(engine, sink.finds.data(), 1), VE_OK);
    const auto dumped = disk.img.dump();
    ASSERT_EQ(dumped.size(), 2u) << disk.img.dumpText();
    EXPECT_EQ(dumped[0].number, 1);
    EXPECT_EQ(dumped[0].start, 2048u);
    EXPECT_EQ(dumped[0].size, 65536u);
    EXPECT_EQ(dumped[0].type, 0x06u);
    EXPECT_EQ(labelOf(recordNumbered(engine, 0, 1)), "OLD");
}

TEST(Commit, StopAskedDuringAnOperationEndsCleanWithCancel)
{
    struct Case {
        const char *name;
        bool shred;
    };
    for (const Case &c : {Case{"table operation", false}, Case{"shredding delete", true}}) {
        SCOPED_TRACE(c.name);
        CommitDisk disk;
        const std::string table = disk.img.dumpText();
        Engine engine({disk.img.path()});
        const RemovePartitionParam remove{uint8_t(c.shred ? 1 : 0), L_LOW};
        if (c.shred)
            ASSERT_EQ(engine.OpAddRemove(0, 1, &remove), VE_OK);
        else
            ASSERT_EQ(engine.OpAddSetActive(0, 2, 1), VE_OK);
        ASSERT_EQ(engine.OpAddHide(0, 2, 0, 1), VE_OK);

        RecordingSink sink;
        sink.cancelAt = 2;
        engine.SetNotifySink(&sink);
        EXPECT_EQ(commitChecked(engine), VE_CANCELLED);
        engine.SetNotifySink(nullptr);
        ASSERT_FALSE(sink.events.empty());
        EXPECT_EQ(sink.events.back().state, Nt_UpdateSystemInfo);
        EXPECT_EQ(sink.events.back().a, long(VE_CANCELLED));
        // The second operation never began.
        int begins = 0;
        for (const auto &e : sink.events)
            begins += e.state == Nt_OpBegin;
        EXPECT_EQ(begins, 1);
        EXPECT_EQ(engine.OpGetPendingCount(), 0);
        if (!c.shred) {
            EXPECT_EQ(disk.img.dumpText(), table);
            continue;
        }
        // Half-shredded, the volume is gone: its entry goes too rather than pointing at the
        // remains. The partition beside it keeps its entry.
        const auto dumped = disk.img.dump();
        ASSERT_EQ(dumped.size(), 1u) << disk.img.dumpText();
        EXPECT_EQ(dumped[0].start, 67584u);
        EXPECT_EQ(runShell("blkid -p -O " + std::to_string(2048 * 512) + " -o value -s TYPE '" + disk.img.path() + "'"), "");
    }
}

// A stop may reach the engine at any of a plain delete's progress reports, also after its
// table was written. Whichever it is, the answer is what the image holds: success exactly when
// every queued change is on it; otherwise the stop, with the image as the operations before the
// stopped one left it and the last operation the sink heard begin untouched (the Apply dialog
// takes that one for the stopped one).
TEST(Commit, StoppedDeleteAnswersWhatTheImageHolds)
{
    struct Queue {
        bool thenHide;          // partition 2 is hidden after the delete
        std::vector<int> stops; // the reports answered with a stop; none: each, and one past the last
    };
    // Behind the delete's ten reports the hide's: three before its table write, seven after.
    for (const Queue &q : {Queue{false, {}}, Queue{true, {5, 6, 11, 14}}}) {
        for (size_t i = 0; q.stops.empty() || i < q.stops.size(); ++i) {
            const int cancelAt = q.stops.empty() ? int(i) + 1 : q.stops[i];
            SCOPED_TRACE(std::string(q.thenHide ? "delete, then hide" : "delete") + ", stop at report "
                         + std::to_string(cancelAt));
            // 64 MiB: 1 FAT16 "OLD" at 2048 + 40960, 2 without a file system at 43008 + 8192.
            ImageBuilder img(131072);
            img.sfdisk("start=2048, size=40960, type=6\nstart=43008, size=8192, type=7\n");
            img.makeFileSystem("fat16", 2048, 40960, "OLD");
            const std::string untouched = img.digest();
            Engine engine({img.path()});
            const RemovePartitionParam plain{0, 0};
            ASSERT_EQ(engine.OpAddRemove(0, 1, &plain), VE_OK);
            if (q.thenHide)
                ASSERT_EQ(engine.OpAddHide(0, 2, 0, 1), VE_OK);
            RecordingSink sink;
            sink.cancelAt = cancelAt;
            engine.SetNotifySink(&sink);
            const int rc = commitChecked(engine);
            engine.SetNotifySink(nullptr);
            EXPECT_EQ(sink.events.back().a, long(rc));

            // What sfdisk reads: partition 1 gone or there, partition 2 hidden (0x17) or not.
            bool deleted = true, hidden = false;
            for (const DumpedPartition &d : img.dump()) {
                deleted = deleted && d.start != 2048;
                hidden = hidden || (d.start == 43008 && d.type == 0x17);
            }
            EXPECT_EQ(rc, deleted && (hidden || !q.thenHide) ? VE_OK : VE_CANCELLED) << img.dumpText();
            if (!deleted)
                EXPECT_EQ(img.digest(), untouched);
            EXPECT_EQ(runShell("blkid -p -O " + std::to_string(2048 * 512) + " -o value -s LABEL '" + img.path() + "'"),
                      "OLD\n")
                << "a plain delete leaves the volume for a recovery";
            if (rc == VE_CANCELLED) {
                uint32_t lastBegun = 0;
                for (const auto &e : sink.events)
                    if (e.state == Nt_OpBegin)
                        lastBegun = uint32_t(e.a);
                EXPECT_EQ(lastBegun, deleted ? uint32_t(AF_Hide) : uint32_t(AF_Delete));
            }
            if (sink.progressSeen < cancelAt) {
                EXPECT_EQ(rc, VE_OK) << "no report was left to stop";
                break;
            }
        }
    }
}

TEST(Commit, PartitionInUseWaitsForTheBootTimeMode)
{
    CommitDisk disk;
    std::ofstream(disk.img.sidecarPath()) << "inuse 2048\n";
    Engine engine({disk.img.path()});
    EXPECT_EQ(recordNumbered(engine, 0, 1).Attributes & (PA_System | PA_Boot), PA_System | PA_Boot);
    ASSERT_EQ(engine.OpAddHide(0, 1, 0, 1), VE_OK);
    const std::string before = disk.img.digest();

    RecordingSink sink;
    engine.SetNotifySink(&sink);
    // Nothing failed: the queue waits for the boot-time mode, and only the restart report says so
    // (no result report, which the windows would show as the outcome of the queue).
    EXPECT_EQ(commitChecked(engine), VE_OK);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].state, Nt_Restart2Native);
    EXPECT_EQ(engine.OpGetPendingCount(), 1);
    EXPECT_EQ(disk.img.digest(), before);
    EXPECT_NE(engine.OpRestart2Native(1), VE_OK);

    // The check wizard's check needs the boot-time mode too; the look before a copy does not.
    RecordingSink checkSink;
    engine.SetNotifySink(&checkSink);
    EXPECT_NE(engine.OpCheckPartition(0, 1, 1), 0);
    ASSERT_EQ(checkSink.events.size(), 1u);
    EXPECT_EQ(checkSink.events[0].state, Nt_Restart2Native);
    EXPECT_EQ(engine.OpCheckPartition(0, 1, 0), 0);
    EXPECT_EQ(checkSink.events.back().state, Nt_OpEnd);
    // Declining that restart, the check wizard undoes what it takes for the check's own queued
    // operation; the user's hide is still there afterwards.
    EXPECT_NE(engine.OpCheckPartition(0, 1, 1), 0);
    EXPECT_EQ(engine.OpUndo(), VE_OK);
    EXPECT_EQ(engine.OpGetPendingCount(), 1);
    EXPECT_EQ(engine.OpUndo(), VE_OK);
    EXPECT_EQ(engine.OpGetPendingCount(), 0);
    ASSERT_EQ(engine.OpAddHide(0, 1, 0, 1), VE_OK);

    // Work that leaves it alone runs as usual; a cleared sink hears nothing of it.
    engine.SetNotifySink(nullptr);
    ASSERT_EQ(engine.OpDiscardAll(), VE_OK);
    ASSERT_EQ(engine.OpAddSetActive(0, 2, 1), VE_OK);
    EXPECT_EQ(commitChecked(engine), VE_OK);
    EXPECT_EQ(sink.events.size(), 1u);
    EXPECT_TRUE(disk.img.dump()[1].bootable);
}

TEST(Commit, CopyPartitionAndCheckIt)
{
    CommitDisk disk;
    Engine engine({disk.img.path()});
    CopyPartitionParam copy{};
    copy.DestinationDisk = 0;
    copy.DestinationPart = freeRegionAt(engine, 133120);
    copy.StartOffSet = 133120;
    copy.PartitionLenght = 65536;
    copy.PartitionType = FST_FAT16;
    copy.PartitionClass = PC_Primary;
    const std::u16string label = u"OLD";
    std::copy(label.begin(), label.end(), copy.PartitionVolume);
    copy.PartitionDriver = 'K';
    ASSERT_EQ(engine.OpAddCopy(0, 1, &copy), VE_OK);
    RecordingSink sink;
    engine.SetNotifySink(&sink);
    ASSERT_EQ(commitChecked(engine), VE_OK);
    expectProtocol(sink, {AF_CopyPartition}, VE_OK);

    const PartitionInfo made = recordNumbered(engine, 0, 3);
    EXPECT_EQ(uint64_t(made.StartingOffset), 133120u);
    EXPECT_EQ(uint32_t(made.PartitionType), uint32_t(PSI_FAT16));
    EXPECT_STREQ(made.DriveLetter, "K:");

    // The check runs at once and reports its lines; a clean copy has no errors.
    RecordingSink checkSink;
    engine.SetNotifySink(&checkSink);
    EXPECT_EQ(engine.OpCheckPartition(0, 3, 1), 0);
    engine.SetNotifySink(nullptr);
    ASSERT_FALSE(checkSink.events.empty());
    EXPECT_EQ(checkSink.events.front().state, Nt_OpBegin);
    EXPECT_EQ(checkSink.events.front().a, long(AF_Check));
    EXPECT_FALSE(checkSink.texts.empty());
}

// Slot 1 empty, slot 2 in use: a new primary after it, and the same one recovered after a delete,
// take slot 3, so the entries stay in disk order (slot 1 would come first but lie last), and
// partition 2 keeps its number.
TEST(Commit, NewAndRecoveredPrimariesKeepTheEntriesInDiskOrder)
{
    ImageBuilder img(524288);
    img.slot(0, 1, 0, 0x83, 100000, 20000);
    auto expectInOrder = [&](const char *when) {
        SCOPED_TRACE(when);
        const auto dumped = img.dump();
        ASSERT_EQ(dumped.size(), 2u) << img.dumpText();
        EXPECT_EQ(dumped[0].number, 2);
        EXPECT_EQ(dumped[0].start, 100000u);
        EXPECT_EQ(dumped[1].number, 3);
        EXPECT_EQ(dumped[1].start, 300000u);
        const std::string listed = runShell("fdisk -l '" + img.path() + "'");
        EXPECT_EQ(listed.find("not in disk order"), std::string::npos) << listed;
    };

    Engine engine({img.path()});
    const auto fat = createParam(300000, 40960, PC_Primary, "", FST_FAT16, u"ORDER");
    ASSERT_EQ(engine.OpAddCreate(0, int(freeRegionAt(engine, 300000)), &fat), VE_OK);
    ASSERT_EQ(commitChecked(engine), VE_OK);
    expectInOrder("created");

    const RemovePartitionParam plain{0, 0};
    ASSERT_EQ(engine.OpAddRemove(0, 3, &plain), VE_OK);
    ASSERT_EQ(commitChecked(engine), VE_OK);
    RecordingSink sink;
    // 300000 is no MiB or cylinder boundary: the complete search finds it.
    ASSERT_EQ(engine.OpCompleteSearch(0, int(freeRegionAt(engine, 300000)), &sink), VE_OK);
    ASSERT_EQ(sink.finds.size(), 1u);
    ASSERT_EQ(recoverChecked(engine, sink.finds.data(), 1), VE_OK);
    expectInOrder("recovered");
}

// A primary created where no free slot keeps the entries in disk order: the entries are given the
// slots that keep it, moving as few as they can; the partitions and the container's chain stay
// where they are. A table another tool left out of order is not reordered.
struct SlotCase {
    const char *name;
    const char *table;    // sfdisk script, slots given by number
    uint64_t createAt;
    const char *expected; // "number:start" of every entry afterwards, in table order
    bool inDiskOrder;
};

void PrintTo(const SlotCase &c, std::ostream *os)
{
    *os << c.name;
}

class SlotOrder : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotOrder, CreatedPrimaryKeepsTheEntriesInDiskOrderWhenItCan)
{
    const SlotCase &c = GetParam();
    ImageBuilder img(524288);
    img.sfdisk(c.table);
    Engine engine({img.path()});
    const auto fat = createParam(c.createAt, 40960, PC_Primary, "", FST_FAT16, u"NEW");
    ASSERT_EQ(engine.OpAddCreate(0, int(freeRegionAt(engine, c.createAt)), &fat), VE_OK);
    ASSERT_EQ(commitChecked(engine), VE_OK);
    std::string entries;
    for (const DumpedPartition &p : img.dump())
        entries += std::to_string(p.number) + ":" + std::to_string(p.start) + " ";
    EXPECT_EQ(entries, c.expected);
    const std::string listed = runShell("fdisk -l '" + img.path() + "'");
    EXPECT_EQ(listed.find("not in disk order") == std::string::npos, c.inDiskOrder) << listed;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlotOrder,
    ::testing::Values(
        SlotCase{"before_the_extended_whose_slot_follows_a_taken_one",
                 "1: start=2048, size=20000, type=83\n2: start=300000, size=200000, type=5\n5: start=302048, size=20000, type=83\n",
                 100000, "1:2048 2:100000 3:300000 5:302048 ", true},
        SlotCase{"between_primaries_in_neighbouring_slots",
                 "1: start=2048, size=20000, type=83\n2: start=300000, size=20000, type=83\n", 100000,
                 "1:2048 2:100000 3:300000 ", true},
        SlotCase{"before_every_entry", "2: start=200000, size=20000, type=83\n3: start=300000, size=20000, type=83\n", 100000,
                 "1:100000 2:200000 3:300000 ", true},
        SlotCase{"table_left_out_of_order",
                 "1: start=300000, size=20000, type=83\n2: start=2048, size=20000, type=83\n", 100000,
                 "1:300000 2:2048 3:100000 ", false}),
    [](const ::testing::TestParamInfo<SlotCase> &info) { return std::string(info.param.name); });
