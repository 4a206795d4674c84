// Drive letters across disks: every image keeps its own letters file, and a letter still names
// one volume of the machine. The first disk keeps what its file names; a later volume whose
// letter is taken gets a free one, and keeps it when its disk is next written.
#include "CommitCheck.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

using velnar::Engine;

namespace {

constexpr uint64_t kStarts[3] = {2048, 22528, 43008};

// A disk of three primaries without file systems, and its letters file.
std::unique_ptr<ImageBuilder> lettered(const std::string &name, const std::string &letters)
{
    auto img = std::make_unique<ImageBuilder>(65536, name);
    for (int i = 0; i < 3; ++i)
        img->slot(0, i, 0, 0x06, uint32_t(kStarts[i]), 20000);
    std::ofstream(img->sidecarPath()) << letters;
    return img;
}

std::string fileText(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The letters of each disk's partitions in disk order, "-" for none: "CDE GHI J-F".
std::string lettersOf(Engine &engine, int disks)
{
    std::string out;
    for (int d = 0; d < disks; ++d) {
        if (d)
            out += ' ';
        for (const PartitionInfo &r : recordsOf(engine, d))
            if (r.PartitionType != PSI_Unallocated)
                out += r.DriveLetter[0] ? r.DriveLetter[0] : '-';
    }
    return out;
}

TEST(DriveLetters, EachLetterNamesOneVolumeAcrossDisks)
{
    const auto first = lettered("disk0.img", "letter 2048 C\nletter 22528 D\nletter 43008 E\n");
    const auto second = lettered("disk1.img", "letter 2048 C\nletter 22528 D\nletter 43008 E\n");
    // The third names F for itself: a clash on the second disk must not take it.
    const auto third = lettered("x.img", "letter 2048 D\nletter 43008 F\n");
    const std::string secondFile = fileText(second->sidecarPath()), thirdFile = fileText(third->sidecarPath());

    {
        Engine engine({first->path(), second->path(), third->path()});
        EXPECT_EQ(lettersOf(engine, 3), "CDE GHI J-F");
        std::map<char, int> seen;
        for (char c : lettersOf(engine, 3))
            if (c >= 'A' && c <= 'Z')
                EXPECT_EQ(++seen[c], 1) << c;
        uint32_t free = 0;
        ASSERT_EQ(engine.OpGetAvailableDriveLetters(&free), VE_OK);
        EXPECT_EQ(free, 0x03FFFFFCu & ~(0xFFu << 2)) << std::hex << free; // C..J are taken
        // Listing writes nothing: what the user set stays in every file.
        EXPECT_EQ(fileText(second->sidecarPath()), secondFile);
        EXPECT_EQ(fileText(third->sidecarPath()), thirdFile);

        // A letter another disk holds is refused; a change on the second disk keeps the
        // letters it was shown with.
        EXPECT_NE(engine.OpAddChangeLetter(1, 1, 'C'), VE_OK);
        ASSERT_EQ(engine.OpAddChangeLetter(1, 1, 'Z'), VE_OK);
        ASSERT_EQ(commitChecked(engine), VE_OK);
        // G is free now; the third disk's clash keeps the J it was shown with.
        EXPECT_EQ(lettersOf(engine, 3), "CDE ZHI J-F");
    }
    EXPECT_EQ(fileText(second->sidecarPath()).substr(fileText(second->sidecarPath()).find('\n') + 1),
              "letter 2048 Z\nletter 22528 H\nletter 43008 I\n");
    // The files are all a new start has: the clash on the third disk, never written there,
    // takes the lowest free letter again, which is now the one the change let go.
    Engine again({first->path(), second->path(), third->path()});
    EXPECT_EQ(lettersOf(again, 3), "CDE ZHI G-F");
}

TEST(DriveLetters, AClashGetsNoneWhenEveryLetterIsTaken)
{
    // Three primaries and 21 logicals named C..Z, then a second disk that names C as well.
    ImageBuilder full(131072, "full.img");
    std::string script = "start=2048, size=2048, type=6\nstart=4096, size=2048, type=6\nstart=6144, size=2048, type=6\n"
                         "start=8192, size=100000, type=5\n";
    for (int i = 0; i < 21; ++i)
        script += "size=2048, type=6\n";
    full.sfdisk(script);
    std::ofstream letters(full.sidecarPath());
    char letter = 'C';
    for (const DumpedPartition &p : full.dump())
        if (p.type != 0x05)
            letters << "letter " << p.start << ' ' << letter++ << '\n';
    letters.close();
    ASSERT_EQ(letter, 'Z' + 1);
    const auto later = lettered("later.img", "letter 2048 C\nletter 22528 Z\n");

    Engine engine({full.path(), later->path()});
    EXPECT_EQ(lettersOf(engine, 2), "CDEFGHIJKLMNOPQRSTUVWXYZ ---");
}

} // namespace
