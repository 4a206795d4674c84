// What reading file systems in place costs: the engine's start-up to a listing of many disks of
// mixed FAT, ext4 and NTFS partitions, the extra of one NTFS holding 2 GiB, a label change and
// its commit on it, and opening a large volume in the explore window's reader. Each figure is
// printed beside the bytes the process wrote meanwhile (a start or a re-read must write none).
//
// Usage: velnar_fsbench [workdir]   (default $TMPDIR or /tmp; needs about 3 GiB and root for
// the NTFS fixture, which is filled through a loop device; the images are deleted at the end)
#include "DiskImage.h"
#include "Engine.h"
#include "EngineInterface.h"
#include "MixedDisks.h"
#include "Volume.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace velnar;
using bench::shell;
using bench::Template;

namespace {

constexpr uint64_t MiB = 1 << 20;

std::string g_work;

uint64_t bytesWritten()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return 0;
}

void dropCache(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK); // a FIFO among them must not wait
    if (fd >= 0) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

double timed(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A 4 GiB NTFS holding 2 GiB, behind an MBR, filled through a loop device over its range.
std::string makeFullNtfsDisk()
{
    const std::string path = g_work + "/ntfs2g.img";
    const std::string fill = g_work + "/fill.bin";
    shell("rm -f '" + path + "' && truncate -s 4100M '" + path + "' && echo 'start=2048, size=8388608, type=7' | sfdisk -q '"
          + path + "' >/dev/null");
    shell("head -c 2G /dev/urandom > '" + fill + "'");
    const int rc = shell("dev=$(losetup -f --show -o 1048576 --sizelimit 4294967296 '" + path + "') && "
                         "mkntfs -F -Q -q -p 2048 -H 255 -S 63 -L DATA \"$dev\" >/dev/null 2>&1 && "
                         "ntfscp -f \"$dev\" '" + fill + "' /fill.bin >/dev/null; s=$?; losetup -d \"$dev\"; exit $s");
    ::unlink(fill.c_str());
    return rc == 0 ? path : std::string();
}

// The hostile volumes: an NTFS claiming 2^50 sectors, a FAT32 whose tables would be a
// gigabyte, an ext whose block count runs past its partition; and a FIFO named as an image.
std::vector<std::string> makeHostile(const std::vector<Template> &kinds)
{
    std::vector<std::string> paths;
    auto disk = [&](const std::string &name, uint8_t type) {
        const std::string path = g_work + "/" + name + ".img";
        shell("rm -f '" + path + "' && truncate -s 64M '" + path + "'");
        bench::putEntry(path, 0, 0, type, 2048, 32768);
        paths.push_back(path);
        return path;
    };
    auto patch = [](const std::string &path, uint64_t at, uint64_t value, int bytes) {
        DiskImage image;
        image.open(path, true);
        uint8_t le[8];
        for (int i = 0; i < 8; ++i)
            le[i] = uint8_t(value >> (8 * i));
        image.write(at, le, uint64_t(bytes));
    };
    auto lay = [](const std::string &path, const Template &t) {
        DiskImage image;
        image.open(path, true);
        for (const auto &run : t.runs)
            image.write(2048 * 512 + run.first, run.second.data(), run.second.size());
    };
    const std::string ntfs = disk("hostile-ntfs", 0x07);
    lay(ntfs, kinds[2]);
    patch(ntfs, 2048 * 512 + 0x28, 1ull << 50, 8);
    const std::string ext = disk("hostile-ext", 0x83);
    lay(ext, kinds[1]);
    patch(ext, 2048 * 512 + 1024 + 4, 0xFFFFFFF0u, 4);
    const std::string fat = disk("hostile-fat32", 0x0C);
    lay(fat, kinds[0]);
    patch(fat, 2048 * 512 + 0x0D, 16, 1);          // sectors per cluster
    patch(fat, 2048 * 512 + 0x11, 0, 2);           // no fixed root folder: FAT32
    patch(fat, 2048 * 512 + 0x13, 0, 2);
    patch(fat, 2048 * 512 + 0x16, 0, 2);
    patch(fat, 2048 * 512 + 0x20, 0xFFFFFFFF, 4);  // 2 TiB
    patch(fat, 2048 * 512 + 0x24, 0x200000, 4);    // tables of 1 GiB
    patch(fat, 2048 * 512 + 0x2C, 2, 4);
    const std::string fifo = g_work + "/fifo.img";
    shell("rm -f '" + fifo + "' && mkfifo '" + fifo + "'");
    paths.push_back(fifo);
    return paths;
}

// Lists every disk; returns how many partitions showed a file system with free space.
int listAll(Engine &engine)
{
    int disks = 0, described = 0;
    engine.OpGetDiskCount(&disks);
    for (int d = 0; d < disks; ++d) {
        int count = 0;
        engine.OpGetPartitionCount(d, &count);
        std::vector<PartitionInfo> records(size_t(std::max(count, 0)));
        engine.OpGetPartitions(d, records.data(), count);
        for (const PartitionInfo &r : records)
            described += r.PartitionType != PSI_Unallocated && r.PartitionType != PSI_Unformatted && r.FreeSectors > 0;
    }
    return described;
}

long rssKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void startRow(const char *name, const std::vector<std::string> &paths)
{
    for (const std::string &p : paths)
        dropCache(p);
    uint64_t written = bytesWritten();
    int described = 0;
    const double cold = timed([&] {
        Engine engine(paths);
        described = listAll(engine);
    });
    written = bytesWritten() - written;
    const double warm = timed([&] {
        Engine engine(paths);
        listAll(engine);
    });
    std::printf("%-52s cold %7.3f s   warm %7.3f s   %d volumes read   written %llu bytes\n", name, cold, warm,
                described, static_cast<unsigned long long>(written));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const char *tmp = std::getenv("TMPDIR");
    g_work = std::string(argc > 1 ? argv[1] : tmp && *tmp ? tmp : "/tmp") + "/velnar-fsbench";
    shell("rm -rf '" + g_work + "' && mkdir -p '" + g_work + "'");
    setenv("PATH", (std::string(std::getenv("PATH") ? std::getenv("PATH") : "") + ":/usr/sbin:/sbin").c_str(), 1);

    std::fprintf(stderr, "making the fixtures...\n");
    const std::vector<Template> kinds = bench::mixedTemplates(g_work);
    std::vector<std::string> mixed;
    for (int i = 0; i < 16; ++i)
        mixed.push_back(bench::makeMixedDisk(g_work, i, kinds));
    const std::string full = makeFullNtfsDisk();

    startRow("start-up, 16 disks x 128 mixed partitions", mixed);
    std::vector<std::string> withHostile = mixed;
    for (const std::string &p : makeHostile(kinds))
        withHostile.push_back(p);
    startRow("start-up, the same with 3 hostile volumes and a FIFO", withHostile);
    if (!full.empty()) {
        startRow("start-up, one 4 GiB NTFS holding 2 GiB", {full});
        std::vector<std::string> all = mixed;
        all.push_back(full);
        startRow("start-up, both", all);

        dropCache(full);
        uint64_t written = bytesWritten();
        int rc = VE_OK;
        const double label = timed([&] {
            Engine engine({full});
            rc = engine.OpAddSetLabel(0, 1, u"Renamed");
            if (rc == VE_OK)
                rc = engine.OpCommit();
        });
        written = bytesWritten() - written;
        std::printf("%-52s %7.3f s   rc %d   written %llu bytes\n", "label change and commit, 4 GiB NTFS holding 2 GiB",
                    label, rc, static_cast<unsigned long long>(written));
    }

    // A 20 GB ext4 holding 50,000 files in 50 folders, opened and its top folder listed as the
    // explore window does, then one folder of 1,000 opened.
    std::fprintf(stderr, "making the explore fixture...\n");
    const std::string tree = g_work + "/tree", big = g_work + "/big.fs";
    shell("mkdir -p '" + tree + "' && cd '" + tree + "' && for d in $(seq 1 50); do mkdir f$d; "
          "(cd f$d && seq 1 1000 | xargs touch); done");
    shell("truncate -s 20G '" + big + "' && mkfs.ext4 -q -F -d '" + tree + "' '" + big + "'");
    shell("rm -rf '" + tree + "'");
    dropCache(big);
    const long rssBefore = rssKiB();
    DiskImage image;
    image.open(big, false);
    size_t top = 0, folder = 0;
    long rssAfter = 0;
    const double open = timed([&] {
        auto volume = volumes::Volume::open(image.fd(), 0, image.size());
        std::vector<volumes::Entry> entries;
        if (volume && volume->list("/", entries))
            top = entries.size();
        if (volume && volume->list("/f7", entries))
            folder = entries.size();
        rssAfter = rssKiB();
    });
    std::printf("%-52s %7.3f s   %zu + %zu entries   memory +%ld KiB\n",
                "explore 20 GB ext4 of 50,000 files: open, top, one folder", open, top, folder, rssAfter - rssBefore);
    image.close();

    shell("rm -rf '" + g_work + "'");
    return 0;
}
