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

#include <chrono>
#include <cstring>
#include <fcntl.h>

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
    ASSERT_EQ(uint64_t(r.PartitionLength), kLength) << describe(engine, 0);
    EXPECT_EQ(uint32_t(r.PartitionType), c.mbrType);
    EXPECT_EQ(labelOf(r), "");
    EXPECT_EQ(int64_t(r.FreeSectors), 0);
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

namespace {

uint64_t getLe(const uint8_t *p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

void putLe(uint8_t *p, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Makes the unnamed non-resident attribute attrType of MFT record `record` claim `claim` bytes:
// one sparse run is appended to its run list and its sizes are set to match, as a hostile or
// broken volume could have it. The record's fixups are kept, and so is the mirror's copy of the
// first records, so the volume still mounts.
void claimBytes(const std::string &path, uint64_t volume, uint32_t record, uint32_t attrType, uint64_t claim)
{
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    uint8_t boot[512];
    ASSERT_EQ(::pread(fd, boot, sizeof boot, off_t(volume)), 512);
    const uint64_t sector = getLe(boot + 0x0B, 2);
    const uint64_t cluster = sector * boot[0x0D];
    const int8_t perRecord = int8_t(boot[0x40]);
    const uint64_t recordBytes = perRecord > 0 ? uint64_t(perRecord) * cluster : uint64_t(1) << -perRecord;
    std::vector<uint64_t> places = {volume + getLe(boot + 0x30, 8) * cluster + record * recordBytes};
    if (record < 4)
        places.push_back(volume + getLe(boot + 0x38, 8) * cluster + record * recordBytes);

    for (const uint64_t at : places) {
        std::vector<uint8_t> r(recordBytes);
        ASSERT_EQ(::pread(fd, r.data(), r.size(), off_t(at)), ssize_t(r.size()));
        ASSERT_EQ(std::memcmp(r.data(), "FILE", 4), 0);
        const size_t usa = getLe(&r[4], 2), usaCount = getLe(&r[6], 2);
        for (size_t i = 1; i < usaCount; ++i)
            std::memcpy(&r[i * sector - 2], &r[usa + 2 * i], 2);

        size_t a = getLe(&r[0x14], 2);
        while (getLe(&r[a], 4) != attrType || r[a + 9] != 0) {
            ASSERT_NE(getLe(&r[a], 4), 0xFFFFFFFFu) << "no such attribute in record " << record;
            a += getLe(&r[a + 4], 4);
        }
        ASSERT_EQ(r[a + 8], 1) << "resident";
        const size_t oldLength = getLe(&r[a + 4], 4);
        size_t p = a + getLe(&r[a + 0x20], 2);
        uint64_t clusters = 0;
        while (r[p]) {
            const int lengthBytes = r[p] & 0x0F, offsetBytes = r[p] >> 4;
            clusters += getLe(&r[p + 1], lengthBytes);
            p += size_t(1 + lengthBytes + offsetBytes);
        }
        // Header 0x08: eight bytes of run length, no cluster offset (a hole), then the end mark.
        std::vector<uint8_t> run(10, 0);
        run[0] = 0x08;
        putLe(&run[1], claim / cluster - clusters, 8);
        const size_t newLength = (p - a + run.size() + 7) / 8 * 8;
        const size_t used = getLe(&r[0x18], 4);
        ASSERT_LE(used + newLength - oldLength, recordBytes);
        std::memmove(&r[a + newLength], &r[a + oldLength], used - a - oldLength);
        putLe(&r[0x18], used + newLength - oldLength, 4);
        std::fill(r.begin() + long(p), r.begin() + long(a + newLength), 0);
        std::copy(run.begin(), run.end(), r.begin() + long(p));
        putLe(&r[a + 4], newLength, 4);
        putLe(&r[a + 0x18], claim / cluster - 1, 8); // highest VCN
        putLe(&r[a + 0x28], claim, 8);                // allocated
        putLe(&r[a + 0x30], claim, 8);                // data

        for (size_t i = 1; i < usaCount; ++i) {
            std::memcpy(&r[usa + 2 * i], &r[i * sector - 2], 2);
            std::memcpy(&r[i * sector - 2], &r[usa], 2);
        }
        ASSERT_EQ(::pwrite(fd, r.data(), r.size(), off_t(at)), ssize_t(r.size()));
    }
    ::close(fd);
}

struct BitmapClaim {
    const char *name;
    bool clusters; // $Bitmap's data
    bool records;  // $MFT's bitmap
};

class NtfsBitmapClaims : public ::testing::TestWithParam<BitmapClaim> {};

} // namespace

// Reading such a bitmap to its claimed end took minutes at full CPU before the disk was listed,
// and then showed the volume as almost empty.
TEST_P(NtfsBitmapClaims, VolumeIsListedAtOnceAsDamagedAndOnlyReplacingItIsQueued)
{
    const BitmapClaim &c = GetParam();
    const uint64_t terabyte = uint64_t(1) << 40;
    ImageBuilder img(131072, "claims.img"); // 64 MiB
    img.slot(0, 0, 0, 0x07, kStart, kLength);
    img.makeFileSystem("ntfs", kStart, kLength, "HUGE");
    ASSERT_FALSE(HasFatalFailure());
    if (c.clusters)
        claimBytes(img.path(), uint64_t(kStart) * 512, 6, 0x80, terabyte);
    if (c.records)
        claimBytes(img.path(), uint64_t(kStart) * 512, 0, 0xB0, terabyte);
    ASSERT_FALSE(HasFatalFailure());
    const std::string before = img.digest();

    const auto started = std::chrono::steady_clock::now();
    Engine engine({img.path()});
    const PartitionInfo r = recordNumbered(engine, 0, 1);
    const auto took = std::chrono::steady_clock::now() - started;
    // Loose on purpose: the fault took minutes, a sound start takes milliseconds.
    EXPECT_LT(took, std::chrono::seconds(5));

    ASSERT_EQ(uint32_t(r.PartitionType), uint32_t(PSI_NTFS)) << describe(engine, 0);
    EXPECT_EQ(labelOf(r), "HUGE");
    // Not known, rather than nearly all of it; 0 would also be a volume the library could not
    // mount, which is not what the bound is about.
    EXPECT_EQ(int64_t(r.FreeSectors), -1);
    uint32_t mask = 0;
    ASSERT_EQ(engine.QuerySupportActions(0, 1, &mask), VE_OK);
    EXPECT_EQ(mask & (AF_SetLabel | AF_Resize | AF_CopyPartition), 0u);
    EXPECT_EQ(mask & (AF_Delete | AF_Format), uint32_t(AF_Delete | AF_Format));

    // Whatever would work inside the file system is refused with the same code.
    EXPECT_EQ(engine.OpAddSetLabel(0, 1, u"NEW"), VE_VOLUME_NEEDS_CHECK);
    EXPECT_EQ(engine.OpAddResize(0, 1, kStart, kStart + kLength - 8192), VE_VOLUME_NEEDS_CHECK);
    EXPECT_EQ(engine.OpAddResize(0, 1, kStart, kStart + kLength + 8192), VE_VOLUME_NEEDS_CHECK);
    CopyPartitionParam copy{};
    copy.DestinationPart = recordsOf(engine, 0).back().part_num;
    copy.StartOffSet = kStart + kLength + 2048;
    copy.PartitionLenght = kLength;
    copy.PartitionType = FST_NTFS;
    copy.PartitionClass = PC_Primary;
    EXPECT_EQ(engine.OpAddCopy(0, 1, &copy), VE_VOLUME_NEEDS_CHECK);
    EXPECT_EQ(engine.OpGetPendingCount(), 0);
    EXPECT_EQ(engine.OpCommit(), VE_OK);
    EXPECT_EQ(img.digest(), before);

    // Deleting with a shred and formatting still queue; a format leaves a sound volume whose
    // label can be changed in the same queue.
    const RemovePartitionParam shred{1, L_LOW};
    EXPECT_EQ(engine.OpAddRemove(0, 1, &shred), VE_OK);
    EXPECT_EQ(engine.OpUndo(), VE_OK);
    FormatPartitionParam format{FST_NTFS, 0, {}};
    ASSERT_EQ(engine.OpAddFormat(0, 1, &format), VE_OK);
    ASSERT_EQ(engine.OpAddSetLabel(0, 1, u"FRESH"), VE_OK);
    ASSERT_EQ(engine.OpCommit(), VE_OK);
    const PartitionInfo fresh = recordNumbered(engine, 0, 1);
    EXPECT_EQ(labelOf(fresh), "FRESH");
    EXPECT_GT(int64_t(fresh.FreeSectors), int64_t(kLength / 2));
    EXPECT_NE(runShell("blkid -p -o value -s LABEL -O " + std::to_string(uint64_t(kStart) * 512) + " '" + img.path() + "'")
                  .find("FRESH"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NtfsBitmapClaims,
    ::testing::Values(BitmapClaim{"cluster_bitmap_claims_a_terabyte", true, false},
                      BitmapClaim{"record_bitmap_claims_a_terabyte", false, true},
                      BitmapClaim{"both_claim_a_terabyte", true, true}),
    [](const ::testing::TestParamInfo<BitmapClaim> &info) { return std::string(info.param.name); });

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
