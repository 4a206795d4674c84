// The lines a check sends the check wizard, on volumes Debian's tools made and damaged: they
// speak of the partition the user sees, never of the loop device or the temporary copy the
// checker was given, and a repair ends by saying what it changed.
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

using velnar::Engine;

namespace {

const uint64_t kStart = 2048, kLength = 40960;

std::vector<uint8_t> readBytes(const ImageBuilder &img, uint64_t at, size_t n)
{
    std::vector<uint8_t> out(n);
    std::ifstream in(img.path(), std::ios::binary);
    in.seekg(std::streamoff(at));
    in.read(reinterpret_cast<char *>(out.data()), std::streamsize(n));
    return out;
}

// The second FAT disagrees with the first.
void damageFatCopies(ImageBuilder &img)
{
    const auto boot = readBytes(img, kStart * 512, 512);
    const uint64_t reserved = boot[0x0E] | boot[0x0F] << 8, fatSectors = boot[0x16] | boot[0x17] << 8;
    img.bytes((kStart + reserved + fatSectors) * 512 + 8, {0x07, 0, 0x09, 0, 0x42, 0, 0x42, 0});
}

// The root folder's inode cleared.
void damageExtRoot(ImageBuilder &img)
{
    int status = 0;
    const std::string out = runShell("debugfs -w -R 'clri <2>' '" + img.path() + "?offset=" + std::to_string(kStart * 512)
                                         + "' 2>&1",
                                     &status);
    ASSERT_EQ(status, 0) << out;
}

// The copy of the first MFT record differs from it.
void damageNtfsMirror(ImageBuilder &img)
{
    const auto boot = readBytes(img, kStart * 512, 512);
    uint64_t mirror;
    std::memcpy(&mirror, boot.data() + 0x38, 8);
    img.bytes(kStart * 512 + mirror * boot[0x0D] * 512 + 0x100, {'J', 'U', 'N', 'K'});
}

// The file system's own checker, read-only, on a copy of the partition: its exit status.
int checkerStatus(const ImageBuilder &img, const std::string &tool)
{
    const std::string copy = img.path() + ".check";
    int status = 0;
    runShell("dd if='" + img.path() + "' of='" + copy + "' bs=1M iflag=skip_bytes,count_bytes skip="
                 + std::to_string(kStart * 512) + " count=" + std::to_string(kLength * 512)
                 + " conv=sparse status=none && " + tool + " '" + copy + "' >/dev/null 2>&1; s=$?; rm -f '" + copy
                 + "'; exit $s",
             &status);
    return status;
}

struct CheckCase {
    const char *name;
    const char *kind;     // as ImageBuilder makes it
    unsigned type;        // the table's id
    char letter;          // 0: none, the partition is named by its disk and start
    void (*damage)(ImageBuilder &);
    const char *checker;  // run from outside afterwards
    const char *toolLine; // a line of the tool's own, as the user reads it
    const char *change;   // begins the line that says what the repair changed; null: no repair
};

class CheckLines : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckLines, NameThePartitionAndSayWhatWasRepaired)
{
    const CheckCase &c = GetParam();
    ImageBuilder img(131072);
    char script[64];
    std::snprintf(script, sizeof script, "start=%llu, size=%llu, type=%x\n", (unsigned long long)kStart,
                  (unsigned long long)kLength, c.type);
    img.sfdisk(script);
    // e2fsck names a labelled volume by its label, one without by the path it was given.
    img.makeFileSystem(c.kind, kStart, kLength, std::strcmp(c.kind, "ext2") == 0 ? "" : "VOL");
    if (c.letter)
        std::ofstream(img.sidecarPath()) << "letter " << kStart << " " << c.letter << "\n";
    if (c.damage)
        c.damage(img);
    ASSERT_FALSE(HasFatalFailure());

    Engine engine({img.path()});
    RecordingSink sink;
    engine.SetNotifySink(&sink);
    const int rc = engine.OpCheckPartition(0, 1, 1);
    engine.SetNotifySink(nullptr);
    EXPECT_EQ(rc, c.damage ? 1 : 0);

    std::string all;
    for (const std::string &line : sink.texts)
        all += line + "\n";
    const char *tmp = std::getenv("TMPDIR");
    for (const std::string &line : sink.texts) {
        EXPECT_EQ(line.find("/dev/"), std::string::npos) << all;
        EXPECT_EQ(line.find(tmp && *tmp ? tmp : "/tmp"), std::string::npos) << all;
    }
    EXPECT_NE(all.find(c.toolLine), std::string::npos) << all;

    const std::string name = c.letter ? std::string(1, c.letter) + ":" : "Disk0 at sector 2048";
    const auto summary = std::find(sink.texts.begin(), sink.texts.end(), name + " has been repaired:");
    if (!c.change) {
        EXPECT_EQ(all.find("repaired"), std::string::npos) << all;
    } else {
        ASSERT_NE(summary, sink.texts.end()) << all;
        ASSERT_NE(summary + 1, sink.texts.end()) << all;
        EXPECT_EQ(summary[1].rfind(std::string("- ") + c.change, 0), 0u) << all;
    }
    EXPECT_EQ(checkerStatus(img, c.checker), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Check, CheckLines,
    ::testing::Values(
        CheckCase{"fat_clean", "fat16", 0x06, 'E', nullptr, "fsck.fat -n", "E: 1 files, ", nullptr},
        CheckCase{"fat_copies_differ", "fat16", 0x06, 'E', damageFatCopies, "fsck.fat -n", "E: 1 files, ",
                  "FATs differ but appear to be intact. Using first FAT."},
        CheckCase{"ext_root_cleared_no_letter", "ext2", 0x83, 0, damageExtRoot, "e2fsck -fn",
                  "Disk0 at sector 2048: ***** FILE SYSTEM WAS MODIFIED *****",
                  "Root inode is not a directory. Clear? yes"},
        CheckCase{"ntfs_mirror_differs", "ntfs", 0x07, 'F', damageNtfsMirror, "ntfsfix -n",
                  "NTFS partition F: was processed successfully.", "Correcting differences in $MFTMirr record 0"}),
    [](const ::testing::TestParamInfo<CheckCase> &i) { return std::string(i.param.name); });

} // namespace
