// A FAT that cannot become NTFS in its partition is refused when the conversion is queued, with
// the code whose text tells why, and nothing is queued or written.
#include "ConvertHelpers.h"
#include "FatDisk.h"
#include "SafetyDisk.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velnar;

namespace {

struct Refusal {
    const char *name;
    std::function<void(FatDisk &)> spoil; // after the files below are in
    int code;
};

void PrintTo(const Refusal &r, std::ostream *os)
{
    *os << r.name;
}

PlannedFile file(const std::string &path, uint64_t size)
{
    PlannedFile f;
    f.path = path;
    f.size = size;
    f.seed = size + path.size();
    f.modified = 1000000000;
    return f;
}

// Rewrites the first long-name piece holding from (ASCII, within one of its fields) to to.
void renameLong(FatDisk &disk, const std::string &from, const std::string &to)
{
    const uint64_t at = disk.find(utf16le(from));
    ASSERT_NE(at, 0u) << from;
    disk.write(at, utf16le(to));
}

// Fills the FAT up to keep bytes of free space with one more file.
void fillUpTo(FatDisk &disk, uint64_t keep)
{
    const uint64_t room = disk.freeBytes();
    ASSERT_GT(room, keep);
    disk.fill({file("filler.bin", room - keep)});
}

// Points the short entry named entry at the first cluster of the one named owner (both 11-byte
// 8.3 names as the folder holds them).
void shareFirstCluster(FatDisk &disk, const std::string &entry, const std::string &owner)
{
    const uint64_t at = disk.find(entry), from = disk.find(owner);
    ASSERT_NE(at, 0u) << entry;
    ASSERT_NE(from, 0u) << owner;
    disk.write(at + 0x1A, disk.read(from + 0x1A, 2));
}

class ConvertRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(ConvertRefused, WhenQueuedWithItsReasonAndNothingChanges)
{
    FatDisk disk(16, 1, 48, 64, "SPOILT");
    disk.fill({file("keep.bin", 5000), file("Outer Folder/Inner Folder/inner.txt", 300), file("xon.text", 10),
               file("ab_cd.text", 10), file("Alpha.text", 10), file("alphb.text", 10)});
    GetParam().spoil(disk);
    const std::string before = disk.digest();
    {
        Engine engine({disk.path()});
        ConvertPartitionParam param{FST_NTFS, PC_Primary, {}};
        EXPECT_EQ(engine.OpAddConvert(0, int(onlyPartition(engine)), &param), GetParam().code);
        EXPECT_EQ(engine.OpGetPendingCount(), GetParam().code == VE_OK ? 1 : 0);
        EXPECT_EQ(partitionType(engine), uint32_t(GetParam().code == VE_OK ? PSI_NTFS : PSI_FAT16));
    }
    EXPECT_EQ(disk.digest(), before);
    EXPECT_EQ(leftovers(disk.dir()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, ConvertRefused,
    ::testing::Values(
        Refusal{"room_for_ntfs_and_its_files", [](FatDisk &d) { fillUpTo(d, 8 << 20); }, VE_OK},
        // What NTFS's log, bitmap and tables take no longer fits beside the files.
        Refusal{"too_full_for_ntfs", [](FatDisk &d) { fillUpTo(d, 1 << 20); }, VE_ENOSPC},
        Refusal{"damaged_size_its_checker_rejects",
                [](FatDisk &d) {
                    const uint64_t entry = d.find("KEEP    BIN");
                    ASSERT_NE(entry, 0u);
                    d.write(entry + 0x1C, std::string("\x00\x00\x40\x00", 4)); // 4 MiB on a chain of 5000 bytes
                },
                VE_VOLUME_NEEDS_CHECK},
        // Only the checker sees it, and only in the folder's own clusters.
        Refusal{"files_sharing_clusters_in_a_folder", [](FatDisk &d) { shareFirstCluster(d, "INNER   TXT", "KEEP    BIN"); },
                VE_VOLUME_NEEDS_CHECK},
        Refusal{"folder_inside_itself", [](FatDisk &d) { shareFirstCluster(d, "INNERF~1   ", "OUTERF~1   "); },
                VE_VOLUME_NEEDS_CHECK},
        Refusal{"character_windows_refuses", [](FatDisk &d) { renameLong(d, "b_c", "b?c"); }, VE_EILSEQ},
        Refusal{"device_name", [](FatDisk &d) { renameLong(d, "xon.t", "con.t"); }, VE_EILSEQ},
        Refusal{"two_names_ntfs_takes_for_one", [](FatDisk &d) { renameLong(d, "lphb", "LPHA"); }, VE_EEXIST},
        Refusal{"a_name_ntfs_keeps_for_itself", [](FatDisk &d) { d.fill({file("$MFT", 1)}); }, VE_EEXIST}),
    [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

} // namespace
