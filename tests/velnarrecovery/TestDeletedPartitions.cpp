// Partitions of every file system, primaries and logicals, deleted by sfdisk or by this program:
// the automatic search finds each where it was, and recovered one by one they give the disk back
// the table it had (slots, order and types), each volume with its label.
#include "CommitCheck.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using velnar::Engine;

namespace {

constexpr uint64_t kSize = 40 * 2048; // every volume: 40 MiB

struct Volume {
    const char *kind; // "fat16", "fat32", "ntfs", "ext4"
    unsigned type;    // its MBR id
    const char *label;
};

// Primaries first, then the logicals inside one container, as sfdisk lays them out.
struct Layout {
    std::vector<Volume> primaries, logicals;
};

const Layout kMixed{{{"fat16", 0x06, "PFAT16"}, {"fat32", 0x0C, "PFAT32"}, {"ntfs", 0x07, "PNTFS"}},
                    {{"ext4", 0x83, "lext4"}, {"fat16", 0x06, "LFAT16"}, {"fat32", 0x0C, "LFAT32"}, {"ntfs", 0x07, "LNTFS"}}};
const Layout kExtPrimary{{{"ext4", 0x83, "pext4"}}, {}};

void makeVolume(ImageBuilder &img, const Volume &v, uint64_t start, uint64_t length)
{
    if (std::string(v.kind) != "ext4") {
        img.makeFileSystem(v.kind, start, length, v.label);
        return;
    }
    int status = 0;
    const std::string out = runShell("mke2fs -q -F -t ext4 -L " + std::string(v.label) + " -E offset="
                                         + std::to_string(start * 512) + " '" + img.path() + "' "
                                         + std::to_string(length / 2) + "k",
                                     &status);
    ASSERT_EQ(status, 0) << out;
}

// A disk laid out by sfdisk with a file system in every partition.
std::unique_ptr<ImageBuilder> makeDisk(const Layout &layout, const std::string &name)
{
    auto img = std::make_unique<ImageBuilder>(uint64_t(400) * 2048, name);
    std::string script;
    for (size_t i = 0; i < layout.primaries.size(); ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "size=%llu, type=%x\n", (unsigned long long)kSize, layout.primaries[i].type);
        script += line;
    }
    if (!layout.logicals.empty()) {
        script += "type=5\n";
        for (const Volume &v : layout.logicals) {
            char line[64];
            std::snprintf(line, sizeof line, "size=%llu, type=%x\n", (unsigned long long)kSize, v.type);
            script += line;
        }
    }
    img->sfdisk(script);
    const std::vector<DumpedPartition> parts = img->dump();
    size_t next = 0;
    for (const DumpedPartition &p : parts) {
        if (p.type == 0x05)
            continue;
        const Volume &v = next < layout.primaries.size() ? layout.primaries[next] : layout.logicals[next - layout.primaries.size()];
        makeVolume(*img, v, p.start, p.size);
        ++next;
    }
    return img;
}

// The partition lines of sfdisk's dump: number, start, size and type.
std::string tableOf(const ImageBuilder &img)
{
    std::string out;
    for (const DumpedPartition &p : img.dump()) {
        char line[96];
        std::snprintf(line, sizeof line, "%d %llu+%llu type %x\n", p.number, (unsigned long long)p.start,
                      (unsigned long long)p.size, p.type);
        out += line;
    }
    return out;
}

struct Deleter {
    const char *name;
    bool bySfdisk;
};

class DeletedPartitions : public ::testing::TestWithParam<Deleter> {};

TEST_P(DeletedPartitions, AutomaticSearchFindsEveryOneAndRecoveryRestoresTheTable)
{
    std::vector<std::unique_ptr<ImageBuilder>> disks;
    disks.push_back(makeDisk(kMixed, "mixed.img"));
    disks.push_back(makeDisk(kExtPrimary, "ext.img"));
    std::vector<std::string> tables, paths;
    std::map<uint64_t, std::string> labels[2];
    for (size_t d = 0; d < disks.size(); ++d) {
        tables.push_back(tableOf(*disks[d]));
        paths.push_back(disks[d]->path());
        size_t i = 0;
        const Layout &layout = d == 0 ? kMixed : kExtPrimary;
        for (const DumpedPartition &p : disks[d]->dump())
            if (p.type != 0x05) {
                labels[d][p.start] = i < layout.primaries.size() ? layout.primaries[i].label
                                                                  : layout.logicals[i - layout.primaries.size()].label;
                ++i;
            }
    }

    if (GetParam().bySfdisk) {
        // From the last number down: sfdisk numbers the logicals after it anew.
        for (auto &img : disks) {
            std::vector<DumpedPartition> parts = img->dump();
            std::reverse(parts.begin(), parts.end());
            for (const DumpedPartition &p : parts) {
                if (p.type == 0x05)
                    continue;
                int status = 0;
                const std::string out = runShell("sfdisk -q --delete '" + img->path() + "' " + std::to_string(p.number), &status);
                ASSERT_EQ(status, 0) << out;
            }
        }
    }
    Engine engine(paths);
    if (!GetParam().bySfdisk) {
        const RemovePartitionParam plain{0, 0};
        // Last first: the queue numbers the logicals after a deleted one anew.
        for (int d = 0; d < 2; ++d) {
            std::vector<PartitionInfo> records = recordsOf(engine, d);
            std::reverse(records.begin(), records.end());
            for (const PartitionInfo &r : records)
                if (r.PartitionType != PSI_Unallocated)
                    ASSERT_EQ(engine.OpAddRemove(d, int(r.part_num), &plain), VE_OK);
        }
        ASSERT_EQ(commitChecked(engine), VE_OK);
    }
    for (int d = 0; d < 2; ++d)
        for (const PartitionInfo &r : recordsOf(engine, d))
            ASSERT_EQ(uint32_t(r.PartitionType), uint32_t(PSI_Unallocated)) << describe(engine, d);

    RecordingSink sink;
    ASSERT_EQ(engine.OpAutoSearch(0, &sink), VE_OK);
    std::map<uint64_t, PartitionInfo> found[2];
    for (const PartitionInfo &f : sink.finds)
        found[f.disk_num][uint64_t(f.StartingOffset)] = f;
    for (int d = 0; d < 2; ++d) {
        SCOPED_TRACE(paths[size_t(d)]);
        ASSERT_EQ(found[d].size(), labels[d].size());
        for (const auto &l : labels[d]) {
            ASSERT_EQ(found[d].count(l.first), 1u) << l.second;
            EXPECT_EQ(found[d][l.first].PartitionLength, kSize) << l.second;
            EXPECT_EQ(labelOf(found[d][l.first]), l.second);
        }
    }
    // One by one, as the wizard recovers them.
    for (int d = 0; d < 2; ++d)
        for (const auto &f : found[d])
            ASSERT_EQ(recoverChecked(engine, &f.second, 1), VE_OK) << labelOf(f.second);
    for (size_t d = 0; d < disks.size(); ++d)
        EXPECT_EQ(tableOf(*disks[d]), tables[d]) << disks[d]->dumpText();
}

// This program places a logical a track after its EBR, wherever the user put it: no MiB or
// cylinder boundary for a quick search to look at, so the complete search finds them.
TEST(DeletedPartitions, ThoseThisProgramMadeAreFoundAndRestoredToo)
{
    ImageBuilder img(uint64_t(300) * 2048, "made.img");
    Engine engine({img.path()});
    struct Made {
        uint64_t start;
        uint32_t cls, fs;
        const char16_t *label;
    };
    const Made made[] = {{2048, PC_Primary, FST_FAT16, u"MFAT16"},
                         {2048 + kSize + 1000, PC_Primary, FST_FAT32, u"MFAT32P"},
                         {200000, PC_Logical, FST_NTFS, u"MNTFS"},
                         {200000 + kSize + 5, PC_Logical, FST_FAT16, u"MFAT16L"},
                         {200000 + 2 * kSize + 777, PC_Logical, FST_FAT32, u"MFAT32L"}};
    for (const Made &m : made) {
        CreatePartitionParam p{};
        p.StartOffSet = m.start;
        p.PartitionLenght = kSize;
        p.PartitionClass = m.cls;
        p.PartitionFilesystemType = m.fs;
        for (size_t i = 0; m.label[i]; ++i)
            p.PartitionVolume[i] = m.label[i];
        uint32_t region = 0;
        for (const PartitionInfo &r : recordsOf(engine, 0))
            if (r.PartitionType == PSI_Unallocated && r.StartingOffset <= m.start && m.start < r.StartingOffset + r.PartitionLength)
                region = r.part_num;
        ASSERT_EQ(engine.OpAddCreate(0, int(region), &p), VE_OK) << describe(engine, 0);
    }
    ASSERT_EQ(commitChecked(engine), VE_OK);
    const std::string table = tableOf(img);
    std::vector<PartitionInfo> records = recordsOf(engine, 0);
    std::reverse(records.begin(), records.end());
    const RemovePartitionParam plain{0, 0};
    for (const PartitionInfo &r : records)
        if (r.PartitionType != PSI_Unallocated)
            ASSERT_EQ(engine.OpAddRemove(0, int(r.part_num), &plain), VE_OK);
    ASSERT_EQ(commitChecked(engine), VE_OK);

    RecordingSink sink;
    // The container is left, empty: its space is a region of its own.
    for (const PartitionInfo &r : recordsOf(engine, 0))
        if (r.PartitionType == PSI_Unallocated)
            ASSERT_EQ(engine.OpCompleteSearch(0, int(r.part_num), &sink), VE_OK);
    std::string labels;
    for (const PartitionInfo &f : sink.finds)
        labels += labelOf(f) + " ";
    EXPECT_EQ(labels, "MFAT16 MFAT32P MNTFS MFAT16L MFAT32L ");
    for (const PartitionInfo &f : sink.finds)
        ASSERT_EQ(recoverChecked(engine, &f, 1), VE_OK) << labelOf(f);
    EXPECT_EQ(tableOf(img), table) << img.dumpText();
}

INSTANTIATE_TEST_SUITE_P(By, DeletedPartitions, ::testing::Values(Deleter{"sfdisk", true}, Deleter{"this_program", false}),
                         [](const ::testing::TestParamInfo<Deleter> &info) { return std::string(info.param.name); });

} // namespace
