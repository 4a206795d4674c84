// Lost-partition search on a 4 GiB image full of data, a 64 GiB sparse one and a 2 TiB sparse
// one: how long the quick, the complete and the automatic search take, how many bytes each reads
// and what each finds. Every volume was deleted from the table first. Run with bench/run-searchbench.sh, not
// by ctest; the images are made under the folder given (or $TMPDIR) and removed afterwards.
// When testdisk is on PATH, its quick analysis and its deeper search are timed on each image too.
#include "BenchCommands.h"
#include "Engine.h"
#include "EngineInterface.h"
#include "TestDiskSearch.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kMiB = 2048; // sectors
// testdisk reads the holes of a sparse image too; on 2 TiB even its analysis takes longer than
// the benchmark should.
constexpr int kTestDiskLimitSeconds = 300;

uint64_t bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

struct Volume {
    const char *kind; // "fat32", "ntfs", "ext4"
    uint64_t start, sectors;
};

// Each volume is made in a file of its own and put in place; the table is left empty, as after
// the partitions were deleted.
void makeImage(const std::string &path, const std::string &fill, uint64_t bytes, const std::vector<Volume> &volumes)
{
    must(fill == "data" ? "head -c " + std::to_string(bytes) + " /dev/urandom > '" + path + "'"
                        : "truncate -s " + std::to_string(bytes) + " '" + path + "'");
    must("echo 'label: dos' | sfdisk -q '" + path + "'");
    for (const Volume &v : volumes) {
        const std::string part = path + ".part", size = std::to_string(v.sectors * 512);
        std::string make = "rm -f '" + part + "' && truncate -s " + size + " '" + part + "' && ";
        if (std::string(v.kind) == "fat32")
            make += "mkfs.fat -F 32 -h " + std::to_string(v.start) + " '" + part + "' >/dev/null";
        else if (std::string(v.kind) == "ntfs")
            make += "mkntfs -F -Q -q -p " + std::to_string(v.start) + " '" + part + "'";
        else
            make += "mke2fs -q -F -t ext4 '" + part + "'";
        // Over data, the volume's zeros must be written too: its empty tables are zeros.
        must(make + " && dd if='" + part + "' of='" + path + "' bs=1M seek=" + std::to_string(v.start * 512)
             + " oflag=seek_bytes conv=notrunc" + (fill == "data" ? "" : ",sparse") + " status=none && rm -f '" + part + "'");
    }
}

void run(const std::string &name, const std::string &path, uint64_t imageBytes, const std::vector<Volume> &volumes)
{
    velnar::Engine engine({path});
    int count = 0;
    engine.OpGetPartitionCount(0, &count);
    std::vector<PartitionInfo> records(static_cast<size_t>(count));
    engine.OpGetPartitions(0, records.data(), count);
    int region = 0;
    for (const PartitionInfo &r : records)
        if (r.PartitionType == PSI_Unallocated)
            region = int(r.part_num);
    struct Counter : INotifySink {
        int finds = 0;
        int OnStateChanged(int state, long, long, void *) override
        {
            finds += state == Nt_FindParInfo;
            return 0;
        }
    };
    for (const char *kind : {"quick", "complete", "automatic"}) {
        dropCache(path);
        Counter sink;
        const uint64_t before = bytesRead();
        const auto start = std::chrono::steady_clock::now();
        const int rc = kind[0] == 'q'   ? engine.OpQuickSearch(0, region, &sink)
                       : kind[0] == 'c' ? engine.OpCompleteSearch(0, region, &sink)
                                        : engine.OpAutoSearch(0, &sink);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const uint64_t read = bytesRead() - before;
        std::printf("%-18s %-9s rc %d  %d finds  %8.2f s  read %10.1f MiB (%.3f %% of the image)\n", name.c_str(), kind, rc,
                    sink.finds, seconds, double(read) / (1 << 20), 100.0 * double(read) / double(imageBytes));
    }
    if (!testDiskPresent())
        return;
    std::vector<uint64_t> starts;
    for (const Volume &v : volumes)
        starts.push_back(v.start);
    for (const char *commands : {"analyze", "analyze,search"}) {
        dropCache(path);
        const TestDiskResult r = runTestDisk(path, commands, kTestDiskLimitSeconds, starts);
        std::printf("%-18s testdisk %-14s rc %d  %d of %zu volumes found, %d listed  %8.2f s%s\n", name.c_str(), commands,
                    r.rc, r.found, volumes.size(), r.listed, r.seconds, r.stopped ? " (ended at the limit)" : "");
    }
}

} // namespace

int main(int argc, char **argv)
{
    const char *tmp = std::getenv("TMPDIR");
    const std::string folder = argc > 1 ? argv[1] : tmp ? tmp : "/tmp";
    const std::string full = folder + "/search-full.img", sparse = folder + "/search-sparse.img";
    if (!testDiskPresent())
        std::printf("testdisk is not on PATH: timing our search alone\n");
    constexpr uint64_t kGiB = 1024 * kMiB;
    constexpr uint64_t kCylinder = 255 * 63;
    const std::vector<Volume> fullVolumes = {{"fat32", kMiB, kGiB}, {"ntfs", kGiB + kMiB, kGiB}, {"ext4", kCylinder * 300, kGiB}};
    makeImage(full, "data", 4 * kGiB * 512, fullVolumes);
    run("4 GiB full", full, 4 * kGiB * 512, fullVolumes);
    must("rm -f '" + full + "'");
    const std::vector<Volume> sparseVolumes = {{"fat32", kMiB, kGiB / 2}, {"ntfs", kCylinder * 2000, kGiB}, {"ext4", 60 * kGiB, kGiB}};
    makeImage(sparse, "holes", 64 * kGiB * 512, sparseVolumes);
    run("64 GiB sparse", sparse, 64 * kGiB * 512, sparseVolumes);
    must("rm -f '" + sparse + "'");
    // As long as a table can address, one small volume near its end.
    constexpr uint64_t kTiB = 1024 * kGiB;
    const std::vector<Volume> endVolume = {{"ext4", 2 * kTiB - kGiB, kGiB / 4}};
    makeImage(sparse, "holes", 2 * kTiB * 512, endVolume);
    run("2 TiB sparse", sparse, 2 * kTiB * 512, endVolume);
    must("rm -f '" + sparse + "'");
    return 0;
}
