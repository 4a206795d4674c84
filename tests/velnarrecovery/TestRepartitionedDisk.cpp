// A disk of four volumes partitioned anew as one FAT32 over all of them, a large file written to
// it, and the partition deleted: the file fills the first two old volumes and never reaches the
// other two. Every search offers the FAT32 and the two old volumes it left whole; each comes back
// with its files, as does any set of them that does not overlap, and a set that overlaps is
// refused with nothing written.
#include "CommitCheck.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"
#include "RecoverySearch.h"
#include "SafetyDisk.h"
#include "ScenarioDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

using velnar::Engine;
using Kind = ScenarioDisk::Kind;

namespace {

constexpr uint64_t kVolumeMiB = 16, kDiskMiB = 80;
constexpr uint64_t kNewStart = 2048;
// The FAT32's data begins past its 1.3 MiB of tables: the file runs to 22 MiB of the disk, over
// the old volume at 1 MiB and the start of the one at 17 MiB.
constexpr uint64_t kFileMiB = 20;
// The old volumes the file never reaches.
constexpr size_t kOldExt4 = 2, kOldNtfs = 3;

std::string sha(const std::string &path)
{
    return sh("sha256sum " + q(path) + " | cut -c1-64");
}

// The disk as the user left it, kept aside so that each recovery starts from it afresh.
class Repartitioned {
public:
    Repartitioned()
        : old({{Kind::Fat16}, {Kind::Ntfs}, {Kind::Ext4}, {Kind::Ntfs}}, kVolumeMiB, kDiskMiB),
          dir(makeTempFolder("repartitioned"))
    {
        const std::string img = q(old.path()), file = dir + "/BIG.BIN";
        std::mt19937_64 bytes(20240611);
        std::vector<uint64_t> chunk(1 << 17);
        std::ofstream out(file, std::ios::binary);
        for (uint64_t i = 0; i < kFileMiB; ++i) {
            std::generate(chunk.begin(), chunk.end(), std::ref(bytes));
            out.write(reinterpret_cast<const char *>(chunk.data()), std::streamsize(chunk.size() * sizeof(uint64_t)));
        }
        out.close();
        fileSum = sha(file);
        must("sfdisk -q --delete " + img + " && echo 'start=" + std::to_string(kNewStart) + ", type=c' | sfdisk -q " + img);
        newLength = parseDump(sh("sfdisk -d " + img)).at(0).size;
        must("mkfs.fat -F 32 -s 1 -n BIG -h " + std::to_string(kNewStart) + " --offset " + std::to_string(kNewStart) + " " + img
             + " " + std::to_string(newLength / 2) + " >/dev/null && mcopy -i " + img + "@@" + std::to_string(kNewStart * 512)
             + " " + q(file) + " ::/BIG.BIN && rm " + q(file) + " && sfdisk -q --delete " + img + " 1");
        must("cp --sparse=always " + img + " " + q(dir + "/as-left.img"));
        asLeft = sha(old.path());
    }
    ~Repartitioned() { sh("rm -rf " + q(dir)); }

    void restore() const { must("cp --sparse=always " + q(dir + "/as-left.img") + " " + q(old.path())); }

    // What is wrong with the FAT32 where its entry puts it: its checker's findings, a file
    // that differs.
    std::string newProblems() const
    {
        const std::string part = dir + "/new.fs";
        int status = 0;
        std::string out = sh("dd if=" + q(old.path()) + " of=" + q(part) + " bs=1M iflag=skip_bytes,count_bytes skip="
                                 + std::to_string(kNewStart * 512) + " count=" + std::to_string(newLength * 512)
                                 + " conv=sparse status=none && fsck.fat -n " + q(part),
                             &status);
        out = status == 0 ? std::string() : "fsck.fat -n:\n" + out;
        must("mcopy -n -i " + q(part) + " ::/BIG.BIN " + q(dir + "/back.bin"));
        if (sha(dir + "/back.bin") != fileSum)
            out += "BIG.BIN differs\n";
        sh("rm -f " + q(part) + " " + q(dir + "/back.bin"));
        return out;
    }

    ScenarioDisk old;
    std::string dir;
    uint64_t newLength = 0;
    std::string fileSum, asLeft;
};

// One disk for the suite: making its volumes takes longer than the rest.
Repartitioned *s_disk = nullptr;

struct Find {
    uint64_t start, length;
    std::string label;
    bool operator==(const Find &o) const { return start == o.start && length == o.length && label == o.label; }
};

void PrintTo(const Find &f, std::ostream *os)
{
    *os << f.start << "+" << f.length << " " << f.label;
}

std::vector<Find> sorted(const RecordingSink &sink)
{
    std::vector<Find> out;
    for (const PartitionInfo &f : sink.finds)
        out.push_back({f.StartingOffset, f.PartitionLength, labelOf(f)});
    std::sort(out.begin(), out.end(), [](const Find &a, const Find &b) { return a.start < b.start; });
    return out;
}

class RepartitionedDisk : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_disk = new Repartitioned; }
    static void TearDownTestSuite()
    {
        delete s_disk;
        s_disk = nullptr;
    }
};

TEST_F(RepartitionedDisk, EverySearchOffersTheNewVolumeAndTheOldOnesItLeftWhole)
{
    s_disk->restore();
    const std::vector<Find> want{{kNewStart, s_disk->newLength, "BIG"},
                                 {s_disk->old.startOf(kOldExt4), kVolumeMiB * kMiB, "V2"},
                                 {s_disk->old.startOf(kOldNtfs), kVolumeMiB * kMiB, "V3"}};
    Engine engine({s_disk->old.path()});
    for (auto &search : searchAll(engine, kNewStart)) {
        SCOPED_TRACE(search.first);
        EXPECT_EQ(sorted(search.second), want) << findsText(search.second);
    }
    // Searching reads only.
    EXPECT_EQ(sha(s_disk->old.path()), s_disk->asLeft);
}

struct RecoverCase {
    const char *name;
    std::vector<std::string> labels; // the finds chosen
    bool refused;
};

void PrintTo(const RecoverCase &c, std::ostream *os)
{
    *os << c.name;
}

class RepartitionedRecovery : public RepartitionedDisk, public ::testing::WithParamInterface<RecoverCase> {};

TEST_P(RepartitionedRecovery, WhatDoesNotOverlapComesBackWholeAndWhatDoesIsRefused)
{
    const RecoverCase &c = GetParam();
    s_disk->restore();
    Engine engine({s_disk->old.path()});
    RecordingSink sink;
    ASSERT_EQ(engine.OpAutoSearch(0, &sink), VE_OK);
    std::vector<PartitionInfo> chosen;
    for (const std::string &label : c.labels)
        for (const PartitionInfo &f : sink.finds)
            if (labelOf(f) == label)
                chosen.push_back(f);
    ASSERT_EQ(chosen.size(), c.labels.size()) << findsText(sink);

    const int rc = recoverChecked(engine, chosen.data(), int(chosen.size()));
    if (c.refused) {
        EXPECT_EQ(rc, VE_INVALID_PARTITION_TABLE);
        EXPECT_EQ(sha(s_disk->old.path()), s_disk->asLeft);
        return;
    }
    ASSERT_EQ(rc, VE_OK);
    std::vector<std::string> entries, expected;
    for (const DumpedPartition &e : parseDump(sh("sfdisk --dump " + q(s_disk->old.path()))))
        entries.push_back(std::to_string(e.start) + "+" + std::to_string(e.size));
    for (const PartitionInfo &f : chosen) {
        expected.push_back(std::to_string(f.StartingOffset) + "+" + std::to_string(f.PartitionLength));
        const std::string label = labelOf(f);
        if (label == "BIG")
            EXPECT_EQ(s_disk->newProblems(), "");
        else
            EXPECT_EQ(s_disk->old.problemsOf(label == "V2" ? kOldExt4 : kOldNtfs), "");
    }
    std::sort(expected.begin(), expected.end());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, RepartitionedRecovery,
    ::testing::Values(RecoverCase{"the_new_fat32", {"BIG"}, false}, RecoverCase{"the_old_ext4", {"V2"}, false},
                      RecoverCase{"the_old_ntfs", {"V3"}, false}, RecoverCase{"both_old_volumes", {"V2", "V3"}, false},
                      RecoverCase{"the_new_fat32_with_an_old_volume_it_overlaps", {"BIG", "V3"}, true}),
    [](const ::testing::TestParamInfo<RecoverCase> &info) { return std::string(info.param.name); });

} // namespace
