// What a FAT volume's own table says it keeps, as the lost-partition search asks it where two
// volumes overlap: every cluster mtools gave a file is in use, every cluster of a file it deleted
// is free, on FAT12 (two entries share three bytes), FAT16 and FAT32; the tables before the
// first cluster are the volume's own.
#include "BootSector.h"
#include "FreeSpaceMap.h"
#include "ScratchImage.h"

#include <gtest/gtest.h>

#include <regex>

using namespace velnar;
using namespace velnar::jobs;
using Use = FreeSpaceMap::Use;

namespace {

constexpr uint64_t kOffset = 1 << 20;

struct FatCase {
    const char *name;
    int bits;
    uint64_t kib;
};

void PrintTo(const FatCase &c, std::ostream *os)
{
    *os << c.name;
}

// The clusters mtools lists for a file, in chain order.
std::vector<uint64_t> clustersOf(const ScratchImage &disk, const std::string &file)
{
    std::string out;
    EXPECT_EQ(ScratchImage::sh("mshowfat -i " + disk.mtoolsTarget(kOffset) + " ::/" + file, &out), 0) << out;
    std::vector<uint64_t> clusters;
    const std::regex run("<([0-9]+)(-([0-9]+))?>");
    for (std::sregex_iterator it(out.begin(), out.end(), run), end; it != end; ++it)
        for (uint64_t c = std::stoull((*it)[1]); c <= std::stoull((*it)[(*it)[3].matched ? 3 : 1]); ++c)
            clusters.push_back(c);
    return clusters;
}

class FatUse : public ::testing::TestWithParam<FatCase> {};

TEST_P(FatUse, FollowsTheTable)
{
    const FatCase &c = GetParam();
    ScratchImage disk(64 << 20);
    std::string out;
    ASSERT_EQ(ScratchImage::sh("mkfs.fat -F " + std::to_string(c.bits) + " -s 1 --offset " + std::to_string(kOffset / 512) + " '"
                                   + disk.path() + "' " + std::to_string(c.kib) + " >/dev/null",
                               &out),
              0)
        << out;
    // Six, six and three clusters; the middle file is deleted.
    disk.putFile(kOffset, "A.BIN", 3000, 1);
    disk.putFile(kOffset, "B.BIN", 2600, 2);
    disk.putFile(kOffset, "C.BIN", 1500, 3);
    const std::vector<uint64_t> kept = clustersOf(disk, "A.BIN"), gone = clustersOf(disk, "B.BIN");
    const std::vector<uint64_t> last = clustersOf(disk, "C.BIN");
    ASSERT_EQ(ScratchImage::sh("mdel -i " + disk.mtoolsTarget(kOffset) + " ::/B.BIN"), 0);
    disk.reopen();
    ASSERT_EQ(kept.size() + gone.size() + last.size(), 15u);
    ASSERT_EQ(last.front(), gone.back() + 1);

    uint8_t boot[512];
    ASSERT_EQ(disk.image().read(kOffset, boot, sizeof boot), 0);
    const uint64_t dataStart = BootSector::parse(boot).firstDataSector() * 512, length = c.kib * 1024;
    auto use = [&](uint64_t from, uint64_t to) {
        return FreeSpaceMap::use(disk.image(), FreeSpaceMap::Kind::Fat, kOffset, length, {{from, to}});
    };
    auto cluster = [&](uint64_t n) { return dataStart + (n - 2) * 512; };
    for (uint64_t n : kept)
        EXPECT_EQ(use(cluster(n), cluster(n) + 512), Use::Used) << "A.BIN's cluster " << n;
    for (uint64_t n : last)
        EXPECT_EQ(use(cluster(n), cluster(n) + 512), Use::Used) << "C.BIN's cluster " << n;
    for (uint64_t n : gone)
        EXPECT_EQ(use(cluster(n), cluster(n) + 512), Use::Free) << "B.BIN's cluster " << n;
    EXPECT_EQ(use(cluster(gone.front()), cluster(gone.back()) + 512), Use::Free);
    // A run that ends in the first byte of a used cluster holds something.
    EXPECT_EQ(use(cluster(gone.front()), cluster(gone.back()) + 513), Use::Used);
    EXPECT_EQ(use(512, 1024), Use::Used);
    EXPECT_EQ(use(cluster(gone.front()) + 100, cluster(gone.front()) + 200), Use::Free);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FatUse,
                         ::testing::Values(FatCase{"fat12", 12, 1024}, FatCase{"fat16", 16, 8192}, FatCase{"fat32", 32, 40960}),
                         [](const ::testing::TestParamInfo<FatCase> &info) { return std::string(info.param.name); });

} // namespace
