// Disks full of files whose tables lost partitions in the ways users lose them (entries deleted
// by sfdisk or by this program, the extended entry deleted, the MBR sector zeroed) and whose
// volumes may need a check: quick, complete and automatic search each find every lost volume,
// and recovered one find at a time, as the wizard does, every volume is back where it was, of
// its class and type, with the active mark it had, in a table sfdisk and fdisk read as sound and
// in disk order, passing its checker (after the engine's own Check where it found faults) with
// every file.
#include "CommitCheck.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "SafetyDisk.h"
#include "ScenarioDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

using velnar::Engine;
using Kind = ScenarioDisk::Kind;
using Volume = ScenarioDisk::Volume;

namespace {

constexpr uint64_t kVolumeMiB = 36; // the smallest FAT32 of one-sector clusters fits
constexpr uint64_t kDiskMiB = 340;

enum class Damage {
    DeleteEachBySfdisk,     // every entry but the extended one, the last first
    DeleteExtendedBySfdisk, // sfdisk drops the logicals with it, leaving their EBRs
    ZeroMbr,                // the whole first sector, signature included
    DeleteEachByEngine,     // every partition, the last first, in one commit
};

struct Scenario {
    const char *name;
    std::vector<Volume> volumes;
    Damage damage;
    bool laterFirst = false;   // recovered from the last find to the first
    // Faults their checkers find, and Check repairs or leaves as harmless.
    std::vector<std::pair<size_t, ScenarioDisk::Fault>> faults;
    // Nothing on the disk still tells which primary was active: the MBR sector is gone.
    bool primaryMarkLost = false;
};

void PrintTo(const Scenario &s, std::ostream *os)
{
    *os << s.name;
}

Volume P(Kind k, bool bootable = false)
{
    return Volume{k, false, bootable, false};
}

Volume L(Kind k, bool bootable = false)
{
    return Volume{k, true, bootable, false};
}

// The engine that deletes is the one that recovers, as when the user deletes and recovers in one
// run of the program.
void damage(ScenarioDisk &disk, Damage d, Engine *engine)
{
    std::vector<ScenarioDisk::Entry> entries = disk.made();
    std::reverse(entries.begin(), entries.end());
    switch (d) {
    case Damage::DeleteEachBySfdisk:
        for (const ScenarioDisk::Entry &e : entries)
            if (e.type != 0x05)
                must("sfdisk -q --delete " + q(disk.path()) + " " + std::to_string(e.number));
        break;
    case Damage::DeleteExtendedBySfdisk:
        for (const ScenarioDisk::Entry &e : entries)
            if (e.type == 0x05)
                must("sfdisk -q --delete " + q(disk.path()) + " " + std::to_string(e.number));
        break;
    case Damage::ZeroMbr:
        must("dd if=/dev/zero of=" + q(disk.path()) + " bs=512 count=1 conv=notrunc status=none");
        break;
    case Damage::DeleteEachByEngine: {
        std::vector<PartitionInfo> records = recordsOf(*engine, 0);
        std::reverse(records.begin(), records.end());
        const RemovePartitionParam plain{0, 0};
        for (const PartitionInfo &r : records)
            if (r.PartitionType != PSI_Unallocated)
                ASSERT_EQ(engine->OpAddRemove(0, int(r.part_num), &plain), VE_OK);
        ASSERT_EQ(commitChecked(*engine), VE_OK);
        break;
    }
    }
}

std::vector<PartitionInfo> search(Engine &engine, char kind)
{
    RecordingSink sink;
    if (kind == 'a') {
        EXPECT_EQ(engine.OpAutoSearch(0, &sink), VE_OK);
        return sink.finds;
    }
    for (const PartitionInfo &r : recordsOf(engine, 0))
        if (r.PartitionType == PSI_Unallocated) {
            const int rc = kind == 'q' ? engine.OpQuickSearch(0, int(r.part_num), &sink)
                                       : engine.OpCompleteSearch(0, int(r.part_num), &sink);
            EXPECT_EQ(rc, VE_OK);
        }
    return sink.finds;
}

std::string startsOf(const std::vector<PartitionInfo> &finds)
{
    std::vector<uint64_t> starts;
    for (const PartitionInfo &f : finds)
        starts.push_back(uint64_t(f.StartingOffset)); // a copy: the record is packed
    std::sort(starts.begin(), starts.end());
    std::string out;
    for (uint64_t s : starts)
        out += std::to_string(s) + " ";
    return out;
}

std::string text(const std::vector<ScenarioDisk::Entry> &entries)
{
    std::string out;
    for (const ScenarioDisk::Entry &e : entries)
        out += std::to_string(e.number) + ": " + std::to_string(e.start) + "+" + std::to_string(e.size) + " type "
            + std::to_string(e.type) + (e.bootable ? " bootable" : "") + "\n";
    return out;
}

class LostPartitionScenarios : public ::testing::TestWithParam<Scenario> {};

TEST_P(LostPartitionScenarios, EverySearchFindsEachVolumeAndEachComesBackWhole)
{
    const Scenario &c = GetParam();
    ScenarioDisk disk(c.volumes, kVolumeMiB, kDiskMiB);
    for (const auto &f : c.faults)
        disk.spoil(f.first, f.second);
    std::unique_ptr<Engine> engine;
    if (c.damage == Damage::DeleteEachByEngine)
        engine = std::make_unique<Engine>(std::vector<std::string>{disk.path()});
    damage(disk, c.damage, engine.get());
    if (HasFatalFailure())
        return;
    if (!engine)
        engine = std::make_unique<Engine>(std::vector<std::string>{disk.path()});

    std::vector<PartitionInfo> lost;
    for (size_t i = 0; i < c.volumes.size(); ++i) {
        bool listed = false;
        for (const ScenarioDisk::Entry &e : disk.entries())
            listed = listed || (e.start == disk.startOf(i) && e.type != 0x05);
        if (!listed) {
            PartitionInfo f{};
            f.StartingOffset = disk.startOf(i);
            lost.push_back(f);
        }
    }
    ASSERT_FALSE(lost.empty());

    for (const char kind : {'q', 'c', 'a'}) {
        SCOPED_TRACE(kind == 'q' ? "quick" : kind == 'c' ? "complete" : "automatic");
        const std::vector<PartitionInfo> finds = search(*engine, kind);
        EXPECT_EQ(startsOf(finds), startsOf(lost));
        for (const PartitionInfo &f : finds)
            EXPECT_EQ(uint64_t(f.PartitionLength), kVolumeMiB * kMiB) << uint64_t(f.StartingOffset);
    }

    // One find at a time, each from a search of its own, as a user runs the wizard again.
    for (size_t round = 0; round < lost.size(); ++round) {
        const std::vector<PartitionInfo> finds = search(*engine, 'a');
        ASSERT_EQ(finds.size(), lost.size() - round) << describe(*engine, 0);
        const PartitionInfo &chosen = c.laterFirst ? finds.back() : finds.front();
        ASSERT_EQ(recoverChecked(*engine, &chosen, 1), VE_OK) << uint64_t(chosen.StartingOffset) << "\n" << describe(*engine, 0);
    }
    EXPECT_TRUE(search(*engine, 'a').empty());

    std::set<size_t> spoiled;
    for (const auto &f : c.faults)
        spoiled.insert(f.first);
    for (size_t i : spoiled)
        for (const PartitionInfo &r : recordsOf(*engine, 0))
            if (r.StartingOffset == disk.startOf(i))
                EXPECT_EQ(engine->OpCheckPartition(0, int(r.part_num), 1), 1) << "Check reports the faults of volume " << i;
    EXPECT_EQ(disk.problems(), "");

    // Every entry as sfdisk made it: number (so slot and class), place, type and active mark; the
    // extended entry where it began, reaching at least to its last logical, of either extended
    // type when the engine made it anew.
    std::vector<ScenarioDisk::Entry> want = disk.made(), have = disk.entries();
    for (ScenarioDisk::Entry &e : want)
        if (c.primaryMarkLost && e.number <= 4)
            e.bootable = false;
    ASSERT_EQ(have.size(), want.size()) << text(have);
    for (size_t i = 0; i < want.size(); ++i)
        if (want[i].type == 0x05 && (have[i].type == 0x05 || have[i].type == 0x0F) && have[i].start == want[i].start
            && have[i].size < want[i].size) {
            want[i].size = have[i].size;
            want[i].type = have[i].type;
        }
    EXPECT_EQ(text(have), text(want));
}

const Scenario kScenarios[] = {
    {"extended_entry_deleted_by_sfdisk_with_five_logicals",
     {P(Kind::Fat32, true), P(Kind::Ntfs), P(Kind::Ext4), L(Kind::Fat16), L(Kind::Fat32, true), L(Kind::Ext4), L(Kind::Ntfs),
      L(Kind::Fat16)},
     Damage::DeleteExtendedBySfdisk},
    {"mbr_sector_zeroed",
     {P(Kind::Fat32, true), P(Kind::Ntfs), P(Kind::Ext4), L(Kind::Fat16), L(Kind::Fat32, true), L(Kind::Ext4), L(Kind::Ntfs),
      L(Kind::Fat16)},
     Damage::ZeroMbr, false, {}, true},
    {"neighbours_recovered_later_first", {P(Kind::Fat16), P(Kind::Fat32), P(Kind::Ntfs)}, Damage::DeleteEachBySfdisk, true},
    {"volumes_that_need_a_check",
     {P(Kind::Fat32), L(Kind::Fat16), L(Kind::Fat32), L(Kind::Fat32), L(Kind::Fat32), L(Kind::Ext4)},
     Damage::DeleteEachBySfdisk,
     false,
     {{0, ScenarioDisk::Fault::Dirty},
      {1, ScenarioDisk::Fault::Dirty},
      {2, ScenarioDisk::Fault::LostCluster},
      {3, ScenarioDisk::Fault::BackupOemName},
      {4, ScenarioDisk::Fault::Dirty},
      {4, ScenarioDisk::Fault::LostCluster},
      {5, ScenarioDisk::Fault::WrongLinkCount}}},
    {"fat_holding_an_image_of_itself", {Volume{Kind::Fat32, false, false, true}, P(Kind::Ext4)}, Damage::DeleteEachBySfdisk},
    {"active_ones_deleted_by_this_program", {P(Kind::Fat32, true), P(Kind::Ext4), L(Kind::Fat16, true), L(Kind::Ntfs)},
     Damage::DeleteEachByEngine},
};

INSTANTIATE_TEST_SUITE_P(Cases, LostPartitionScenarios, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario> &info) { return std::string(info.param.name); });

} // namespace
