// Throughput of the engine's data jobs and searches, each timed next to dd moving the same bytes
// in the same run, on a filled (non-sparse) 4 GiB image and on a sparse 64 GiB one.
//
// Usage: velnar_bench [workdir [row]]   (default $TMPDIR or /tmp; the images are deleted at the
// end; with row, only the rows whose name holds that text)
#include "DiskImage.h"
#include "EngineInterface.h"
#include "Jobs.h"
#include "Journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace velnar;
using namespace velnar::jobs;

namespace {

constexpr uint64_t MiB = 1 << 20;
constexpr uint64_t GiB = 1024 * MiB;
const std::string kBlock = std::to_string(kCopyChunk / MiB) + "M";

// Every run starts from the disk, not from pages an earlier run left in memory: all of the
// page cache where this process may drop it (root), else the image's own pages.
void dropCache(const std::string &path)
{
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    const int drop = ::open("/proc/sys/vm/drop_caches", O_WRONLY);
    if (drop >= 0) {
        ::sync();
        if (::write(drop, "3", 1) != 1)
            std::fprintf(stderr, "could not drop the page cache\n");
        ::close(drop);
    }
}

// Only rows whose name holds this run (all when empty).
std::string g_only;

double timedOnce(const std::string &path, const std::function<void()> &work)
{
    dropCache(path);
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ours and dd's alternate, three times each (a shared machine's noise), and the best of each
// counts: whichever runs first must not pay for the other's writeback.
// prepare runs untimed before each of ours (putting back what the last run moved).
void measure(const char *name, uint64_t bytes, const std::string &path, const std::function<void()> &ours,
             const std::function<void()> &theirs, const std::function<void()> &prepare = {});

void shell(const std::string &command)
{
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
}

std::string dd(const std::string &in, const std::string &out, uint64_t skip, uint64_t seek, uint64_t bytes,
               const std::string &extra = "")
{
    return "dd if='" + in + "' of='" + out + "' bs=" + kBlock + " iflag=skip_bytes,count_bytes oflag=seek_bytes skip="
        + std::to_string(skip) + " seek=" + std::to_string(seek) + " count=" + std::to_string(bytes)
        + " conv=notrunc,fdatasync" + extra + " status=none";
}

void report(const char *name, uint64_t bytes, double ours, double theirs)
{
    const double mib = double(bytes) / MiB;
    std::printf("%-34s %9.0f MiB  ours %7.2f s %8.0f MiB/s   dd %7.2f s %8.0f MiB/s   ours/dd %5.2f\n", name, mib,
                ours, mib / ours, theirs, mib / theirs, theirs / ours);
    std::fflush(stdout);
}

void check(int rc, const char *what)
{
    if (rc != VE_OK) {
        std::fprintf(stderr, "%s failed: %d\n", what, rc);
        std::exit(1);
    }
}

// The data jobs and searches on one image; dataBytes is what the copied region holds.
void runAll(const char *title, const std::string &path, uint64_t imageBytes)
{
    std::printf("\n%s\n", title);
    DiskImage image;
    check(image.open(path, true), "open");
    const uint64_t region = GiB;
    // The engine reads what the disk holds before it changes anything, through the same
    // descriptor; the jobs below must not pay for that.
    FileSystemInfo listed;
    probeFileSystem(image, 0, region, listed);

    measure("copy 1 GiB into free space", region, path,
            [&] { check(copyBlocks(image, 0, image, 2 * GiB, region, Progress()), "copy"); },
            [&] { shell(dd(path, path, 0, 2 * GiB, region, ",sparse")); });
    // Moves over themselves, with the journal the engine keeps beside the image: by a quarter
    // of the volume (one step) and by an alignment's 1 MiB, right (back to front) and left
    // (front to back). dd has no safe mode for either; its figure is the same bytes copied
    // over themselves front to back to the left, with one fdatasync at the end. Each run starts
    // from the same place: the last run's move is undone untimed.
    Journal journal(Journal::pathFor(path));
    for (const uint64_t shift : {region / 4, MiB}) {
        const std::string by = shift == MiB ? "1 MiB" : std::to_string(shift / MiB) + " MiB";
        bool right = false;
        auto moveRight = [&] {
            check(copyBlocks(image, 0, image, shift, region, Progress(), &journal), "move right");
            right = true;
        };
        auto moveLeft = [&] {
            check(copyBlocks(image, shift, image, 0, region, Progress(), &journal), "move left");
            right = false;
        };
        auto ddLeft = [&] { shell(dd(path, path, shift, 0, region)); };
        measure(("move 1 GiB right by " + by).c_str(), region, path, moveRight, ddLeft, [&] { if (right) moveLeft(); });
        measure(("move 1 GiB left by " + by).c_str(), region, path, moveLeft, ddLeft, [&] { if (!right) moveRight(); });
        if (right)
            moveLeft();
    }
    journal.clear();
    measure("shred 1 GiB, 3 passes", 3 * region, path,
            [&] { check(shred(image, 3 * GiB, region, 3, Progress()), "shred"); },
            [&] {
                for (int pass = 0; pass < 3; ++pass)
                    shell(dd("/dev/zero", path, 0, 3 * GiB, region));
            });

    int finds = 0;
    auto count = [&](const FoundFileSystem &) { ++finds; };
    const uint64_t sectors = imageBytes / kSectorSize;
    const std::string readAll = "dd if='" + path + "' of=/dev/null bs=" + kBlock + " status=none";
    measure("quick search, whole image", imageBytes, path,
            [&] { check(searchRegion(image, 0, sectors, SearchMode::Quick, 63, 255, count, Progress()), "quick"); },
            [&] { shell(readAll); });
    const int quickFinds = finds / 2;
    finds = 0;
    measure("complete search, whole image", imageBytes, path,
            [&] { check(searchRegion(image, 0, sectors, SearchMode::Complete, 63, 255, count, Progress()), "complete"); },
            [&] { shell(readAll); });
    finds /= 2;
    std::printf("  (volumes found: quick %d, complete %d)\n", quickFinds, finds);
}

void measure(const char *name, uint64_t bytes, const std::string &path, const std::function<void()> &ours,
             const std::function<void()> &theirs, const std::function<void()> &prepare)
{
    if (!g_only.empty() && std::string(name).find(g_only) == std::string::npos)
        return;
    double best = 1e30, bestDd = 1e30;
    for (int round = 0; round < 3; ++round) {
        bestDd = std::min(bestDd, timedOnce(path, theirs));
        if (prepare)
            prepare();
        best = std::min(best, timedOnce(path, ours));
    }
    report(name, bytes, best, bestDd);
}

} // namespace

int main(int argc, char **argv)
{
    const char *tmp = std::getenv("TMPDIR");
    const std::string dir = argc > 1 ? argv[1] : tmp && *tmp ? tmp : "/tmp";
    g_only = argc > 2 ? argv[2] : "";
    const std::string filled = dir + "/velnar-bench-filled.img";
    const std::string sparse = dir + "/velnar-bench-sparse.img";
    const std::string sparseCopy = dir + "/velnar-bench-sparse-copy.img";
    std::printf("chunk %s; each figure is one run after dropping the file's cached pages\n", kBlock.c_str());

    // A 4 GiB image full of data, with three volumes for the searches to find.
    {
        shell("rm -f '" + filled + "' && truncate -s 4G '" + filled + "'");
        DiskImage image;
        check(image.open(filled, true), "open");
        std::vector<uint64_t> chunk(kCopyChunk / 8);
        uint64_t x = 88172645463325252ull;
        for (uint64_t at = 0; at < 4 * GiB; at += kCopyChunk) {
            for (uint64_t &w : chunk) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                w = x;
            }
            check(image.write(at, chunk.data(), kCopyChunk), "fill");
        }
        // Between the ranges the data jobs overwrite ([0, 1.25 GiB) and [2 GiB, 4 GiB)).
        check(makeFileSystem(image, 1300 * MiB, 256 * MiB, FST_FAT32, 4, u"ONE", 1300 * 2048), "mkfs");
        check(makeFileSystem(image, 204 * 16065 * 512ull, 128 * MiB, FST_NTFS, 8, u"two", 0), "mkfs"); // a cylinder start
        check(makeFileSystem(image, 1800 * MiB + 17 * 512, 100 * MiB, FST_Linux, 0, u"three", 0), "mkfs");
        check(image.flush(), "flush");
    }
    runAll("filled 4 GiB image", filled, 4 * GiB);

    // A sparse 64 GiB image holding a few hundred MiB: volumes and scattered data.
    {
        shell("rm -f '" + sparse + "' && truncate -s 64G '" + sparse + "'");
        DiskImage image;
        check(image.open(sparse, true), "open");
        std::vector<uint8_t> data(kCopyChunk, 0x5A);
        for (uint64_t at = 0; at < 64 * GiB; at += 2 * GiB + 7 * MiB)
            check(image.write(at, data.data(), data.size()), "fill");
        check(makeFileSystem(image, 10 * GiB, 2 * GiB, FST_FAT32, 8, u"ONE", 10 * 2097152), "mkfs");
        check(makeFileSystem(image, 40 * GiB, 8 * GiB, FST_NTFS, 8, u"two", 0), "mkfs");
        check(makeFileSystem(image, 60 * GiB + 17 * 512, 1 * GiB, FST_Linux, 0, u"three", 0), "mkfs");
        check(image.flush(), "flush");
    }
    runAll("sparse 64 GiB image", sparse, 64 * GiB);

    // The whole sparse image into another one: ours reads the data, dd reads every byte.
    {
        shell("rm -f '" + sparseCopy + "' && truncate -s 64G '" + sparseCopy + "'");
        DiskImage from, to;
        check(from.open(sparse, false), "open");
        check(to.open(sparseCopy, true), "open");
        uint64_t data = 0;
        for (const Extent &e : from.dataExtents(0, 64 * GiB))
            data += e.length;
        std::printf("\nsparse 64 GiB image holding %.0f MiB of data, copied whole to another image\n", double(data) / MiB);
        measure("copy 64 GiB sparse image", 64 * GiB, sparse,
                [&] { check(copyBlocks(from, 0, to, 0, 64 * GiB, Progress()), "copy"); },
                [&] { shell(dd(sparse, sparseCopy, 0, 0, 64 * GiB, ",sparse")); });
    }
    shell("rm -f '" + filled + "' '" + sparse + "' '" + sparseCopy + "'");
    return 0;
}
