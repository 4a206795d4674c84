// Operations that move data or make file systems, committed and then checked with tools we did
// not write (sfdisk, blkid, mtools).
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using velnar::Engine;

namespace {

std::string at(const ImageBuilder &img, uint64_t sector)
{
    return "'" + img.path() + "@@" + std::to_string(sector * 512) + "'";
}

std::string blkid(const ImageBuilder &img, uint64_t sector, const char *tag)
{
    return runShell("blkid -p -O " + std::to_string(sector * 512) + " -o value -s " + tag + " '" + img.path() + "'");
}

uint32_t le32At(const ImageBuilder &img, uint64_t byteOffset)
{
    std::ifstream in(img.path(), std::ios::binary);
    in.seekg(std::streamoff(byteOffset));
    unsigned char b[4] = {};
    in.read(reinterpret_cast<char *>(b), 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

std::string sidecar(const ImageBuilder &img)
{
    std::ifstream in(img.sidecarPath());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// 256 MiB: FAT16 "OLD" at 2048 + 65536 holding HELLO.TXT, free space after it.
struct DataDisk {
    DataDisk() : img(524288)
    {
        img.sfdisk("start=2048, size=65536, type=6\n");
        img.makeFileSystem("fat16", 2048, 65536, "OLD");
        std::ofstream(file) << "the payload must survive\n";
        int status = 0;
        const std::string out = runShell("mcopy -i " + at(img, 2048) + " '" + file + "' ::HELLO.TXT", &status);
        EXPECT_EQ(status, 0) << out;
    }
    ImageBuilder img;
    std::string file = img.path() + ".hello";
};

} // namespace

TEST(DataOperations, MoveOverlappingKeepsTheFiles)
{
    DataDisk disk;
    Engine engine({disk.img.path()});
    ASSERT_EQ(engine.OpAddMove(0, 1, 40960, 40960 + 65536), VE_OK);
    // Its allocation tables cannot reach that far: the grow fails and the entry keeps the
    // length the file system has, at the new place.
    ASSERT_EQ(engine.OpAddResize(0, 1, 40960, 40960 + 300000), VE_OK);
    EXPECT_EQ(engine.OpCommit(), VE_INVALID_PARTITION_LENGTH);

    const auto dumped = disk.img.dump();
    ASSERT_EQ(dumped.size(), 1u) << disk.img.dumpText();
    EXPECT_EQ(dumped[0].start, 40960u);
    EXPECT_EQ(dumped[0].size, 65536u);
    // The boot sector knows where its partition now starts.
    EXPECT_EQ(le32At(disk.img, 40960ull * 512 + 28), 40960u);
    EXPECT_EQ(runShell("mtype -i " + at(disk.img, 40960) + " ::HELLO.TXT"), "the payload must survive\n");
    EXPECT_EQ(blkid(disk.img, 40960, "LABEL"), "OLD\n");
}

TEST(DataOperations, GrowTakesTheFileSystemAlong)
{
    ImageBuilder img(262144);
    img.sfdisk("start=2048, size=32768, type=83\n");
    img.makeFileSystem("ext2", 2048, 32768, "grow");
    Engine engine({img.path()});
    const int64_t freeBefore = recordNumbered(engine, 0, 1).FreeSectors;
    ASSERT_EQ(engine.OpAddResize(0, 1, 2048, 2048 + 98304), VE_OK);
    ASSERT_EQ(engine.OpCommit(), VE_OK);
    EXPECT_EQ(img.dump()[0].size, 98304u);
    EXPECT_GT(recordNumbered(engine, 0, 1).FreeSectors, freeBefore + 60000);
    EXPECT_EQ(blkid(img, 2048, "LABEL"), "grow\n");
}

TEST(DataOperations, FormatLabelAndLetterChanges)
{
    DataDisk disk;
    Engine engine({disk.img.path()});
    CreatePartitionParam create{};
    create.StartOffSet = 67584;
    create.PartitionLenght = 65536;
    create.PartitionClass = PC_Primary;
    uint32_t region = 0;
    for (const PartitionInfo &r : recordsOf(engine, 0))
        if (r.PartitionType == PSI_Unallocated)
            region = r.part_num;
    ASSERT_EQ(engine.OpAddCreate(0, int(region), &create), VE_OK);
    FormatPartitionParam format{FST_NTFS, 0, {}};
    const std::u16string fresh = u"FRESH";
    std::copy(fresh.begin(), fresh.end(), format.PartitionVolume);
    ASSERT_EQ(engine.OpAddFormat(0, 2, &format), VE_OK);
    ASSERT_EQ(engine.OpAddSetLabel(0, 1, u"RENAMED"), VE_OK);
    ASSERT_EQ(engine.OpAddChangeLetter(0, 1, 'M'), VE_OK);
    ASSERT_EQ(engine.OpCommit(), VE_OK);

    EXPECT_EQ(blkid(disk.img, 67584, "TYPE"), "ntfs\n");
    EXPECT_EQ(blkid(disk.img, 67584, "LABEL"), "FRESH\n");
    EXPECT_EQ(blkid(disk.img, 2048, "LABEL"), "RENAMED\n");
    EXPECT_EQ(runShell("mtype -i " + at(disk.img, 2048) + " ::HELLO.TXT"), "the payload must survive\n");
    EXPECT_NE(sidecar(disk.img).find("letter 2048 M"), std::string::npos) << sidecar(disk.img);
    EXPECT_EQ(disk.img.dump()[1].type, 0x07u);
}

TEST(DataOperations, CopyDiskThenDeleteAll)
{
    DataDisk source;
    std::ofstream(source.img.sidecarPath()) << "letter 2048 C\n";
    ImageBuilder target(1048576, "target.img");
    Engine engine({source.img.path(), target.path()});
    uint32_t letters = 0;
    engine.OpGetAvailableDriveLetters(&letters);
    ASSERT_EQ(engine.OpCopyDisk(0, 1, letters), VE_OK);
    ASSERT_EQ(engine.OpCommit(), VE_OK);

    const auto from = source.img.dump(), to = target.dump();
    ASSERT_EQ(to.size(), from.size()) << target.dumpText();
    EXPECT_EQ(to[0].start, from[0].start);
    EXPECT_EQ(to[0].size, from[0].size);
    EXPECT_EQ(to[0].type, from[0].type);
    EXPECT_EQ(runShell("mtype -i " + at(target, 2048) + " ::HELLO.TXT"), "the payload must survive\n");
    // The copy gets its own letter: C stays with the original.
    EXPECT_STREQ(recordNumbered(engine, 1, 1).DriveLetter, "D:");

    const RemovePartitionParam wipe{0, 0};
    ASSERT_EQ(engine.OpAddDeleteAll(1, &wipe), VE_OK);
    ASSERT_EQ(engine.OpCommit(), VE_OK);
    EXPECT_TRUE(target.dump().empty()) << target.dumpText();
    EXPECT_EQ(source.img.dump().size(), 1u);
}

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
    create.PartitionFilesystemType = FST_FAT16;
    uint32_t region = 0;
    for (const PartitionInfo &r : recordsOf(engine, 0))
        if (r.PartitionType == PSI_Unallocated)
            region = r.part_num;
    ASSERT_EQ(engine.OpAddCreate(0, int(region), &create), VE_OK);
    ASSERT_EQ(engine.OpCommit(), VE_OK);
    EXPECT_EQ(blkid(disk.img, 67584, "VERSION"), "FAT16\n");
    IFileSystemInfo *info = nullptr;
    ASSERT_EQ(engine.QueryFileSystemInfo(0, &info, 2), VE_OK);
    EXPECT_EQ(uint32_t(info->GetSectorsPerCluster()), def);
}
