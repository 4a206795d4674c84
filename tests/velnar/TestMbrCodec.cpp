// The table reader against hand-made tables, and the encoder against the reader.
#include "EngineInterface.h"
#include "MbrCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace velnar;

namespace {

// A disk in memory; reads past `readable` sectors fail like a truncated image.
struct MemDisk {
    explicit MemDisk(uint64_t sectors) : bytes(sectors * 512, 0), readable(sectors) {}

    void slot(uint64_t table, int i, uint8_t status, uint8_t type, uint32_t start, uint32_t count)
    {
        uint8_t *e = &bytes[table * 512 + 446 + size_t(i) * 16];
        e[0] = status;
        e[4] = type;
        std::memcpy(e + 8, &start, 4);
        std::memcpy(e + 12, &count, 4);
        sign(table);
    }
    void sign(uint64_t table)
    {
        bytes[table * 512 + 510] = 0x55;
        bytes[table * 512 + 511] = 0xAA;
    }
    MbrCodec::SectorReader reader() const
    {
        return [this](uint64_t s, uint8_t *out) {
            if (s >= readable)
                return false;
            std::memcpy(out, &bytes[s * 512], 512);
            return true;
        };
    }
    int read(DiskTable &t) const { return MbrCodec::readTable(bytes.size() / 512, reader(), t); }

    std::vector<uint8_t> bytes;
    uint64_t readable;
};

constexpr uint64_t kDisk = 100000;
constexpr uint32_t kExt = 20000;   // extended container at 20000..60000

// Two primaries and a container with two logicals, as a sane disk has them.
MemDisk saneDisk()
{
    MemDisk d(kDisk);
    d.slot(0, 0, 0x80, 0x06, 63, 10000);
    d.slot(0, 1, 0x00, 0x07, 10063, 9000);
    d.slot(0, 2, 0x00, 0x0F, kExt, 40000);
    d.slot(kExt, 0, 0, 0x0B, 63, 5000);                 // logical 5 at 20063
    d.slot(kExt, 1, 0, 0x05, 10000, 8000);              // next EBR at 30000
    d.slot(kExt + 10000, 0, 0, 0x83, 63, 7000);         // logical 6 at 30063
    return d;
}

} // namespace

TEST(MbrCodec, ReadsPrimariesAndTheLogicalChain)
{
    const MemDisk d = saneDisk();
    DiskTable t;
    ASSERT_EQ(d.read(t), VE_OK);
    EXPECT_TRUE(t.slots[0].active);
    EXPECT_EQ(t.slots[1].start, 10063u);
    ASSERT_NE(t.extended(), nullptr);
    EXPECT_EQ(t.extended()->start, kExt);
    ASSERT_EQ(t.logicals.size(), 2u);
    EXPECT_EQ(t.logicals[0].number, 5);
    EXPECT_EQ(t.logicals[0].start, kExt + 63u);
    EXPECT_EQ(t.logicals[1].number, 6);
    EXPECT_EQ(t.logicals[1].start, kExt + 10063u);
    EXPECT_EQ(t.logicals[1].ebrSector, kExt + 10000u);
    EXPECT_EQ(t.logicals[1].type, 0x83);
}

TEST(MbrCodec, BlankDiskAndEmptyContainerHaveNoPartitions)
{
    DiskTable t;
    EXPECT_EQ(MemDisk(kDisk).read(t), VE_OK);
    EXPECT_FALSE(t.hasSignature);
    EXPECT_EQ(t.extended(), nullptr);

    MemDisk d(kDisk);
    d.slot(0, 0, 0, 0x0F, kExt, 1000); // container whose first EBR was never written
    ASSERT_EQ(d.read(t), VE_OK);
    EXPECT_NE(t.extended(), nullptr);
    EXPECT_TRUE(t.logicals.empty());
}

struct FarLogicalCase {
    const char *name;
    std::function<void(MemDisk &)> leftBehind; // what else the other tool left on the disk
    uint64_t home;                             // where the logical's EBR belongs
};

class FarLogical : public ::testing::TestWithParam<FarLogicalCase> {};

// Another tool deleted the first logical and moved the next one's entry into the container's
// first EBR: the space between belongs to nobody, and the logical's footprint begins where its
// own EBR belongs.
TEST_P(FarLogical, KeepsItsHomeAndTheSpaceBeforeItIsNoLongerItsFootprint)
{
    MemDisk d(kDisk);
    d.slot(0, 0, 0, 0x0F, kExt, 40000);
    d.slot(kExt, 0, 0, 0x07, 12048, 5000); // logical at 32048, far from the EBR at 20000
    GetParam().leftBehind(d);
    DiskTable t;
    ASSERT_EQ(d.read(t), VE_OK);
    ASSERT_EQ(t.logicals.size(), 1u);
    EXPECT_EQ(t.logicals[0].start, kExt + 12048u);
    EXPECT_EQ(t.logicals[0].ebrSector, GetParam().home);

    // Written back, the container's first EBR still describes it where its data lies (no empty
    // EBR heads the chain), and it reads the same.
    for (const SectorImage &s : MbrCodec::encodeTable(t, d.reader()))
        std::memcpy(&d.bytes[s.sector * 512], s.bytes.data(), 512);
    DiskTable back;
    ASSERT_EQ(d.read(back), VE_OK);
    ASSERT_EQ(back.logicals.size(), 1u);
    EXPECT_EQ(back.logicals[0].start, t.logicals[0].start);
    EXPECT_EQ(back.logicals[0].ebrSector, GetParam().home);
    const MbrSlot head = MbrCodec::decodeSlots(&d.bytes[kExt * 512])[0];
    EXPECT_EQ(head.type, 0x07);
    EXPECT_EQ(head.start, 12048u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FarLogical,
    ::testing::Values(
        FarLogicalCase{"its_old_ebr_a_mib_before", [](MemDisk &d) { d.slot(kExt + 10000, 0, 0, 0x07, 2048, 5000); }, kExt + 10000},
        FarLogicalCase{"its_old_ebr_a_track_before", [](MemDisk &d) { d.slot(kExt + 11985, 0, 0, 0x07, 63, 5000); }, kExt + 11985},
        FarLogicalCase{"nothing_left_behind", [](MemDisk &) {}, kExt + 11985},
        FarLogicalCase{"an_ebr_a_mib_before_describing_another_partition",
                       [](MemDisk &d) { d.slot(kExt + 10000, 0, 0, 0x07, 2048, 4000); }, kExt + 11985}),
    [](const ::testing::TestParamInfo<FarLogicalCase> &info) { return std::string(info.param.name); });

struct HostileCase {
    const char *name;
    std::function<void(MemDisk &)> damage;
    int expected;
};

class HostileTable : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileTable, IsRefusedWithItsCode)
{
    MemDisk d = saneDisk();
    GetParam().damage(d);
    DiskTable t;
    EXPECT_EQ(d.read(t), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileTable,
    ::testing::Values(
        HostileCase{"bad_signature", [](MemDisk &d) { d.bytes[511] = 0xAB; }, VE_BAD_PARTITION_TABLE},
        HostileCase{"entry_past_the_end", [](MemDisk &d) { d.slot(0, 3, 0, 0x07, 90000, 20000); }, VE_BAD_PARTITION_TABLE},
        HostileCase{"start_beyond_32_bit_disk", [](MemDisk &d) { d.slot(0, 3, 0, 0x07, 0xFFFFFF00u, 0x200); }, VE_BAD_PARTITION_TABLE},
        HostileCase{"overlapping_primaries", [](MemDisk &d) { d.slot(0, 3, 0, 0x07, 15000, 1000); }, VE_BAD_PARTITION_TABLE},
        HostileCase{"primary_inside_container", [](MemDisk &d) { d.slot(0, 3, 0, 0x07, 25000, 100); }, VE_BAD_PARTITION_TABLE},
        HostileCase{"zero_length_entry", [](MemDisk &d) { d.slot(0, 3, 0, 0x07, 70000, 0); }, VE_BAD_PARTITION_TABLE},
        HostileCase{"entry_over_the_mbr", [](MemDisk &d) { d.slot(0, 3, 0, 0x07, 0, 10); }, VE_BAD_PARTITION_TABLE},
        HostileCase{"status_byte_garbage", [](MemDisk &d) { d.bytes[446] = 0x17; }, VE_BAD_PARTITION_TABLE},
        HostileCase{"two_containers", [](MemDisk &d) { d.slot(0, 3, 0, 0x05, 70000, 1000); }, VE_BAD_PARTITION_TABLE},
        HostileCase{"ebr_links_to_itself", [](MemDisk &d) { d.slot(kExt + 10000, 1, 0, 0x05, 10000, 8000); }, VE_BAD_PARTITION_TABLE},
        HostileCase{"ebr_links_backwards", [](MemDisk &d) { d.slot(kExt + 10000, 1, 0, 0x05, 0, 8000); }, VE_BAD_PARTITION_TABLE},
        HostileCase{"chain_leaves_container", [](MemDisk &d) { d.slot(kExt + 10000, 1, 0, 0x05, 39000, 5000); }, VE_BAD_PARTITION_TABLE},
        HostileCase{"logical_leaves_container", [](MemDisk &d) { d.slot(kExt + 10000, 0, 0, 0x83, 63, 39000); }, VE_BAD_PARTITION_TABLE},
        HostileCase{"logical_over_next_ebr", [](MemDisk &d) { d.slot(kExt, 0, 0, 0x0B, 63, 12000); }, VE_BAD_PARTITION_TABLE},
        HostileCase{"zero_length_logical", [](MemDisk &d) { d.slot(kExt, 0, 0, 0x0B, 63, 0); }, VE_BAD_PARTITION_TABLE},
        HostileCase{"ebr_without_signature", [](MemDisk &d) { d.bytes[(kExt + 10000) * 512 + 510] = 0; }, VE_BAD_PARTITION_TABLE},
        HostileCase{"truncated_before_an_ebr", [](MemDisk &d) { d.readable = kExt + 5000; }, VE_LOAD_PARTITION},
        HostileCase{"truncated_to_nothing", [](MemDisk &d) { d.readable = 0; }, VE_LOAD_PARTITION}),
    [](const ::testing::TestParamInfo<HostileCase> &info) { return std::string(info.param.name); });

TEST(MbrCodec, EndlessChainOfLogicalsIsCapped)
{
    // Every EBR holds a tiny logical and links to the next sector pair: a chain far longer
    // than any real disk, which must end in a refusal rather than an ever-growing list.
    MemDisk d(kDisk);
    d.slot(0, 0, 0, 0x0F, kExt, 40000);
    for (uint32_t i = 0; i < 1000; ++i) {
        d.slot(kExt + 2 * i, 0, 0, 0x83, 1, 1);
        d.slot(kExt + 2 * i, 1, 0, 0x05, 2 * (i + 1), 2);
    }
    DiskTable t;
    EXPECT_EQ(d.read(t), VE_BAD_PARTITION_TABLE);
}

TEST(MbrCodec, EncodedTableReadsBackTheSame)
{
    // The first logical lies far into the container: the first EBR describes it from there.
    DiskTable t;
    t.hasSignature = true;
    t.slots[0] = {1, 0x0B, true, 63, 10000, 0};
    t.slots[3] = {4, 0x0F, false, kExt, 40000, 0};
    t.extendedSlot = 3;
    t.logicals.push_back({5, 0x07, false, kExt + 5063, 4000, kExt + 5000});
    t.logicals.push_back({6, 0x06, false, kExt + 20063, 1000, kExt + 20000});

    MemDisk d(kDisk);
    d.bytes[0] = 0xEB; // boot code the encoder must keep
    for (const SectorImage &s : MbrCodec::encodeTable(t, d.reader()))
        std::memcpy(&d.bytes[s.sector * 512], s.bytes.data(), 512);
    EXPECT_EQ(d.bytes[0], 0xEB);

    DiskTable back;
    ASSERT_EQ(d.read(back), VE_OK);
    EXPECT_EQ(back.extendedSlot, 3);
    EXPECT_TRUE(back.slots[0].active);
    EXPECT_EQ(back.slots[0].length, 10000u);
    ASSERT_EQ(back.logicals.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.logicals[i].start, t.logicals[i].start);
        EXPECT_EQ(back.logicals[i].length, t.logicals[i].length);
        EXPECT_EQ(back.logicals[i].ebrSector, t.logicals[i].ebrSector);
        EXPECT_EQ(back.logicals[i].type, t.logicals[i].type);
    }
}
