// Stand-ins for the shared jobs until their own implementation is linked in: every definition
// here is weak, so the jobs' real (strong) definitions replace them at link time.
#include "DiskImage.h"
#include "EngineInterface.h"
#include "jobs/Jobs.h"

#include <blkid/blkid.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define VELNAR_WEAK __attribute__((weak))

namespace velnar {
namespace jobs {

namespace {

// Each UTF-16 unit becomes one, two or three bytes by its value: U+00E9 gives 0xC0 | 3 and 0x80 |
// 0x29, so C3 A9. makeFileSystem passes the result to the mkfs tools as the volume name.
std::string toUtf8(const std::u16string &s)
{
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Reads up to the terminating zero. A byte that starts none of the forms handled here is skipped
// by itself, so a four-byte sequence adds nothing to the result.
std::u16string fromUtf8(const char *s)
{
    std::u16string out;
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    while (*p) {
        if (*p < 0x80) {
            out += char16_t(*p++);
        } else if ((*p & 0xE0) == 0xC0 && p[1]) {
            out += char16_t(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if ((*p & 0xF0) == 0xE0 && p[1] && p[2]) {
            out += char16_t(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            ++p;
        }
    }
    return out;
}

// Runs a tool found by name and waits for it. The result is its exit status, or -1 when it could
// not be forked or waited for, or was ended by a signal; callers need only compare with 0. argv
// must hold at least the program name.
int run(const std::vector<std::string> &argv)
{
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // The tool gets no input and its output is dropped, so its exit status is all that is
        // learned from it.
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
        // A fixed search path, so that the mkfs tools in the sbin folders are found whatever PATH
        // this process was started with.
        std::string path = "/usr/sbin:/sbin:/usr/bin:/bin";
        setenv("PATH", path.c_str(), 1);
        execvp(args[0], args.data());
        // Reached only when execvp failed. _exit leaves without running the parent's exit handlers
        // or flushing its copied stdio buffers a second time; 127 is the shell's status for a
        // command not found.
        _exit(127);
    }
    int status = 0;
    // A signal arriving during the wait is no failure of the tool, so the wait is taken up again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// Free sectors of a FAT file system, counted from its first FAT.
uint64_t fatFree(DiskImage &image, uint64_t offset, uint32_t &spc)
{
    uint8_t bs[512];
    if (image.read(offset, bs, sizeof bs) != VE_OK)
        return 0;
    const uint32_t bps = le16(bs + 11);
    // Handed back through the reference before the checks below, so the caller has the cluster
    // size even when the free count comes out as 0.
    spc = bs[13];
    const uint32_t reserved = le16(bs + 14), fats = bs[16], rootEntries = le16(bs + 17);
    // The 16-bit total is zero when the volume is too large for it or is FAT32; the 32-bit field
    // then holds the count. The FAT size below works the same way.
    uint64_t total = le16(bs + 19) ? le16(bs + 19) : le32(bs + 32);
    uint32_t fatSize = le16(bs + 22) ? le16(bs + 22) : le32(bs + 36);
    if (bps != 512 || spc == 0 || fats == 0 || fatSize == 0)
        return 0;
    // Rounded up to whole sectors: 512 root entries of 32 bytes take 32 sectors. FAT32 has 0
    // entries here, its root directory being an ordinary cluster chain.
    const uint64_t rootSectors = (uint64_t(rootEntries) * 32 + 511) / 512;
    const uint64_t dataStart = reserved + uint64_t(fats) * fatSize + rootSectors;
    if (total <= dataStart)
        return 0;
    const uint64_t clusters = (total - dataStart) / spc;
    const bool fat32 = le16(bs + 22) == 0;
    std::vector<uint8_t> fat(size_t(fatSize) * 512);
    if (image.read(offset + uint64_t(reserved) * 512, fat.data(), fat.size()) != VE_OK)
        return 0;
    uint64_t freeClusters = 0;
    // Cluster numbers begin at 2, so a volume of 100 clusters uses entries 2 to 101. Each width
    // checks its entry against the table's end first, and a FAT too short for the cluster count
    // ends the loop with what was counted so far.
    for (uint64_t c = 2; c < clusters + 2; ++c) {
        if (fat32) {
            if (c * 4 + 4 > fat.size())
                break;
            // The top four bits of a FAT32 entry are reserved and may be set on a free cluster, so
            // they are masked off.
            freeClusters += (le32(&fat[c * 4]) & 0x0FFFFFFF) == 0;
        } else if (clusters < 4085) {
            // FAT12 packs two entries into three bytes. Cluster 2 starts at byte 3 and takes the
            // low 12 bits of the word there; cluster 3 starts at byte 4 and takes the high 12
            // bits.
            const uint64_t at = c + c / 2;
            if (at + 2 > fat.size())
                break;
            uint16_t v = le16(&fat[at]);
            v = (c & 1) ? v >> 4 : v & 0xFFF;
            freeClusters += v == 0;
        } else {
            if (c * 2 + 2 > fat.size())
                break;
            freeClusters += le16(&fat[c * 2]) == 0;
        }
    }
    return freeClusters * spc;
}

// Takes the free count from the superblock, 1024 bytes into the volume, without checking its
// magic: probeFileSystem calls this only once blkid has named an ext type. With a stored shift of
// 2 the blocks are 4096 bytes, so 1000 free blocks give 8000 sectors.
uint64_t extFree(DiskImage &image, uint64_t offset)
{
    uint8_t sb[1024];
    if (image.read(offset + 1024, sb, sizeof sb) != VE_OK)
        return 0;
    const uint64_t blockSize = 1024ull << le32(sb + 24);
    uint64_t freeBlocks = le32(sb + 12);
    if (le32(sb + 0x60) & 0x80) // 64-bit feature
        freeBlocks |= uint64_t(le32(sb + 0x158)) << 32;
    return freeBlocks * blockSize / 512;
}

} // namespace

VELNAR_WEAK int probeFileSystem(DiskImage &image, uint64_t offset, uint64_t length, FileSystemInfo &info)
{
    info = FileSystemInfo{};
    // Checking offset first keeps the subtraction from wrapping, and no sum is formed that could
    // overflow. A range outside the image or too short is no error: the caller gets VE_OK and an
    // empty info.
    if (!image.isOpen() || offset > image.size() || length > image.size() - offset || length < 1024)
        return VE_OK;
    blkid_probe pr = blkid_new_probe();
    if (!pr)
        return VE_ENOMEM;
    if (blkid_probe_set_device(pr, image.fd(), blkid_loff_t(offset), blkid_loff_t(length)) != 0) {
        blkid_free_probe(pr);
        return VE_READ_DISK;
    }
    blkid_probe_enable_superblocks(pr, 1);
    blkid_probe_set_superblocks_flags(pr, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_VERSION);
    const char *type = nullptr;
    if (blkid_do_safeprobe(pr) == 0 && blkid_probe_lookup_value(pr, "TYPE", &type, nullptr) == 0 && type) {
        // Copied at once, since the strings blkid hands out belong to the probe and go away with
        // it.
        info.type = type;
        const char *label = nullptr;
        if (blkid_probe_lookup_value(pr, "LABEL", &label, nullptr) == 0 && label)
            info.label = fromUtf8(label);
        const char *version = nullptr;
        blkid_probe_lookup_value(pr, "VERSION", &version, nullptr);
        if (info.type == "vfat") {
            // Without a version, or with any other than FAT32, the volume counts as FAT16; that
            // includes FAT12.
            info.systemId = (version && std::strcmp(version, "FAT32") == 0) ? PSI_FAT32 : PSI_FAT16;
            info.freeSectors = fatFree(image, offset, info.sectorsPerCluster);
        } else if (info.type == "ntfs") {
            info.systemId = PSI_NTFS;
            uint8_t bs[512];
            if (image.read(offset, bs, sizeof bs) == VE_OK)
                info.sectorsPerCluster = bs[13];
        } else if (info.type.compare(0, 3, "ext") == 0) {
            info.systemId = PSI_Linux;
            info.freeSectors = extFree(image, offset);
        } else {
            // A type not handled above is reported as no type and no label, though the size is
            // still filled in below.
            info.type.clear();
            info.label.clear();
        }
        info.sizeSectors = length / 512;
    }
    blkid_free_probe(pr);
    return VE_OK;
}

VELNAR_WEAK int copyBlocks(DiskImage &src, uint64_t srcOffset, DiskImage &dst, uint64_t dstOffset, uint64_t length,
                           const Progress &progress)
{
    const uint64_t chunk = 1 << 20;
    std::vector<char> buf(chunk);
    // Within one image, a copy to a higher offset runs from the end, as memmove does, or it would
    // overwrite source bytes not yet read. Moving 3 MiB up by 1 MiB copies the chunks at 2, 1 and
    // 0 MiB in that order. Sameness is judged by the object's address.
    const bool backwards = &src == &dst && dstOffset > srcOffset;
    uint64_t done = 0;
    while (done < length) {
        const uint64_t n = std::min(chunk, length - done);
        const uint64_t at = backwards ? length - done - n : done;
        int rc = src.read(srcOffset + at, buf.data(), n);
        if (rc == VE_OK)
            rc = dst.write(dstOffset + at, buf.data(), n);
        if (rc != VE_OK)
            return rc;
        done += n;
        // A cancel that arrives with the last chunk comes too late to matter: the copy is complete
        // and is reported as done.
        if (progress && !progress(done, length))
            return done == length ? VE_OK : VE_CANCELLED;
    }
    return VE_OK;
}

VELNAR_WEAK int shred(DiskImage &image, uint64_t offset, uint64_t length, int passes, const Progress &progress)
{
    const uint64_t chunk = 1 << 20;
    std::vector<char> buf(chunk);
    // Progress runs over all passes together, so 3 passes over 10 MiB count up to 30 MiB.
    const uint64_t total = length * uint64_t(passes);
    uint64_t done = 0;
    for (int pass = 0; pass < passes; ++pass) {
        // The last pass writes zeros and the earlier ones a byte that changes with the pass: three
        // passes write 0x55, 0x56 and 0x00.
        std::fill(buf.begin(), buf.end(), char(pass + 1 == passes ? 0 : 0x55 + pass));
        for (uint64_t at = 0; at < length; at += chunk) {
            const uint64_t n = std::min(chunk, length - at);
            int rc = image.write(offset + at, buf.data(), n);
            if (rc != VE_OK)
                return rc;
            done += n;
            if (progress && !progress(done, total))
                return VE_CANCELLED;
        }
    }
    return image.flush();
}

// The mkfs tool works on a temporary file as long as the volume, and its result is then copied
// into the image. The image is therefore untouched until the tool has succeeded; a failure after
// that leaves the range partly written.
VELNAR_WEAK int makeFileSystem(DiskImage &image, uint64_t offset, uint64_t length, uint32_t fsType,
                               uint32_t sectorsPerCluster, const std::u16string &label, uint64_t hiddenSectors)
{
    const uint64_t head = std::min<uint64_t>(length, 1 << 20);
    if (fsType == 0)
        return image.punchHole(offset, head);
    const char *tmpdir = getenv("TMPDIR");
    std::string tmp = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/velnar-mkfs-XXXXXX";
    int fd = mkstemp(&tmp[0]);
    if (fd < 0)
        return VE_EIO;
    // Extending the file this way allocates no blocks, so it stays sparse and dataExtents later
    // finds little more than what the tool wrote. A failure is held in rc so that the file is
    // still removed below.
    int rc = ftruncate(fd, off_t(length)) == 0 ? VE_OK : VE_ENOSPC;
    ::close(fd);
    const std::string spc = std::to_string(sectorsPerCluster ? sectorsPerCluster : 8);
    const std::string name = toUtf8(label);
    std::vector<std::string> argv;
    if (fsType == FST_FAT16 || fsType == FST_FAT32) {
        argv = {"mkfs.fat", "-F", fsType == FST_FAT16 ? "16" : "32", "-h", std::to_string(hiddenSectors), "-S", "512"};
        if (sectorsPerCluster)
            argv.insert(argv.end(), {"-s", spc});
        if (!name.empty())
            argv.insert(argv.end(), {"-n", name});
        argv.push_back(tmp);
    } else if (fsType == FST_NTFS) {
        argv = {"mkntfs", "-F", "-Q", "-q", "-s", "512", "-p", std::to_string(hiddenSectors), "-H", "255", "-S", "63"};
        // mkntfs takes the cluster size in bytes, where mkfs.fat takes sectors: 8 sectors become
        // 4096.
        if (sectorsPerCluster)
            argv.insert(argv.end(), {"-c", std::to_string(sectorsPerCluster * 512)});
        if (!name.empty())
            argv.insert(argv.end(), {"-L", name});
        argv.push_back(tmp);
    } else {
        // This return bypasses the unlink at the end, so the temporary file is removed here.
        unlink(tmp.c_str());
        return VE_INVALID_FILESYSTEM;
    }
    if (rc == VE_OK && run(argv) != 0)
        rc = VE_INVALID_FILESYSTEM;
    if (rc == VE_OK) {
        DiskImage made;
        rc = made.open(tmp, false);
        // The range is cleared first because only the file's data extents are copied: old contents
        // lying where the new file system has holes would otherwise remain.
        if (rc == VE_OK)
            rc = image.punchHole(offset, length);
        for (const Extent &e : rc == VE_OK ? made.dataExtents(0, length) : std::vector<Extent>{}) {
            rc = copyBlocks(made, e.offset, image, offset + e.offset, e.length, nullptr);
            if (rc != VE_OK)
                break;
        }
    }
    unlink(tmp.c_str());
    return rc;
}

// Answers VE_ENOSYS without touching the image or calling the sink or progress, as the other
// operations that have no fallback do.
VELNAR_WEAK int checkFileSystem(DiskImage &, uint64_t, uint64_t, const LineSink &, const Progress &)
{
    return VE_ENOSYS;
}

VELNAR_WEAK int setFileSystemLabel(DiskImage &, uint64_t, uint64_t, const std::u16string &)
{
    return VE_ENOSYS;
}

VELNAR_WEAK int setHiddenSectors(DiskImage &, uint64_t, uint64_t)
{
    return VE_ENOSYS;
}

VELNAR_WEAK int resizeFileSystem(DiskImage &, uint64_t, uint64_t, uint64_t, const Progress &)
{
    return VE_ENOSYS;
}

// Giving back the present length tells the caller that the file system cannot be made smaller.
VELNAR_WEAK uint64_t minimumFileSystemLength(DiskImage &, uint64_t, uint64_t length)
{
    return length;
}

VELNAR_WEAK int convertToNtfs(DiskImage &, uint64_t, uint64_t, const Progress &)
{
    return VE_ENOSYS;
}

VELNAR_WEAK int searchRegion(DiskImage &, uint64_t, uint64_t, SearchMode, uint32_t, uint32_t,
                             const std::function<void(const FoundFileSystem &)> &, const Progress &)
{
    return VE_ENOSYS;
}

} // namespace jobs
} // namespace velnar
