// What the engine lists for a disk: records and free regions against sfdisk's own reading,
// file systems and labels against what Debian's tools made, hostile tables refused untouched,
// and where the disk set comes from.
#include "DiskSet.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"
#include "Journal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

using velnar::Engine;

// The sfdisk dump is the reference and the engine's records are checked against it by index. The
// two lists don't run in step: the dump holds five entries with the container at index 2, while
// the engine gives the container no record of its own but adds records for free regions.
TEST(DiskReading, SfdiskLayoutGivesRecordsAndFreeRegionsInDiskOrder)
{
    ImageBuilder img(262144); // 128 MiB
    // The container runs from 80000 to 230000, with logicals at 82048..122048 and 124096..154096.
    // The 2048 sectors before each logical are less than a cylinder, so only the tail of the
    // container shows up as free space inside it.
    img.sfdisk("start=63, size=30000, type=6, bootable\n"
               "start=40000, size=20000, type=7\n"
               "start=80000, size=150000, type=f\n"
               "start=82048, size=40000, type=83\n"
               "start=124096, size=30000, type=b\n");
    const auto dumped = img.dump();
    // Both size checks are assertions that end the test, because the code below indexes the two
    // lists without further checks.
    ASSERT_EQ(dumped.size(), 5u) << img.dumpText();

    Engine engine({img.path()});
    const auto recs = recordsOf(engine, 0);
    // P1, P2, free (60000..80000: more than a cylinder), L5, L6, free in the container, free after it.
    // The 9937 sectors between P1 and P2 are less than a cylinder and not reported.
    ASSERT_EQ(recs.size(), 7u) << describe(engine, 0);

    // The active flag is compared in both directions, so a flag set on a partition that sfdisk
    // does not call bootable fails as well.
    auto expectPartition = [&](const PartitionInfo &r, const DumpedPartition &d, uint32_t cls) {
        EXPECT_EQ(uint32_t(r.part_num), uint32_t(d.number));
        EXPECT_EQ(uint64_t(r.StartingOffset), d.start);
        EXPECT_EQ(uint64_t(r.PartitionLength), d.size);
        EXPECT_EQ(uint32_t(r.PartitionClass), cls);
        EXPECT_EQ(uint32_t(r.disk_num), 0u);
        EXPECT_EQ((r.Attributes & PA_Active) != 0, d.bootable);
    };
    expectPartition(recs[0], dumped[0], PC_Primary);
    expectPartition(recs[1], dumped[1], PC_Primary);
    expectPartition(recs[3], dumped[3], PC_Logical);
    expectPartition(recs[4], dumped[4], PC_Logical);

    struct Free {
        size_t index;
        uint64_t start, end;
        uint32_t cls;
    };
    // 80000 + 150000 = 230000, where logical space ends and primary space starts again. The free
    // space on either side must be reported as two records, since their classes differ.
    const uint64_t extEnd = dumped[2].start + dumped[2].size;
    // Expected lengths are 20000, 230000 - 154096 = 75904 and 262144 - 230000 = 32144 sectors,
    // each more than a cylinder of 16065.
    for (const Free &f : {Free{2, 60000, 80000, PC_Primary}, Free{5, dumped[4].start + dumped[4].size, extEnd, PC_Logical},
                          Free{6, extEnd, 262144, PC_Primary}}) {
        SCOPED_TRACE(f.index);
        EXPECT_EQ(uint32_t(recs[f.index].PartitionType), uint32_t(PSI_Unallocated));
        EXPECT_EQ(uint64_t(recs[f.index].StartingOffset), f.start);
        EXPECT_EQ(uint64_t(recs[f.index].PartitionLength), f.end - f.start);
        EXPECT_EQ(uint32_t(recs[f.index].PartitionClass), f.cls);
        // Free regions are numbered from 1000 up, which keeps them apart from the partition
        // numbers taken from the table. Calls that work on a region, such as OpAddCreate, are
        // given this number, so it has to tell the regions apart.
        EXPECT_GE(uint32_t(recs[f.index].part_num), 1000u);
    }
    EXPECT_NE(uint32_t(recs[2].part_num), uint32_t(recs[5].part_num));
    EXPECT_NE(uint32_t(recs[5].part_num), uint32_t(recs[6].part_num));

    // Nothing was formatted: the partitions have no file system yet.
    EXPECT_EQ(recs[0].PartitionType, uint32_t(PSI_Unformatted));

    DiskGeometryInfo geo{};
    ASSERT_EQ(engine.OpGetDiskGeometry(&geo, 1), VE_OK);
    EXPECT_EQ(uint64_t(geo.DiskSize), 262144ull * 512);
    // 255 tracks of 63 sectors make 16065. This is the cylinder that the free region threshold
    // above is measured against.
    EXPECT_EQ(uint32_t(geo.TracksPerCylinder) * uint32_t(geo.SectorsPerTrack), 16065u);
    EXPECT_EQ(geo.BytesPerSector, 512u);
    DiskPhysicalInfo phys{};
    ASSERT_EQ(engine.OpGetDiskPhyscialInfo(0, &phys), VE_OK);
    EXPECT_STREQ(phys.Scheme, "MBR");
    // The identifier carries four characters in front of the image path, which are skipped here.
    EXPECT_EQ(std::string(phys.Identifier).substr(4), img.path());
}

// One volume to format and what its record must show. The name becomes part of the test's name, so
// it may hold only letters, digits and underscores. The length is in sectors: 40960 is 20 MiB.
struct FsCase {
    const char *name;
    const char *kind;       // ImageBuilder::makeFileSystem, or "" for none
    uint8_t mbrType;
    uint64_t length;
    uint32_t expectedType;
    const char *label;
    bool freeKnown;         // the reader can count free space for it
};

class FileSystemIdentity : public ::testing::TestWithParam<FsCase> {};

TEST_P(FileSystemIdentity, RecordShowsTypeLabelAndFreeSpace)
{
    const FsCase &c = GetParam();
    // This leaves 2048 sectors before the partition and 2048 after it.
    ImageBuilder img(c.length + 4096);
    // The entry goes into the second slot while the first stays empty. The record is then looked
    // up as number 2, so numbers must follow the slot and not the count of partitions.
    img.slot(0, 1, 0, c.mbrType, 2048, uint32_t(c.length));
    if (*c.kind)
        img.makeFileSystem(c.kind, 2048, c.length, c.label);
    Engine engine({img.path()});
    const PartitionInfo r = recordNumbered(engine, 0, 2);
    ASSERT_EQ(uint64_t(r.PartitionLength), c.length) << describe(engine, 0);
    EXPECT_EQ(uint32_t(r.PartitionType), c.expectedType);
    EXPECT_EQ(labelOf(r), c.label);
    // This holds for the unformatted case too: a count that is unknown must not come out larger
    // than the partition.
    EXPECT_LE(uint64_t(r.FreeSectors), c.length);
    if (c.freeKnown) {
        EXPECT_GT(int64_t(r.FreeSectors), int64_t(c.length / 2)); // a fresh file system is mostly free
    }
}

// The fat16 and hidden_fat16 cases differ only in table id and label, so being hidden is read from
// the id, 0x16 against 0x06. Likewise no_file_system has the id and length of the ntfs case, so
// the id alone must not make a volume NTFS.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FileSystemIdentity,
    ::testing::Values(FsCase{"fat16", "fat16", 0x06, 40960, PSI_FAT16, "SMALLFAT", true},
                      FsCase{"fat32_in_lba_id", "fat32", 0x0C, 81920, PSI_FAT32, "BIGFAT", true},
                      FsCase{"ntfs", "ntfs", 0x07, 40960, PSI_NTFS, "Data", true},
                      FsCase{"ext2", "ext2", 0x83, 16384, PSI_Linux, "linuxroot", true},
                      FsCase{"hidden_fat16", "fat16", 0x16, 40960, PSI_HiddenFAT16, "HIDDEN", true},
                      // The boot sector, not the table's id, says which FAT it is.
                      FsCase{"fat16_under_fat32_id", "fat16", 0x0B, 40960, PSI_FAT16, "MISLABEL", true},
                      FsCase{"no_file_system", "", 0x07, 40960, PSI_Unformatted, "", false}),
    [](const ::testing::TestParamInfo<FsCase> &info) { return std::string(info.param.name); });

// One way to spoil a disk and the code that calls on it must then return. The builder is a plain
// function pointer, so the lambdas below cannot capture anything.
struct HostileImage {
    const char *name;
    void (*build)(ImageBuilder &);
    int expected;
};

class HostileDisk : public ::testing::TestWithParam<HostileImage> {};

TEST_P(HostileDisk, IsListedWithItsCodeAndNeverWritten)
{
    ImageBuilder good(65536, "good.img");
    ImageBuilder bad(65536, "bad.img");
    // A valid entry covering 2048..22048 is written first, and the case then spoils the table
    // around it or overwrites it.
    bad.slot(0, 0, 0x80, 0x06, 2048, 20000);
    GetParam().build(bad);
    // Taken after the damage is done, so the comparison at the end covers just what the engine
    // does.
    const std::string before = bad.digest();

    Engine engine({good.path(), bad.path()});
    int disks = 0;
    engine.OpGetDiskCount(&disks);
    ASSERT_EQ(disks, 2);
    // The count starts at -1 and the mask below at 0xFFFF, so the zeros expected afterwards can
    // only come from the calls themselves.
    int count = -1;
    EXPECT_EQ(engine.OpGetPartitionCount(1, &count), GetParam().expected);
    EXPECT_EQ(count, 0);
    uint32_t mask = 0xFFFF;
    EXPECT_EQ(engine.QueryDiskSupportActions(1, &mask), GetParam().expected);
    EXPECT_EQ(mask, 0u);
    const RemovePartitionParam wipe{0, 0};
    EXPECT_EQ(engine.OpAddDeleteAll(1, &wipe), GetParam().expected);
    EXPECT_EQ(engine.OpCopyDisk(0, 1, 0x03FFFFFC), GetParam().expected);
    const CreatePartitionParam create{2048, 20000, PC_Primary, "", 0, 0, {}};
    EXPECT_EQ(engine.OpAddCreate(1, 1000, &create), GetParam().expected);
    // A refused operation must leave nothing queued. The commit that follows would carry out
    // anything that had slipped through, and the digest at the end would then differ.
    EXPECT_EQ(engine.OpGetPendingCount(), 0);
    engine.OpCommit();
    // The good disk beside it is unaffected.
    EXPECT_EQ(recordsOf(engine, 0).size(), 1u);
    EXPECT_EQ(bad.digest(), before);
}

// With the first entry at 2048..22048, the overlap case starts inside it at 10000. The entry past
// the end reaches 30000 + 40000 = 70000 on a disk of 65536 sectors. An image cut to 300 bytes
// lacks even one whole sector, hence its different code.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileDisk,
    ::testing::Values(
        HostileImage{"bad_signature", [](ImageBuilder &b) { b.signature(0, false); }, VE_BAD_PARTITION_TABLE},
        HostileImage{"overlap", [](ImageBuilder &b) { b.slot(0, 1, 0, 0x07, 10000, 20000); }, VE_BAD_PARTITION_TABLE},
        HostileImage{"entry_past_the_end", [](ImageBuilder &b) { b.slot(0, 1, 0, 0x07, 30000, 40000); }, VE_BAD_PARTITION_TABLE},
        HostileImage{"zero_length_entry", [](ImageBuilder &b) { b.slot(0, 1, 0, 0x07, 30000, 0); }, VE_BAD_PARTITION_TABLE},
        HostileImage{"ebr_loop",
                     [](ImageBuilder &b) {
                         // A link in an EBR counts from the start of the container, and a
                         // logical's data from its own EBR. So the link 2000 leads to 32000 and
                         // the link 0 there leads back to 30000. A reader that follows links
                         // without noticing the repeat would not finish.
                         b.slot(0, 1, 0, 0x0F, 30000, 30000);
                         b.slot(30000, 0, 0, 0x06, 63, 1000);
                         b.slot(30000, 1, 0, 0x05, 2000, 2000);
                         b.slot(32000, 0, 0, 0x06, 63, 1000);
                         b.slot(32000, 1, 0, 0x05, 0, 2000); // back to the first EBR
                     },
                     VE_BAD_PARTITION_TABLE},
        HostileImage{"truncated_image", [](ImageBuilder &b) { b.truncateTo(300); }, VE_LOAD_PARTITION},
        HostileImage{"guid_table_behind_protective_entry",
                     [](ImageBuilder &b) { b.slot(0, 0, 0, 0xEE, 1, 65535); }, VE_BAD_PARTITION_TABLE}),
    [](const ::testing::TestParamInfo<HostileImage> &info) { return std::string(info.param.name); });

TEST(DiskSet, EnvironmentThenIniThenDemoDisks)
{
    ImageBuilder img(64, "x.img");
    const std::string dir = img.path().substr(0, img.path().rfind('/'));
    // Only keys under [Disks] count, blanks around the equals sign are dropped, and a relative
    // name is taken from the ini's folder. The stream is a temporary, so the file is closed and
    // complete before discover reads it.
    std::ofstream(dir + "/VelnarLib.ini") << "[Other]\nDisk0=/nowhere.img\n[Disks]\nDisk0=one.img\n; note\nDisk1 = /abs/two.img\n";

    // The ini already exists at this point, so the result shows that the variable wins. The empty
    // item between the two colons yields no disk.
    setenv("VELNAR_DISKS", "/a.img::/b.img", 1);
    EXPECT_EQ(velnar::DiskSet::discover(dir), (std::vector<std::string>{"/a.img", "/b.img"}));
    unsetenv("VELNAR_DISKS");
    EXPECT_EQ(velnar::DiskSet::discover(dir), (std::vector<std::string>{dir + "/one.img", "/abs/two.img"}));

    setenv("XDG_DATA_HOME", (dir + "/xdg").c_str(), 1);
    EXPECT_EQ(velnar::DiskSet::demoFolder(), dir + "/xdg/tessary/disks");
}

TEST(DiskSet, OneImageListedTwiceIsOneDisk)
{
    // Two disks sharing their bytes: a disk copy from one to the other would wipe both tables.
    ImageBuilder img(65536);
    img.slot(0, 0, 0x80, 0x06, 2048, 20000);
    // The link's path differs in text from the image's, so comparing the names as given would not
    // reveal that they are the same file.
    const std::string link = img.path() + ".link";
    ASSERT_EQ(::symlink(img.path().c_str(), link.c_str()), 0);
    Engine engine({img.path(), link, img.path()});
    int disks = 0;
    engine.OpGetDiskCount(&disks);
    EXPECT_EQ(disks, 1);
    // With the duplicates dropped, index 1 names no disk.
    EXPECT_EQ(engine.OpCopyDisk(0, 1, 0x03FFFFFC), VE_EINVAL);
}

// Anything other than a regular file under the sidecar's, the journal's or the ini's name (here
// FIFOs nobody writes to) counts as no sidecar, no journal and no ini; a blocking open would stall
// the start for good. The start runs in a child
// that an alarm ends, so a regression fails this test instead of hanging it.
TEST(DiskSet, SidecarJournalOrIniThatIsAFifoIsIgnoredWithoutBlocking)
{
    ImageBuilder withFifo(65536, "fifo.img");
    withFifo.slot(0, 0, 0x80, 0x06, 2048, 20000);
    ImageBuilder withFile(65536, "file.img");
    withFile.slot(0, 0, 0x80, 0x06, 2048, 20000);
    ASSERT_EQ(::mkfifo(withFifo.sidecarPath().c_str(), 0644), 0);
    const std::string journal = velnar::Journal::pathFor(withFifo.path());
    ASSERT_EQ(::mkfifo(journal.c_str(), 0644), 0);
    // The second disk is the control: its letters file is a regular one and must still be read,
    // giving E to the volume at 2048.
    std::ofstream(withFile.sidecarPath()) << "letter 2048 E\n";
    // An ini that is a FIFO: the demo disks (already made here) are used instead.
    const std::string dir = withFifo.path().substr(0, withFifo.path().rfind('/'));
    const std::string ini = dir + "/VelnarLib.ini";
    ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0);
    // Set before demoFolder is asked, and inherited by the child, so both work with the same
    // folder.
    setenv("XDG_DATA_HOME", (dir + "/xdg").c_str(), 1);
    const std::string demo = velnar::DiskSet::demoFolder();
    ASSERT_EQ(std::system(("mkdir -p '" + demo + "' && touch '" + demo + "/disk0.img' '" + demo + "/disk1.img'").c_str()), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code: 4 for a wrong disk list, 3 for wrong letters, 0 for
    // success. It leaves with _exit so that it neither returns into the test runner nor runs the
    // destructors of objects it shares with the parent by copy.
    if (child == 0) {
        ::alarm(30);
        // A list in the environment would be used ahead of the ini, and the FIFO would not be
        // tried.
        unsetenv("VELNAR_DISKS");
        if (velnar::DiskSet::discover(dir) != std::vector<std::string>{demo + "/disk0.img", demo + "/disk1.img"})
            ::_exit(4);
        Engine engine({withFifo.path(), withFile.path()});
        const std::vector<PartitionInfo> fifoDisk = recordsOf(engine, 0), fileDisk = recordsOf(engine, 1);
        // The checks for an empty list come before the first record is read, so a disk that failed
        // to load gives code 3 and not a crash.
        const bool ok = !fifoDisk.empty() && std::string(fifoDisk[0].DriveLetter).empty() && !fileDisk.empty()
                        && std::string(fileDisk[0].DriveLetter) == "E:";
        ::_exit(ok ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A blocked child is ended by SIGALRM, which shows up here. The two checks after it also fail
    // then, as they require a normal exit.
    EXPECT_FALSE(WIFSIGNALED(status)) << "the start blocked on the FIFO (signal " << WTERMSIG(status) << ")";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 4) << "the ini FIFO did not fall back to the demo disks";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wrong letters: the FIFO disk has one or the other lost its";
    struct stat st;
    // Checked once the child has ended. lstat looks at the name without opening it, so the FIFOs
    // cannot block the parent either.
    for (const std::string &path : {withFifo.sidecarPath(), journal, ini}) {
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the start replaced what it did not understand: " << path;
    }
}
