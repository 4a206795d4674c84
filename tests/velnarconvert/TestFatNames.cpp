// The names the FAT reader gives a conversion: 8.3 names in code page 850 with the case flags
// systems set, and a long name only when its pieces are all there, in order; the DOS names a
// conversion leaves are the ones mtools shows.
#include "ConvertHelpers.h"
#include "FatDisk.h"
#include "FatVolume.h"
#include "SafetyDisk.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

using namespace velnar::volumes;

namespace {

struct ShortCase {
    const char *name;
    const char *raw; // 11 bytes
    uint8_t caseFlags;
    const char *shown;   // UTF-8
    const char *dosName; // UTF-8
};

void PrintTo(const ShortCase &c, std::ostream *os)
{
    *os << c.name;
}

class ShortName : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortName, ReadsAsSystemsShowIt)
{
    FatEntry e;
    std::memcpy(e.shortName, GetParam().raw, 11);
    e.caseFlags = GetParam().caseFlags;
    EXPECT_EQ(utf8Of(e.name()), GetParam().shown);
    EXPECT_EQ(utf8Of(e.shortText()), GetParam().dosName);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShortName,
    ::testing::Values(ShortCase{"upper_case", "README  TXT", 0, "README.TXT", "README.TXT"},
                      ShortCase{"lower_case_flags", "README  TXT", 0x18, "readme.txt", "README.TXT"},
                      ShortCase{"lower_case_base_only", "README  TXT", 0x08, "readme.TXT", "README.TXT"},
                      ShortCase{"no_extension", "NOEXT      ", 0, "NOEXT", "NOEXT"},
                      // 0x90 is É; lower case applies to it too.
                      ShortCase{"code_page_letter", "CAF\x90    TXT", 0x18, "caf\xC3\xA9.txt", "CAF\xC3\x89.TXT"},
                      // Where code pages 437 and 850 differ: 0xD8 is Ï here (╪ in 437), 0x9D Ø (¥).
                      ShortCase{"letters_only_850_holds", "\x9A" "N\xD8" "C\x99" "D~1TXT", 0, "\xC3\x9CN\xC3\x8F" "C\xC3\x96"
                                "D~1.TXT", "\xC3\x9CN\xC3\x8F" "C\xC3\x96" "D~1.TXT"},
                      ShortCase{"o_slash_lowered", "\x9D" "RE     TXT", 0x08, "\xC3\xB8re.TXT", "\xC3\x98RE.TXT"},
                      // A first byte 0x05 stands for 0xE5 (Õ), which marks a deleted entry.
                      ShortCase{"leading_e5", "\x05" "BC     TXT", 0, "\xC3\x95" "BC.TXT", "\xC3\x95" "BC.TXT"}),
    [](const ::testing::TestParamInfo<ShortCase> &info) { return std::string(info.param.name); });

TEST(LongName, WithAPieceMissingLeavesTheShortName)
{
    FatDisk disk(16, 1, 16, 20, "NAMES");
    PlannedFile f;
    f.path = "a rather long file name made of three pieces.txt";
    f.size = 10;
    disk.fill({f});
    // The piece holding units 14..26 is overwritten by a copy of the one holding 1..13: read
    // piece by piece, the name would stop after its first 13 units.
    const uint64_t first = disk.find(utf16le("a rat"));
    ASSERT_NE(first, 0u);
    const uint64_t slot = first - 1;
    const std::string one = disk.read(slot, 32), two = disk.read(slot - 32, 32);
    ASSERT_EQ(uint8_t(one[0]), 0x01);
    ASSERT_EQ(uint8_t(two[0]), 0x02);
    disk.write(slot - 32, one);

    const int fd = ::open(disk.path().c_str(), O_RDONLY);
    auto fat = FatVolume::open(fd, disk.offset(), disk.length(), false);
    ASSERT_TRUE(fat);
    std::vector<FatEntry> entries;
    ASSERT_TRUE(fat->entries(0, entries));
    ::close(fd);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].longName, u"");
    EXPECT_EQ(utf8Of(entries[0].name()), utf8Of(entries[0].shortText()));
}

// The 8.3 name mdir lists beside a long name in the root folder, as "BASE.EXT"; empty when
// the name is not listed.
std::string mdirShortName(const std::string &listing, const std::string &longName)
{
    std::istringstream lines(listing);
    std::string line;
    const std::string tail = "  " + longName;
    while (std::getline(lines, line)) {
        if (line.size() < tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        std::istringstream words(line);
        std::string base, ext;
        words >> base >> ext;
        return ext == "<DIR>" ? base : base + "." + ext;
    }
    return std::string();
}

TEST(ShortNameConverted, IsTheDosNameMtoolsShows)
{
    // Letters where code pages 437 and 850 part (Ï, Ø, À, Æ), ones they share (Ü, Ö, Ñ), and a
    // name 850 cannot spell at all.
    const char *names[] = {"\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9" " caf\xC3\xA9.txt",
                           "\xC3\x98re regning.txt",
                           "\xC3\x80propos du projet.doc",
                           "\xC3\x86r\xC3\xB8.md",
                           "\xC3\x91o\xC3\xB1o a\xC3\xB1o.txt",
                           "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.txt",
                           "Donn\xC3\xA9" "es \xC3\xA9t\xC3\xA9"};
    std::vector<PlannedFile> files;
    for (const char *name : names) {
        PlannedFile f;
        f.path = name;
        f.size = 100;
        f.seed = files.size() + 1;
        f.modified = 1600000000;
        f.folder = files.size() + 1 == std::size(names);
        files.push_back(f);
    }
    FatDisk disk(16, 1, 24, 28, "NAMES");
    disk.fill(files);
    const std::string listing = sh(disk.mtools("mdir -i " + q(disk.target()) + " ::/"));
    const VolumeTree fat = fatTree(disk.path(), disk.offset(), disk.length());
    ASSERT_EQ(convertOnly(disk.path()), VE_OK);
    const VolumeTree ntfs = ntfsTree(disk.partitionFile());
    for (const PlannedFile &f : files) {
        SCOPED_TRACE(f.path);
        const std::string shown = mdirShortName(listing, f.path);
        ASSERT_NE(shown, "") << listing;
        const auto before = fat.find("/" + f.path), after = ntfs.find("/" + f.path);
        ASSERT_NE(before, fat.end());
        ASSERT_NE(after, ntfs.end());
        EXPECT_EQ(before->second.dosName, shown);
        EXPECT_EQ(after->second.dosName, shown);
    }
}

} // namespace
