// A FAT16 and a FAT32 volume full of files become NTFS through the engine; what lands on the
// image is judged by ntfsfix, blkid and libntfs-3g against the FAT's own reading and against
// the files that were put in.
#include "ConvertHelpers.h"
#include "FatDisk.h"
#include "SafetyDisk.h"
#include "VolumeTree.h"

#include <gtest/gtest.h>

using namespace velnar;

namespace {

struct KeepCase {
    const char *name;
    int fatBits;
    uint64_t startMiB, lengthMiB, diskMiB;
    int entries;       // files and folders put in
    uint64_t bigBytes; // one file of this size besides, 0 for none
    const char *label;
    bool logical;
};

void PrintTo(const KeepCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConvertKeepsFiles : public ::testing::TestWithParam<KeepCase> {};

TEST_P(ConvertKeepsFiles, EveryNameByteTimeAndAttributeAndTheLabel)
{
    const KeepCase &c = GetParam();
    FatDisk disk(c.fatBits, c.startMiB, c.lengthMiB, c.diskMiB, c.label, c.logical);
    const std::vector<PlannedFile> planned = manyFiles(c.entries, c.bigBytes);
    disk.fill(planned);
    disk.restoreAstral(u"photo ", 0xF4F7, 0x1F4F7);
    disk.stamp("README  TXT", 1234567891, 37, 1300000000);
    disk.stamp("QUARTE~1DOC", 1500000001, 99, 1600000000);
    const VolumeTree before = fatTree(disk.path(), disk.offset(), disk.length());
    ASSERT_GE(before.size(), size_t(c.entries) + 5) << "the FAT does not hold the files and their folders";

    ProgressSink sink;
    ASSERT_EQ(convertOnly(disk.path(), &sink), VE_OK);
    EXPECT_EQ(disk.partitionType(), "7");
    EXPECT_EQ(leftovers(disk.dir()), "");

    const std::string volume = disk.partitionFile();
    int status = 0;
    const std::string report = sh("ntfsfix -n '" + volume + "'", &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(sh("blkid -o value -s TYPE '" + volume + "'"), "ntfs\n");
    EXPECT_EQ(sh("blkid -o value -s LABEL '" + volume + "'"), std::string(c.label) + "\n");
    // The boot sector knows where its partition starts, for booting from it.
    const std::string hidden = disk.read(disk.offset() + 0x1C, 4);
    EXPECT_EQ(uint8_t(hidden[0]) | uint8_t(hidden[1]) << 8 | uint8_t(hidden[2]) << 16 | uint32_t(uint8_t(hidden[3])) << 24,
              disk.offset() / 512);

    const VolumeTree after = ntfsTree(volume);
    EXPECT_EQ(differences(before, after), "");
    // And against what was put in, without the engine's FAT reader in between.
    for (const PlannedFile &f : planned) {
        auto it = after.find("/" + f.path);
        if (it == after.end()) {
            ADD_FAILURE() << "missing: " << f.path;
            continue;
        }
        EXPECT_EQ(it->second.folder, f.folder) << f.path;
        if (f.folder)
            continue;
        EXPECT_EQ(it->second.size, f.size) << f.path;
        EXPECT_EQ(it->second.digest, digestOf(f)) << f.path;
        EXPECT_EQ(it->second.modified, int64_t(f.modified) * 10000000) << f.path;
        EXPECT_EQ(bool(it->second.attributes & 0x01), f.attributes.find("+r") != std::string::npos) << f.path;
        EXPECT_EQ(bool(it->second.attributes & 0x02), f.attributes.find("+h") != std::string::npos) << f.path;
    }
    // The volume's own checker on the engine's side: what the engine reads back.
    Engine again({disk.path()});
    EXPECT_EQ(partitionType(again), uint32_t(PSI_NTFS));
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, ConvertKeepsFiles,
    ::testing::Values(KeepCase{"fat12", 12, 1, 12, 16, 60, 0, "FLOPPY", false},
                      KeepCase{"fat16", 16, 1, 200, 240, 2000, 0, "OLD DISK", false},
                      KeepCase{"fat16_logical", 16, 3, 40, 48, 100, 0, "LOGICAL", true},
                      KeepCase{"fat32_with_a_big_file", 32, 1, 700, 720, 2000, uint64_t(300) << 20, "HOLIDAY", false}),
    [](const ::testing::TestParamInfo<KeepCase> &info) { return std::string(info.param.name); });

} // namespace
