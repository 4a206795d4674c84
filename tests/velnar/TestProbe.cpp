// velnar-probe on a fresh machine: it loads libVelnarLib.so like the program and lists the demo
// disks the engine makes on first start.
#include "ImageBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

TEST(Probe, ListsTheDemoDisksOnAFreshMachine)
{
    const char *bin = std::getenv("TESSARY_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    ImageBuilder scratch(1, "unused.img");
    const std::string home = scratch.path().substr(0, scratch.path().rfind('/')) + "/xdg";
    int status = 0;
    const std::string out =
        runShell("unset VELNAR_DISKS; XDG_DATA_HOME='" + home + "' '" + bin + "/velnar-probe'", &status);
    ASSERT_EQ(status, 0) << out;

    const char *expected[] = {
        R"(disks: 2)",
        R"(disk 0: 68719476736 bytes, 255 x 63 x 512, img:.*/tessary/disks/disk0.img, scheme MBR)",
        R"(part 1 +primary +type 0x0B .*letter C: +attr 0x07 label "SYSTEM")",
        R"(part 2 +primary +type 0x07 .*letter D: .*label "DATA")",
        R"(part 5 +logical +type 0x06 .*letter E: .*label "GAMES")",
        R"(part 6 +logical +type 0x83 .*label "linux")",
        R"(part 1000 +logical +type 0xDB)",
        R"(part 1001 +primary +type 0xDB)",
        R"(disk 1: 34359738368 bytes)",
        R"(part 1000 +primary +type 0xDB start 63 )",
    };
    for (const char *line : expected)
        EXPECT_TRUE(std::regex_search(out, std::regex(line))) << line << "\n" << out;

    // The images are sparse: gigabytes of disk in a few hundred megabytes of file at most.
    const std::string used = runShell("du -s --block-size=1M '" + home + "/tessary/disks' | cut -f1");
    EXPECT_LT(std::stoul(used), 512u) << used;

    // Started again, it uses the disks it made.
    const std::string second = runShell("unset VELNAR_DISKS; XDG_DATA_HOME='" + home + "' '" + bin + "/velnar-probe'", &status);
    EXPECT_EQ(second, out);
}
