// Labels of volumes other systems made and relabelled (util-linux's blkid corpus, checked in):
// the engine lists each one as blkid reads it. A FAT's label is its root folder's entry; a
// boot-sector copy that a later labeller left behind names nothing.
#include "BootSector.h"
#include "ConvertHelpers.h"
#include "SafetyDisk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

using namespace velnar;

namespace {

struct CorpusCase {
    const char *image; // under blkid-images, without ".img.xz"
    int fatType; // 12, 16 or 32; 0 for NTFS
    const char *label; // UTF-8, as blkid reads it
};

void PrintTo(const CorpusCase &c, std::ostream *os)
{
    *os << c.image;
}

// The volume put into the one partition of a disk of its own (at 1 MiB), as a system lists it.
class CorpusDisk {
public:
    CorpusDisk(const std::string &image, int fatType)
    {
        const char *sources = std::getenv("TESSARY_SOURCE_DIR");
        if (!sources)
            throw std::runtime_error("TESSARY_SOURCE_DIR names the sources; ctest sets it");
        m_dir = makeTempFolder("corpus");
        volume = m_dir + "/volume.img";
        disk = m_dir + "/disk.img";
        must("xz -dc " + q(std::string(sources) + "/tests/velnarconvert/blkid-images/" + image + ".img.xz") + " > "
             + q(volume));
        // Some volumes were cut short for the corpus: the partition holds what the volume claims.
        const std::string boot = readRange(volume, 0, 512);
        if (boot.size() != 512)
            throw std::runtime_error("no volume");
        const auto *b = reinterpret_cast<const uint8_t *>(boot.data());
        const uint64_t total16 = jobs::le16(b + 0x13), total32 = jobs::le32(b + 0x20);
        const uint64_t claimed = fatType == 0 ? jobs::le64(b + 0x28) + 1 : total16 ? total16 : total32;
        struct stat st {};
        if (::stat(volume.c_str(), &st) != 0)
            throw std::runtime_error("no volume");
        const uint64_t sectors = std::max(claimed, (uint64_t(st.st_size) + 511) / 512);
        const std::string mbrType = fatType == 0 ? "7" : fatType == 32 ? "c" : fatType == 16 ? "6" : "1";
        must("truncate -s " + std::to_string((2048 + sectors + 2048) * 512) + " " + q(disk) + " && printf 'label: dos\\nstart=2048, size="
             + std::to_string(sectors) + ", type=" + mbrType + "\\n' | sfdisk -q " + q(disk) + " && dd if=" + q(volume)
             + " of=" + q(disk) + " bs=512 seek=2048 conv=notrunc,sparse status=none");
    }
    ~CorpusDisk() { sh("rm -rf " + q(m_dir)); }

    std::string volume;
    std::string disk;

private:
    std::string m_dir;
};

class CorpusLabel : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusLabel, IsListedAsBlkidReadsIt)
{
    const CorpusCase &c = GetParam();
    CorpusDisk corpus(c.image, c.fatType);
    // blkid hands a FAT label's code-page bytes on as they are; NTFS keeps UTF-16 and blkid
    // gives UTF-8.
    const bool ntfs = c.fatType == 0;
    int status = -1;
    std::string blkid = sh("blkid -p -o value -s LABEL " + q(corpus.volume) + (ntfs ? "" : " | iconv -f CP850 -t UTF-8"),
                           &status);
    ASSERT_EQ(status, 0) << blkid;
    if (!blkid.empty() && blkid.back() == '\n')
        blkid.pop_back();
    EXPECT_EQ(blkid, c.label) << "the corpus or blkid changed";

    Engine engine({corpus.disk});
    EXPECT_EQ(partitionLabel(engine), blkid);
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, CorpusLabel,
    ::testing::Values(CorpusCase{"fat", 12, "TEST-FAT"}, CorpusCase{"fat16_noheads", 16, "VTech 1070"},
                      // 0xE5 three times: Õ in code page 850, stored with the 0x05 that stands for it.
                      CorpusCase{"fat32_cp850_O_tilde", 32, "\xC3\x95\xC3\x95\xC3\x95"},
                      CorpusCase{"fat32_label_64MB", 32, "BINGO"}, CorpusCase{"fat32_mkdosfs_label1", 32, "label1"},
                      CorpusCase{"fat32_mkdosfs_label1_dosfslabel_NO_NAME", 32, "NO NAME"},
                      CorpusCase{"fat32_mkdosfs_label1_dosfslabel_empty", 32, ""},
                      CorpusCase{"fat32_mkdosfs_label1_dosfslabel_label2", 32, "label2"},
                      CorpusCase{"fat32_mkdosfs_label1_mlabel_NO_NAME", 32, "NO NAME"},
                      CorpusCase{"fat32_mkdosfs_label1_mlabel_erase", 32, ""},
                      // Erased by Windows, which leaves "label1" in the boot sector.
                      CorpusCase{"fat32_mkdosfs_label1_xp_erase", 32, ""},
                      CorpusCase{"fat32_mkdosfs_label1_xp_label2", 32, "LABEL2"},
                      CorpusCase{"fat32_mkdosfs_none", 32, ""},
                      CorpusCase{"fat32_mkdosfs_none_dosfslabel_NO_NAME", 32, ""},
                      // Labelled by a dosfslabel that wrote the boot sector alone.
                      CorpusCase{"fat32_mkdosfs_none_dosfslabel_label1", 32, ""},
                      CorpusCase{"fat32_mkdosfs_none_dosfslabel_label1_xp_label2", 32, "LABEL2"},
                      CorpusCase{"fat32_mkdosfs_none_xp_label1", 32, "LABEL1"},
                      CorpusCase{"fat32_mkdosfs_none_xp_label1_dosfslabel_label2", 32, "label2"},
                      CorpusCase{"fat32_xp_label1", 32, "LABEL1"}, CorpusCase{"fat32_xp_none", 32, ""},
                      CorpusCase{"fat32_xp_none_dosfslabel_label1", 32, ""},
                      CorpusCase{"fat32_xp_none_mlabel_label1", 32, "LABEL1"},
                      CorpusCase{"small-fat32", 32, "TESTVFAT"},
                      CorpusCase{"ntfs", 0, "\xD0\x9D\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9 \xD1\x82\xD0\xBE\xD0\xBC"}),
    [](const ::testing::TestParamInfo<CorpusCase> &info) {
        std::string name = info.param.image;
        for (char &ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

// A label the engine writes is the root folder's entry, whatever the boot sector held before:
// blkid reads it back, fsck.fat finds nothing to mend, and the engine lists it again.
struct WrittenCase {
    const char *image;
    const char16_t *label;
    const char *read; // UTF-8
};

void PrintTo(const WrittenCase &c, std::ostream *os)
{
    *os << c.image;
}

class CorpusLabelWritten : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(CorpusLabelWritten, IsTheRootEntry)
{
    const WrittenCase &c = GetParam();
    CorpusDisk corpus(c.image, 32);
    {
        Engine engine({corpus.disk});
        ASSERT_EQ(engine.OpAddSetLabel(0, int(onlyPartition(engine)), c.label), VE_OK);
        ASSERT_EQ(engine.OpCommit(), VE_OK);
    }
    must("dd if=" + q(corpus.disk) + " of=" + q(corpus.volume) + " bs=512 skip=2048 status=none");
    EXPECT_EQ(sh("blkid -p -o value -s LABEL " + q(corpus.volume)), std::string(c.read) + (*c.read ? "\n" : ""));
    int status = -1;
    const std::string report = sh("fsck.fat -n " + q(corpus.volume) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << report;
    Engine again({corpus.disk});
    EXPECT_EQ(partitionLabel(again), c.read);
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, CorpusLabelWritten,
    ::testing::Values(WrittenCase{"fat32_mkdosfs_label1_xp_erase", u"FRESH", "FRESH"},
                      WrittenCase{"fat32_mkdosfs_none_dosfslabel_label1", u"FRESH", "FRESH"},
                      WrittenCase{"fat32_mkdosfs_label1_xp_label2", u"", ""},
                      WrittenCase{"fat32_cp850_O_tilde", u"plain", "PLAIN"}),
    [](const ::testing::TestParamInfo<WrittenCase> &info) { return std::string(info.param.image); });

} // namespace
