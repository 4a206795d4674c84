// Disks that lost more than a table's four entries can hold as primaries: the MBR sector and
// every EBR zeroed, or the extended entry deleted with an EBR or two lost, or volumes a little
// shorter than the logicals their EBRs still describe. Recovered one find at a time (in disk
// order or from the last), or all in one call, every volume comes back, the logicals in an
// extended partition made around them, in a table sfdisk and fdisk read as sound and in disk
// order, each volume passing its checker with every file.
#include "CommitCheck.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "SafetyDisk.h"
#include "ScenarioDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using velnar::Engine;
using Kind = ScenarioDisk::Kind;
using Volume = ScenarioDisk::Volume;

namespace {

constexpr uint64_t kVolumeMiB = 36;
constexpr uint64_t kDiskMiB = 340;

enum class Damage {
    MbrAndEveryEbrZeroed,
    ExtendedAndOneEbrDeleted, // the middle logical's EBR
    ExtendedDeleted,
};

enum class Order { DiskOrder, LastFirst, AllAtOnce };

struct Rebuild {
    const char *name;
    std::vector<Volume> volumes;
    Damage damage;
};

struct RebuildCase {
    Rebuild rebuild;
    Order order;
};

void PrintTo(const RebuildCase &c, std::ostream *os)
{
    *os << c.rebuild.name << " order " << int(c.order);
}

Volume P(Kind k)
{
    return Volume{k, false, false, false, false};
}

Volume L(Kind k, bool wholeTracks = false)
{
    return Volume{k, true, false, false, wholeTracks};
}

void damage(const ScenarioDisk &disk, const Rebuild &r)
{
    for (const ScenarioDisk::Entry &e : disk.made())
        if (e.type == 0x05 && r.damage != Damage::MbrAndEveryEbrZeroed)
            must("sfdisk -q --delete " + q(disk.path()) + " " + std::to_string(e.number));
    std::vector<size_t> logicals;
    for (size_t i = 0; i < r.volumes.size(); ++i)
        if (r.volumes[i].logical)
            logicals.push_back(i);
    switch (r.damage) {
    case Damage::MbrAndEveryEbrZeroed:
        must("dd if=/dev/zero of=" + q(disk.path()) + " bs=512 count=1 conv=notrunc status=none");
        for (size_t i : logicals)
            disk.zeroEbrOf(i);
        break;
    case Damage::ExtendedAndOneEbrDeleted:
        disk.zeroEbrOf(logicals[logicals.size() / 2]);
        break;
    case Damage::ExtendedDeleted:
        break;
    }
}

std::vector<PartitionInfo> searchAll(Engine &engine)
{
    RecordingSink sink;
    EXPECT_EQ(engine.OpAutoSearch(0, &sink), VE_OK);
    std::vector<PartitionInfo> finds = sink.finds;
    std::sort(finds.begin(), finds.end(), [](const PartitionInfo &a, const PartitionInfo &b) {
        return uint64_t(a.StartingOffset) < uint64_t(b.StartingOffset);
    });
    return finds;
}

class WholeDiskRebuild : public ::testing::TestWithParam<RebuildCase> {};

TEST_P(WholeDiskRebuild, EveryVolumeComesBackInASoundTable)
{
    const Rebuild &r = GetParam().rebuild;
    const Order order = GetParam().order;
    ScenarioDisk disk(r.volumes, kVolumeMiB, kDiskMiB);
    damage(disk, r);
    Engine engine({disk.path()});

    std::vector<PartitionInfo> finds = searchAll(engine);
    ASSERT_EQ(finds.size(), r.volumes.size()) << describe(engine, 0);
    if (order == Order::AllAtOnce) {
        ASSERT_EQ(recoverChecked(engine, finds.data(), int(finds.size())), VE_OK) << describe(engine, 0);
    } else {
        // Each from a search of its own, as a user runs the wizard again.
        for (size_t left = finds.size(); left > 0; --left) {
            ASSERT_EQ(finds.size(), left) << describe(engine, 0);
            const PartitionInfo &chosen = order == Order::DiskOrder ? finds.front() : finds.back();
            ASSERT_EQ(recoverChecked(engine, &chosen, 1), VE_OK) << uint64_t(chosen.StartingOffset) << "\n"
                                                                << describe(engine, 0);
            finds = searchAll(engine);
        }
    }
    EXPECT_TRUE(searchAll(engine).empty()) << describe(engine, 0);
    EXPECT_EQ(disk.problems(), "");
    // Each back with the length sfdisk gave it, a volume shorter than its slot included.
    std::string lengths;
    for (const ScenarioDisk::Entry &made : disk.made())
        for (const ScenarioDisk::Entry &e : disk.entries())
            if (e.start == made.start && made.type != 0x05 && e.size != made.size)
                lengths += std::to_string(e.start) + ": " + std::to_string(e.size) + " of " + std::to_string(made.size) + "\n";
    EXPECT_EQ(lengths, "");
}

const Rebuild kRebuilds[] = {
    {"three_primaries_four_logicals_mbr_and_ebrs_zeroed",
     {P(Kind::Fat32), P(Kind::Ntfs), P(Kind::Ext4), L(Kind::Fat16), L(Kind::Fat32), L(Kind::Ext4), L(Kind::Ntfs)},
     Damage::MbrAndEveryEbrZeroed},
    {"five_logicals_extended_and_one_ebr_deleted",
     {L(Kind::Fat16), L(Kind::Fat32), L(Kind::Ext4), L(Kind::Ntfs), L(Kind::Fat16)},
     Damage::ExtendedAndOneEbrDeleted},
    {"five_track_rounded_fat16_logicals_extended_deleted",
     {L(Kind::Fat16, true), L(Kind::Fat16, true), L(Kind::Fat16, true), L(Kind::Fat16, true), L(Kind::Fat16, true)},
     Damage::ExtendedDeleted},
};

std::vector<RebuildCase> cases()
{
    std::vector<RebuildCase> out;
    for (const Rebuild &r : kRebuilds)
        for (Order o : {Order::DiskOrder, Order::LastFirst, Order::AllAtOnce})
            out.push_back({r, o});
    return out;
}

std::string nameOf(const ::testing::TestParamInfo<RebuildCase> &info)
{
    const char *const orders[] = {"disk_order", "last_first", "all_at_once"};
    return std::string(info.param.rebuild.name) + "_" + orders[int(info.param.order)];
}

INSTANTIATE_TEST_SUITE_P(Scenarios, WholeDiskRebuild, ::testing::ValuesIn(cases()), nameOf);

} // namespace
