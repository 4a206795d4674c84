// Logical partitions deleted by other tools: whatever shape of EBR chain they leave, the space
// must show as unallocated, searches must look there, and recovery must bring the volume back
// with its files, checked with sfdisk, fsck.fat and mtools.
#include "CommitCheck.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using velnar::Engine;

namespace {

// 200 MiB: a primary, then a container at 83968 holding three FAT16 logicals with a file each.
constexpr uint64_t kContainer = 83968;
struct Logical {
    uint64_t start, length;
    const char *label;
};
constexpr Logical kLogicals[] = {{86016, 61440, "FIRST"}, {151552, 61440, "SECOND"}, {217088, 40960, "THIRD"}};

std::string at(const ImageBuilder &img, uint64_t sector)
{
    return "'" + img.path() + "@@" + std::to_string(sector * 512) + "'";
}

// An EBR at sector describing the logical at data, linked to the next EBR (0 for none).
void ebr(ImageBuilder &img, uint64_t sector, uint64_t data, uint64_t length, uint64_t nextEbr, uint64_t nextEnd)
{
    img.slot(sector, 0, 0, 0x06, uint32_t(data - sector), uint32_t(length));
    if (nextEbr)
        img.slot(sector, 1, 0, 0x05, uint32_t(nextEbr - kContainer), uint32_t(nextEnd - nextEbr));
}

struct Shape {
    const char *name;
    // Lays the table out the way the tool left it; the volumes are put in afterwards.
    std::function<void(ImageBuilder &)> table;
    size_t lost; // index into kLogicals
};

const char *kSfdiskLayout = "start=2048, size=81920, type=83\n"
                            "start=83968, type=5\n"
                            "start=86016, size=61440, type=6\n"
                            "start=151552, size=61440, type=6\n"
                            "start=217088, size=40960, type=6\n";

void sfdiskDelete(ImageBuilder &img, int number)
{
    int status = 0;
    const std::string out = runShell("sfdisk -q --delete '" + img.path() + "' " + std::to_string(number), &status);
    ASSERT_EQ(status, 0) << out;
}

const Shape kShapes[] = {
    // The next logical's entry moves into the container's first EBR; its own EBR stays behind.
    {"first_logical_deleted_by_sfdisk",
     [](ImageBuilder &img) {
         img.sfdisk(kSfdiskLayout);
         sfdiskDelete(img, 5);
     },
     0},
    {"first_ebr_entry_emptied",
     [](ImageBuilder &img) {
         img.sfdisk(kSfdiskLayout);
         img.slot(kContainer, 0, 0, 0, 0, 0);
     },
     0},
    {"middle_logical_deleted_by_sfdisk_leaving_a_gap",
     [](ImageBuilder &img) {
         img.sfdisk(kSfdiskLayout);
         sfdiskDelete(img, 6);
     },
     1},
    // Logicals a track after their EBRs; the first deleted as above, its successor's old EBR
    // left a track before its data.
    {"first_of_track_placed_logicals_deleted",
     [](ImageBuilder &img) {
         img.sfdisk("start=2048, size=81920, type=83\nstart=83968, type=5\n");
         const Logical &second = kLogicals[1], &third = kLogicals[2];
         const uint64_t thirdEbr = third.start - 63;
         ebr(img, kContainer, second.start, second.length, thirdEbr, third.start + third.length);
         ebr(img, second.start - 63, second.start, second.length, thirdEbr, third.start + third.length);
         ebr(img, thirdEbr, third.start, third.length, 0, 0);
     },
     0},
};

class ForeignLogicals : public ::testing::TestWithParam<Shape> {};

TEST_P(ForeignLogicals, SpaceIsFreeAndTheVolumeIsFoundAndRecoveredWithItsFiles)
{
    ImageBuilder img(409600);
    GetParam().table(img);
    std::map<uint64_t, std::string> sums;
    for (const Logical &l : kLogicals) {
        img.makeFileSystem("fat16", l.start, l.length, l.label);
        const std::string local = img.path() + "." + l.label;
        int status = 0;
        sums[l.start] = runShell("head -c 400000 /dev/urandom > '" + local + "' && mcopy -i " + at(img, l.start) + " '"
                                     + local + "' ::DATA.BIN && sha256sum < '" + local + "'",
                                 &status);
        ASSERT_EQ(status, 0) << sums[l.start];
    }
    const Logical &lost = kLogicals[GetParam().lost];

    Engine engine({img.path()});
    uint32_t region = 0;
    for (const PartitionInfo &r : recordsOf(engine, 0)) {
        const bool holds = r.StartingOffset <= lost.start && lost.start < r.StartingOffset + r.PartitionLength;
        if (holds) {
            EXPECT_EQ(uint32_t(r.PartitionType), uint32_t(PSI_Unallocated)) << describe(engine, 0);
            EXPECT_EQ(uint32_t(r.PartitionClass), uint32_t(PC_Logical));
            EXPECT_GE(r.StartingOffset + r.PartitionLength, lost.start + lost.length) << describe(engine, 0);
            region = r.part_num;
        }
    }
    ASSERT_NE(region, 0u) << describe(engine, 0);

    std::vector<PartitionInfo> finds;
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "complete" : "quick");
        RecordingSink sink;
        EXPECT_EQ(complete ? engine.OpCompleteSearch(0, int(region), &sink) : engine.OpQuickSearch(0, int(region), &sink),
                  VE_OK);
        ASSERT_EQ(sink.finds.size(), 1u);
        EXPECT_EQ(sink.finds[0].StartingOffset, lost.start);
        EXPECT_EQ(sink.finds[0].PartitionLength, lost.length);
        EXPECT_EQ(labelOf(sink.finds[0]), lost.label);
        finds = sink.finds;
    }
    ASSERT_EQ(recoverChecked(engine, finds.data(), 1), VE_OK);

    // sfdisk reads every logical back where it was, the extended entry among them.
    std::map<uint64_t, DumpedPartition> byStart;
    for (const DumpedPartition &d : img.dump())
        byStart[d.start] = d;
    for (const Logical &l : kLogicals) {
        ASSERT_EQ(byStart.count(l.start), 1u) << l.label << "\n" << img.dumpText();
        EXPECT_EQ(byStart[l.start].size, l.length) << l.label;
        EXPECT_EQ(byStart[l.start].type, 0x06u) << l.label;
        EXPECT_GE(byStart[l.start].number, 5) << l.label;
        EXPECT_EQ(runShell("mcopy -n -i " + at(img, l.start) + " ::DATA.BIN - | sha256sum"), sums[l.start]) << l.label;
        int status = 0;
        const std::string part = img.path() + ".part";
        const std::string report = runShell("dd if='" + img.path() + "' of='" + part
                                                + "' bs=1M iflag=skip_bytes,count_bytes skip=" + std::to_string(l.start * 512)
                                                + " count=" + std::to_string(l.length * 512) + " conv=sparse status=none && fsck.fat -n '" + part
                                                + "'; s=$?; rm -f '" + part + "'; exit $s",
                                            &status);
        EXPECT_EQ(status, 0) << l.label << "\n" << report;
    }
    EXPECT_EQ(img.dump().size(), 5u) << img.dumpText();

    // Read again from scratch, the engine sees the same three logicals.
    Engine again({img.path()});
    int logicals = 0;
    for (const PartitionInfo &r : recordsOf(again, 0))
        logicals += r.PartitionClass == PC_Logical && r.PartitionType == PSI_FAT16;
    EXPECT_EQ(logicals, 3) << describe(again, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ForeignLogicals, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape> &info) { return std::string(info.param.name); });

} // namespace
