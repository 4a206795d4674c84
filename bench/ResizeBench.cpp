// What a resize costs: the engine's grow and shrink of a 4 GiB ext4 and a 4 GiB NTFS volume
// holding files (its commit: checks before and after, the resizer in place under the range
// library with its undo log, the table), beside resize2fs and ntfsresize run in place on the
// same bytes (resize2fs at the partition's offset, ntfsresize on a loop device over its range),
// in one run. Each run starts from the same image, with its pages dropped from the cache.
//
// Usage: velnar_resizebench [workdir [row]]   (default $TMPDIR or /tmp; with row, only the rows
// whose name holds that text; needs about 8 GiB there and
// root, for the mounts that fill the volumes and the loop device ntfsresize runs on; the images
// are deleted at the end)
#include "BenchCommands.h"
#include "DiskImage.h"
#include "Engine.h"
#include "EngineInterface.h"
#include "jobs/Jobs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace velnar;

namespace {

constexpr uint64_t MiB = 1 << 20;
constexpr uint64_t GiB = 1024 * MiB;
constexpr uint64_t kStart = MiB; // the partition's first byte

std::string g_work;
std::string g_only;

int shell(const std::string &command)
{
    const int status = std::system(("PATH=/usr/sbin:/sbin:$PATH; " + command).c_str());
    if (status != 0)
        std::fprintf(stderr, "failed (%d): %s\n", status, command.c_str());
    return status;
}

double timed(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A 12 GiB sparse image with one 4 GiB partition of fsType at 1 MiB, filled through a mount:
// eight folders of 16 MiB files and small ones, every other file deleted again, so that the
// data lies spread over the volume as a used one's does. Kept aside as <name>.orig.
std::string makeDisk(const std::string &name, const char *type, const std::string &mkfs, const std::string &mount)
{
    const std::string path = g_work + "/" + name + ".img";
    const std::string dir = g_work + "/mnt";
    shell("rm -f '" + path + "' && truncate -s 12G '" + path + "' && echo 'start=2048, size=8388608, type=" + type
          + "' | sfdisk -q '" + path + "' && mkdir -p '" + dir + "'");
    const std::string fill = "for d in 1 2 3 4 5 6 7 8; do mkdir -p \"$m/d$d\" && for f in $(seq 1 12); do "
                             "head -c 16777216 /dev/urandom > \"$m/d$d/big$f\"; head -c 7000 /dev/urandom > \"$m/d$d/small$f\"; "
                             "done; done && for d in 1 2 3 4 5 6 7 8; do rm -f \"$m\"/d$d/big[13579] \"$m\"/d$d/big11; done && sync";
    shell("dev=$(losetup -f --show -o 1048576 --sizelimit 4294967296 '" + path + "') && " + mkfs + " \"$dev\" >/dev/null 2>&1 && "
          + mount + " \"$dev\" '" + dir + "' && m='" + dir + "' && " + fill + "; umount '" + dir + "'; losetup -d \"$dev\"");
    shell("cp --sparse=always '" + path + "' '" + path + ".orig'");
    return path;
}

void restore(const std::string &path)
{
    shell("rm -f '" + path + ".velnar'* && cp --sparse=always '" + path + ".orig' '" + path + "'");
    dropCache(path);
}

// The engine's commit of a resize of the only partition to newBytes.
double engineResize(const std::string &path, uint64_t newBytes)
{
    Engine engine({path});
    int count = 0;
    engine.OpGetPartitionCount(0, &count);
    std::vector<PartitionInfo> records(size_t(std::max(count, 0)));
    engine.OpGetPartitions(0, records.data(), count);
    int part = -1;
    for (const PartitionInfo &r : records)
        if (r.PartitionType != PSI_Unallocated)
            part = int(r.part_num);
    if (engine.OpAddResize(0, part, kStart / 512, (kStart + newBytes) / 512) != VE_OK) {
        std::fprintf(stderr, "resize to %llu refused\n", static_cast<unsigned long long>(newBytes));
        return 0;
    }
    int rc = VE_OK;
    const double seconds = timed([&] { rc = engine.OpCommit(); });
    if (rc != VE_OK)
        std::fprintf(stderr, "commit failed: %d\n", rc);
    return seconds;
}

// What the undo log of the same resize holds at its end, beside the image.
uint64_t undoBytes(const std::string &path, uint64_t oldBytes, uint64_t newBytes)
{
    restore(path);
    DiskImage image;
    image.open(path, true);
    const jobs::ResizeJournal journal = [](uint64_t, uint64_t, uint64_t) { return VE_OK; };
    std::string log;
    jobs::resizeFileSystem(image, kStart, oldBytes, newBytes, jobs::Progress(), journal, &log);
    struct stat st {};
    const uint64_t bytes = ::stat(log.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
    ::unlink(log.c_str());
    return bytes;
}

// Ours and the tool's alternate, three times each, each from the pristine image; the best of
// each counts.
void measure(const char *name, const std::string &path, uint64_t newBytes, const std::string &tool)
{
    if (!g_only.empty() && std::string(name).find(g_only) == std::string::npos)
        return;
    double ours = 1e30, theirs = 1e30;
    for (int round = 0; round < 3; ++round) {
        restore(path);
        theirs = std::min(theirs, timed([&] { shell(tool); }));
        restore(path);
        ours = std::min(ours, engineResize(path, newBytes));
    }
    const uint64_t undo = undoBytes(path, 4 * GiB, newBytes);
    std::printf("%-28s engine %6.2f s   tool in place %6.2f s   engine/tool %5.1f   undo log %6.1f MiB\n", name, ours, theirs,
                ours / theirs, double(undo) / MiB);
    std::fflush(stdout);
}

std::string ntfsTool(const std::string &path, uint64_t rangeBytes, uint64_t newBytes)
{
    return "dev=$(losetup -f --show -o 1048576 --sizelimit " + std::to_string(rangeBytes) + " '" + path
        + "') && echo y | ntfsresize -f -f -P -s " + std::to_string(newBytes) + " \"$dev\" >/dev/null; s=$?; losetup -d \"$dev\"; exit $s";
}

std::string extTool(const std::string &path, uint64_t newBytes)
{
    return "resize2fs -f '" + path + "?offset=1048576' " + std::to_string(newBytes / 512) + "s >/dev/null 2>&1";
}

} // namespace

int main(int argc, char **argv)
{
    const char *tmp = std::getenv("TMPDIR");
    g_work = argc > 1 ? argv[1] : tmp && *tmp ? tmp : "/tmp";
    g_only = argc > 2 ? argv[2] : "";
    std::printf("4 GiB volumes holding about 700 MiB in spread files; each figure the best of three cold runs\n");

    const bool all = g_only.empty();
    const std::string ext = all || g_only.find("ext4") != std::string::npos
        ? makeDisk("velnar-resize-ext4", "83", "mkfs.ext4 -q -F", "mount") : g_work + "/none";
    measure("ext4 grow 4 -> 6 GiB", ext, 6 * GiB, extTool(ext, 6 * GiB));
    measure("ext4 shrink 4 -> 2 GiB", ext, 2 * GiB, extTool(ext, 2 * GiB));

    const std::string ntfs = all || g_only.find("ntfs") != std::string::npos
        ? makeDisk("velnar-resize-ntfs", "7", "mkntfs -F -Q -q -p 2048 -H 255 -S 63", "ntfs-3g") : g_work + "/none";
    measure("ntfs grow 4 -> 6 GiB", ntfs, 6 * GiB, ntfsTool(ntfs, 6 * GiB, 6 * GiB));
    measure("ntfs shrink 4 -> 2 GiB", ntfs, 2 * GiB, ntfsTool(ntfs, 4 * GiB, 2 * GiB));

    shell("rm -rf '" + ext + "' '" + ext + ".orig' '" + ntfs + "' '" + ntfs + ".orig' '" + g_work + "/mnt' '" + ext
          + ".velnar'* '" + ntfs + ".velnar'*");
    return 0;
}
