/*
 * Builds two sparse image files that serve as disks. ensure looks for both paths and hands a
 * temporary name to the maker of a missing one, which sizes the file, writes the partition table,
 * makes any file systems and saves the sidecar last. Sidecar and image are then renamed into
 * place. Layout positions are in sectors and become bytes only at the calls that need them.
 */
#include "DemoDisks.h"

#include "DiskImage.h"
#include "EngineInterface.h"
#include "Layout.h"
#include "Sidecar.h"
#include "jobs/Jobs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace velnar {

namespace {

constexpr uint64_t kCyl = Layout::kCylinder;

// Makes each folder on the way: for "/a/b" the empty prefix is skipped, then "/a" and "/a/b" are
// made. EEXIST passes, so the call can be repeated.
bool makeFolder(const std::string &path)
{
    std::string built;
    size_t from = 0;
    while (from <= path.size()) {
        const auto slash = path.find('/', from);
        built = path.substr(0, slash);
        if (!built.empty() && mkdir(built.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    return true;
}

// ftruncate sets the length without writing data. O_TRUNC first empties a file already at path, so
// the new one reads as zeros throughout.
bool sparseFile(const std::string &path, uint64_t bytes)
{
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ftruncate(fd, off_t(bytes)) == 0;
    ::close(fd);
    return ok;
}

// Returns the program's exit code. 127 also means it could not be started, -1 that the fork or
// wait failed or a signal ended it.
int runQuiet(const std::vector<std::string> &argv)
{
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        setenv("PATH", "/usr/sbin:/sbin:/usr/bin:/bin", 1);
        execvp(args[0], args.data());
        // _exit, not exit: the child must not run the parent's exit handlers or flush its copied
        // stdio buffers.
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Partition entry(int number, uint32_t cls, uint8_t type, uint64_t start, uint64_t length)
{
    Partition p;
    p.number = number;
    p.cls = cls;
    p.mbrType = type;
    p.start = start;
    p.length = length;
    // A logical's EBR lies one track before its data: games starts at extStart + kTrack, so its
    // EBR is at extStart itself.
    if (cls == PC_Logical)
        p.ebrSector = start - Layout::kTrack;
    return p;
}

} // namespace

bool DemoDisks::makeMainDisk(const std::string &path)
{
    const uint64_t bytes = 64ull << 30;
    if (!sparseFile(path, bytes))
        return false;
    Layout layout;
    layout.sizeBytes = bytes;
    Partition system = entry(1, PC_Primary, PSI_FAT32, Layout::kTrack, 1044 * kCyl - Layout::kTrack);
    system.active = true;
    const Partition data = entry(2, PC_Primary, PSI_NTFS, 1044 * kCyl, 2611 * kCyl);
    // The extended partition begins where data ends, at 1044 + 2611 = 3655 cylinders. The logicals
    // take its first 130 + 260 = 390 cylinders, each counting one track for its EBR, and leave 610
    // free.
    layout.extendedSlot = 2;
    layout.extStart = 3655 * kCyl;
    layout.extLength = 1000 * kCyl;
    const Partition games = entry(5, PC_Logical, PSI_FAT16, layout.extStart + Layout::kTrack, 130 * kCyl - Layout::kTrack);
    const Partition linux = entry(6, PC_Logical, PSI_Linux, layout.extStart + 130 * kCyl + Layout::kTrack,
                                  260 * kCyl - Layout::kTrack);
    layout.partitions = {system, data, games, linux};

    DiskImage image;
    if (image.open(path, true) != VE_OK || layout.writeTable(image) != VE_OK)
        return false;
    auto make = [&](const Partition &p, uint32_t fs, const char16_t *label) {
        return jobs::makeFileSystem(image, p.start * 512, p.length * 512, fs, 0, label, p.start) == VE_OK;
    };
    if (!make(system, FST_FAT32, u"SYSTEM") || !make(data, FST_NTFS, u"DATA") || !make(games, FST_FAT16, u"GAMES"))
        return false;
    // mkfs.ext2 opens the path by itself, so this handle is closed first. The size it is given is
    // in KiB, two sectors each, which keeps it inside the partition.
    image.close();
    // ext2 straight into the image at the partition's offset; the tools need no temporary copy.
    const std::vector<std::string> mke2fs = {
        "mkfs.ext2", "-F", "-q", "-L", "linux", "-E",
        "offset=" + std::to_string(linux.start * 512) + ",nodiscard", path,
        std::to_string(linux.length / 2) + "k"};
    if (runQuiet(mke2fs) != 0)
        return false;

    Sidecar sidecar;
    sidecar.letters[system.start] = 'C';
    sidecar.letters[data.start] = 'D';
    sidecar.letters[games.start] = 'E';
    // The running system lives here: changing it needs the boot-time mode.
    sidecar.inUse.insert(system.start);
    return sidecar.save(Sidecar::pathFor(path));
}

bool DemoDisks::makeEmptyDisk(const std::string &path, unsigned long long bytes)
{
    if (!sparseFile(path, bytes))
        return false;
    DiskImage image;
    if (image.open(path, true) != VE_OK)
        return false;
    Layout empty;
    empty.sizeBytes = bytes;
    if (empty.writeTable(image) != VE_OK)
        return false;
    return Sidecar().save(Sidecar::pathFor(path));
}

std::vector<std::string> DemoDisks::ensure(const std::string &folder)
{
    const std::string disk0 = folder + "/disk0.img", disk1 = folder + "/disk1.img";
    struct stat st {};
    const bool have0 = stat(disk0.c_str(), &st) == 0, have1 = stat(disk1.c_str(), &st) == 0;
    if (!have0 || !have1) {
        if (!makeFolder(folder))
            return {};
        auto build = [](const std::string &final, bool (*make)(const std::string &)) {
            const std::string tmp = final + ".making." + std::to_string(getpid());
            // The sidecar goes first because ensure tests only for the image: a kill between the
            // two renames leaves the image missing, and the next call builds both again.
            const bool ok = make(tmp) && std::rename(Sidecar::pathFor(tmp).c_str(), Sidecar::pathFor(final).c_str()) == 0
                            && std::rename(tmp.c_str(), final.c_str()) == 0;
            if (!ok) {
                std::remove(tmp.c_str());
                std::remove(Sidecar::pathFor(tmp).c_str());
            }
            return ok;
        };
        if (!have0 && !build(disk0, &DemoDisks::makeMainDisk))
            return {};
        // This lambda captures nothing, so it converts to the plain function pointer build takes.
        // A failure here leaves disk0 in place for the next call.
        if (!have1 && !build(disk1, [](const std::string &p) { return makeEmptyDisk(p, 32ull << 30); }))
            return {};
    }
    return {disk0, disk1};
}

} // namespace velnar
