// The lost-partition finder testdisk, run without its screens on an image, timed beside our own
// search in the search benchmark.
#ifndef VELNAR_BENCH_TESTDISKSEARCH_H
#define VELNAR_BENCH_TESTDISKSEARCH_H

#include <cstdint>
#include <string>
#include <vector>

struct TestDiskResult {
    int rc = 0;
    bool stopped = false; // ran past the limit and was ended
    double seconds = 0;
    int found = 0;  // of the volumes asked about, those its last search reported at their start
    int listed = 0; // rows of the table it would write
};

// Whether testdisk is on PATH.
bool testDiskPresent();
// Runs "testdisk /log /cmd IMAGE COMMANDS" in the image's folder (where it leaves its log) and
// reads the log for the volumes starting at the sectors given. The image is only read: without a
// "write" command testdisk writes nothing.
TestDiskResult runTestDisk(const std::string &image, const std::string &commands, int limitSeconds,
                           const std::vector<uint64_t> &volumeStarts);

#endif // VELNAR_BENCH_TESTDISKSEARCH_H
