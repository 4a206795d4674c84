// Volumes whose own numbers lie about their size, and image paths that are no regular file:
// the engine starts, lists the other disks, shows the partition by its table entry alone and
// never writes to it.
#include "DiskImage.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using velnar::Engine;

namespace {

constexpr uint32_t kStart = 2048;
constexpr uint32_t kLength = 40960; // 20 MiB

std::vector<uint8_t> le(uint64_t value, int bytes)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
    return out;
}

// A FAT32 boot sector whose tables would be a gigabyte: plausible in every field but its size.
void craftedFat32(ImageBuilder &b)
{
    std::vector<uint8_t> s(512, 0);
    const uint8_t head[] = {0xEB, 0x58, 0x90, 'M', 'S', 'W', 'I', 'N', '4', '.', '1'};
    std::memcpy(s.data(), head, sizeof head);
    auto put = [&](size_t at, uint64_t v, int n) {
        const auto bytes = le(v, n);
        std::copy(bytes.begin(), bytes.end(), s.begin() + long(at));
    };
    put(0x0B, 512, 2);
    s[0x0D] = 16;          // sectors per cluster
    put(0x0E, 32, 2);      // reserved sectors
    s[0x10] = 2;           // tables
    s[0x15] = 0xF8;
    put(0x20, 0xFFFFFFFF, 4);  // total sectors: 2 TiB
    put(0x24, 0x200000, 4);    // sectors per table: 1 GiB
    put(0x2C, 2, 4);           // root cluster
    put(0x30, 1, 2);
    put(0x32, 6, 2);
    s[0x42] = 0x29;
    std::memcpy(&s[0x47], "CRAFTED    FAT32   ", 19);
    s[510] = 0x55;
    s[511] = 0xAA;
    b.bytes(uint64_t(kStart) * 512, s);
}

struct HostileVolume {
    const char *name;
    uint8_t mbrType;
    void (*build)(ImageBuilder &);
};

class HostileVolumes : public ::testing::TestWithParam<HostileVolume> {};

} // namespace

TEST_P(HostileVolumes, PartitionIsListedByItsTableEntryAndNeverWritten)
{
    const HostileVolume &c = GetParam();
    ImageBuilder good(65536, "good.img");
    good.slot(0, 0, 0, 0x06, kStart, kLength);
    good.makeFileSystem("fat16", kStart, kLength, "GOOD");
    ImageBuilder bad(65536, "bad.img");
    bad.slot(0, 0, 0, c.mbrType, kStart, kLength);
    c.build(bad);
    const std::string before = bad.digest();

    Engine engine({bad.path(), good.path()});
    const PartitionInfo r = recordNumbered(engine, 0, 1);
    ASSERT_EQ(r.PartitionLength, kLength) << describe(engine, 0);
    EXPECT_EQ(r.PartitionType, c.mbrType);
    EXPECT_EQ(labelOf(r), "");
    EXPECT_EQ(r.FreeSectors, 0);
    // Nothing that would write into the volume is offered or taken.
    uint32_t mask = 0;
    ASSERT_EQ(engine.QuerySupportActions(0, 1, &mask), VE_OK);
    EXPECT_EQ(mask & (AF_SetLabel | AF_Check | AF_CopyPartition | AF_Convert), 0u);
    EXPECT_NE(engine.OpAddSetLabel(0, 1, u"NEW"), VE_OK);
    EXPECT_EQ(engine.OpGetPendingCount(), 0);
    engine.OpCommit();
    EXPECT_EQ(bad.digest(), before);

    EXPECT_EQ(labelOf(recordNumbered(engine, 1, 1)), "GOOD");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileVolumes,
    ::testing::Values(
        HostileVolume{"ntfs_claiming_2_to_the_50_sectors", 0x07,
                      [](ImageBuilder &b) {
                          b.makeFileSystem("ntfs", kStart, kLength, "HUGE");
                          b.bytes(uint64_t(kStart) * 512 + 0x28, le(1ull << 50, 8));
                      }},
        HostileVolume{"fat32_with_a_gigabyte_of_tables", 0x0C, craftedFat32},
        HostileVolume{"ext_counting_blocks_past_its_partition", 0x83,
                      [](ImageBuilder &b) {
                          b.makeFileSystem("ext2", kStart, kLength, "LONG");
                          b.bytes(uint64_t(kStart) * 512 + 1024 + 4, le(0xFFFFFFF0u, 4));
                      }}),
    [](const ::testing::TestParamInfo<HostileVolume> &info) { return std::string(info.param.name); });

TEST(HostileImagePaths, OnlyRegularFilesAreOpenedAndNothingWaitsOnTheRest)
{
    ImageBuilder good(65536, "good.img");
    good.slot(0, 0, 0, 0x06, kStart, kLength);
    good.makeFileSystem("fat16", kStart, kLength, "GOOD");
    const std::string dir = good.path().substr(0, good.path().rfind('/'));

    const std::string fifo = dir + "/fifo.img";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = dir + "/socket.img";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    const std::string folder = dir + "/folder.img";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);

    // Opening a FIFO for reading without a writer, or /dev/zero as a disk, would hold the
    // engine for good; each is refused at once.
    const std::vector<std::string> paths = {fifo, socketPath, "/dev/zero", folder};
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        velnar::DiskImage image;
        EXPECT_EQ(image.open(path, false), VE_OPEN_DISK);
        EXPECT_EQ(image.open(path, true), VE_OPEN_DISK);
        EXPECT_FALSE(image.isOpen());
    }

    std::vector<std::string> all = paths;
    all.push_back(good.path());
    Engine engine(all);
    int disks = 0;
    ASSERT_EQ(engine.OpGetDiskCount(&disks), VE_OK);
    ASSERT_EQ(disks, 5);
    for (int disk = 0; disk < 4; ++disk) {
        int count = -1;
        EXPECT_EQ(engine.OpGetPartitionCount(disk, &count), VE_OPEN_DISK) << paths[size_t(disk)];
    }
    EXPECT_EQ(labelOf(recordNumbered(engine, 4, 1)), "GOOD");
    ::close(sock);
}
