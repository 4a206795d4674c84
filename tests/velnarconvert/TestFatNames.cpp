// The names the FAT reader gives a conversion: 8.3 names in code page 437 with the case flags
// systems set, and a long name only when its pieces are all there, in order.
#include "FatDisk.h"
#include "FatVolume.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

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
                      // 0x90 is É in code page 437; lower case applies to it too.
                      ShortCase{"code_page_letter", "CAF\x90    TXT", 0x18, "caf\xC3\xA9.txt", "CAF\xC3\x89.TXT"},
                      // A first byte 0x05 stands for 0xE5 (σ), which marks a deleted entry.
                      ShortCase{"leading_e5", "\x05" "BC     TXT", 0, "\xCF\x83" "BC.TXT", "\xCF\x83" "BC.TXT"}),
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

} // namespace
