// FAT32 to NTFS on a disk image: the files' bytes a second the commit moves, beside dd reading
// and writing as many bytes on the same image in the same run, and the engine's peak memory,
// for a small and a four times larger volume with as many files (the memory must not grow
// with the volume).
//
// Usage: velnar_convertbench [workdir]   (default $TMPDIR or /tmp; needs about 18 GiB; the
// images are deleted at the end)
#include "BenchCommands.h"
#include "Engine.h"
#include "EngineInterface.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace velnar;

namespace {

constexpr uint64_t MiB = uint64_t(1) << 20;
constexpr uint64_t GiB = 1024 * MiB;

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Files of made-up bytes in a folder: one of half the data, the rest in count files spread over
// forty folders.
void makeFiles(const std::string &folder, uint64_t dataBytes, int count)
{
    must("rm -rf '" + folder + "' && mkdir -p '" + folder + "'");
    std::vector<uint64_t> piece(MiB / 8);
    uint64_t x = 88172645463325252ull;
    auto write = [&](const std::string &path, uint64_t bytes) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (uint64_t done = 0; fd >= 0 && done < bytes;) {
            for (uint64_t &w : piece) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                w = x;
            }
            const uint64_t n = std::min<uint64_t>(MiB, bytes - done);
            if (::write(fd, piece.data(), n) != ssize_t(n))
                std::exit(1);
            done += n;
        }
        ::close(fd);
    };
    write(folder + "/big file.bin", dataBytes / 2);
    const uint64_t each = dataBytes / 2 / uint64_t(count);
    for (int f = 0; f < 40; ++f)
        must("mkdir -p '" + folder + "/folder " + std::to_string(f) + "'");
    for (int i = 0; i < count; ++i)
        write(folder + "/folder " + std::to_string(i % 40) + "/file number " + std::to_string(i) + ".dat", each);
}

struct Run {
    double queue = 0, commit = 0;
    long peakKiB = 0;
    int rc = 0;
};

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKiB(const char *field)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    char line[256];
    long kib = 0;
    while (f && std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, std::strlen(field)) == 0 && line[std::strlen(field)] == ':')
            kib = std::atol(line + std::strlen(field) + 1);
    if (f)
        std::fclose(f);
    return kib;
}

// The conversion in a process of its own; its peak memory less what the process held before the
// engine started is the engine's.
Run convert(const std::string &image)
{
    int fds[2];
    if (::pipe(fds) != 0)
        std::exit(1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        Run r;
        const long before = statusKiB("VmRSS");
        Engine engine({image});
        const auto t0 = std::chrono::steady_clock::now();
        ConvertPartitionParam param{FST_NTFS, PC_Primary, {}};
        r.rc = engine.OpAddConvert(0, 1, &param);
        r.queue = seconds(t0);
        const auto t1 = std::chrono::steady_clock::now();
        if (r.rc == VE_OK)
            r.rc = engine.OpCommit();
        r.commit = seconds(t1);
        r.peakKiB = statusKiB("VmHWM") - before;
        if (::write(fds[1], &r, sizeof r) != ssize_t(sizeof r))
            ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    Run r;
    if (::read(fds[0], &r, sizeof r) != ssize_t(sizeof r))
        r.rc = -1;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return r;
}

void bench(const std::string &dir, uint64_t dataBytes, int count)
{
    const std::string image = dir + "/velnar-convertbench.img", files = dir + "/velnar-convertbench-files";
    // The partition holds the files with room to spare; after it, as many bytes of free image
    // for dd to write to.
    const uint64_t partition = dataBytes * 3 / 2 + 256 * MiB, start = MiB;
    const uint64_t tail = start + partition;
    must("rm -f '" + image + "' && truncate -s " + std::to_string(tail + dataBytes + MiB) + " '" + image
          + "' && printf 'label: dos\\nstart=2048, size=" + std::to_string(partition / 512) + ", type=c\\n' | sfdisk -q '"
          + image + "' && mkfs.fat -F 32 -n BENCH --offset=2048 -h 2048 '" + image + "' " + std::to_string(partition / 1024)
          + " >/dev/null");
    makeFiles(files, dataBytes, count);
    must("mcopy -s -m -i '" + image + "@@" + std::to_string(start) + "' '" + files + "'/* ::/ && rm -rf '" + files + "'");

    must("cp --sparse=always '" + image + "' '" + image + ".fat'");

    // Two rounds of each, alternating, the best of each counting (a shared machine's noise): dd
    // reads the files' worth of bytes from the partition and writes them after it; ours starts
    // from the same FAT each time.
    double dd = 1e30;
    Run best;
    best.commit = 1e30;
    for (int round = 0; round < 2; ++round) {
        dropCache(image);
        const auto t = std::chrono::steady_clock::now();
        must("dd if='" + image + "' of='" + image + "' bs=4M iflag=skip_bytes,count_bytes oflag=seek_bytes skip="
              + std::to_string(start) + " seek=" + std::to_string(tail) + " count=" + std::to_string(dataBytes)
              + " conv=notrunc,fsync status=none");
        dd = std::min(dd, seconds(t));
        must("fallocate --punch-hole -o " + std::to_string(tail) + " -l " + std::to_string(dataBytes) + " '" + image + "'");
        dropCache(image);
        const Run r = convert(image);
        if (r.rc != VE_OK) {
            std::fprintf(stderr, "conversion failed: %d\n", r.rc);
            std::exit(1);
        }
        if (r.commit < best.commit)
            best = r;
        best.peakKiB = std::max(best.peakKiB, r.peakKiB);
        must("cp --sparse=always '" + image + ".fat' '" + image + "'");
    }
    const Run &r = best;
    const double mib = double(dataBytes) / MiB;
    std::printf("%6.0f MiB of files in %5d files  queue %5.2f s  commit %6.2f s %6.0f MiB/s   dd %6.2f s %6.0f MiB/s"
                "   ours/dd %4.2f   engine's peak memory %5.1f MiB\n",
                mib, count + 1, r.queue, r.commit, mib / r.commit, dd, mib / dd, dd / r.commit, double(r.peakKiB) / 1024);
    std::fflush(stdout);
    must("rm -f '" + image + "'*");
}

} // namespace

int main(int argc, char **argv)
{
    const char *tmp = std::getenv("TMPDIR");
    const std::string dir = argc > 1 ? argv[1] : tmp && *tmp ? tmp : "/tmp";
    std::printf("FAT32 to NTFS through the engine; each figure is one run after dropping the image's cached pages\n");
    bench(dir, 1 * GiB, 2000);
    bench(dir, 4 * GiB, 2000);
    return 0;
}
