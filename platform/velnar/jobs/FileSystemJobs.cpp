// Identifying, making, checking, labelling and resizing file systems.
//
// The system's own tools do the work wherever one exists. Formatters run on a temporary copy of
// the partition (PartitionFile), written back only once the result has been checked; resizers
// run in place with an undo log (resizeFileSystem).
#include "Jobs.h"

#include "BootSector.h"
#include "ByteRange.h"
#include "CheckerReport.h"
#include "EngineInterface.h"
#include "FileSystemRules.h"
#include "FreeSpaceMap.h"
#include "Journal.h"
#include "LoopDevice.h"
#include "PartitionFile.h"
#include "RangeTool.h"
#include "TempFolder.h"
#include "ToolRunner.h"
#include "UndoLog.h"
#include "ExtVolume.h"
#include "FatVolume.h"
#include "NtfsVolume.h"
#include "Utf8.h"

#include <blkid/blkid.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace velnar {
namespace jobs {

namespace {

bool withinImage(const DiskImage &image, uint64_t offset, uint64_t length)
{
    return image.isOpen() && offset <= image.size() && length <= image.size() - offset;
}

uint64_t roundUpToSector(uint64_t bytes)
{
    return (bytes + kSectorSize - 1) / kSectorSize * kSectorSize;
}

bool sectorAligned(uint64_t offset, uint64_t length)
{
    return offset % kSectorSize == 0 && length % kSectorSize == 0;
}

std::string toUtf8(const std::u16string &text)
{
    return volumes::utf8Of(text);
}

std::u16string fromUtf8(const std::string &text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = uint8_t(text[i]);
        uint32_t c;
        size_t n;
        if (b < 0x80) {
            c = b;
            n = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            n = 3;
        } else {
            c = b & 0x07;
            n = 4;
        }
        if (i + n > text.size())
            break;
        for (size_t k = 1; k < n; ++k)
            c = (c << 6) | (uint8_t(text[i + k]) & 0x3F);
        i += n;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

enum class Kind { None, Fat, Ntfs, Ext };

Kind kindOf(const FileSystemInfo &info)
{
    if (info.type == "vfat")
        return Kind::Fat;
    if (info.type == "ntfs")
        return Kind::Ntfs;
    if (info.type.compare(0, 3, "ext") == 0)
        return Kind::Ext;
    return Kind::None;
}

// The label as the file system can hold it, or false when it cannot (nothing is written then).
bool labelFor(Kind kind, const std::u16string &label, std::string &out)
{
    switch (kind) {
    case Kind::Fat: {
        // FAT keeps an 11-byte upper-case label in the DOS character set; only ASCII is taken so
        // that every system reads the same name back.
        if (label.size() > 11)
            return false;
        out.clear();
        for (char16_t c : label) {
            if (c < 0x20 || c >= 0x7F || std::strchr("\"*+,./:;<=>?[\\]|", char(c)))
                return false;
            out += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        return true;
    }
    case Kind::Ntfs:
        out = toUtf8(label);
        return label.size() <= 128;
    case Kind::Ext:
        out = toUtf8(label);
        return out.size() <= 16;
    case Kind::None:
        break;
    }
    return false;
}

// libblkid marks the descriptor it probes for random access, which turns off the kernel's
// read-ahead for the whole open file: later moves and copies through the image's descriptor
// would read it a page at a time. The mark is taken off again when the probe goes.
struct ProbeDeleter {
    void operator()(blkid_probe p) const
    {
        const int fd = blkid_probe_get_fd(p);
        blkid_free_probe(p);
        if (fd >= 0)
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_NORMAL);
    }
};
using Probe = std::unique_ptr<std::remove_pointer<blkid_probe>::type, ProbeDeleter>;

std::string probeValue(blkid_probe pr, const char *name)
{
    const char *value = nullptr;
    size_t len = 0;
    if (blkid_probe_lookup_value(pr, name, &value, &len) != 0 || !value)
        return std::string();
    return std::string(value, strnlen(value, len));
}

// Runs a checker and maps its answer: 0 clean, 1 errors found, negative when none could run.
// What the checker reports as a fault is one, whatever its exit status says. Its lines name the
// volume as partition.
int runChecker(Kind kind, const std::string &path, const LineSink &lines, const std::string &partition)
{
    ToolRunner tool;
    int status;
    switch (kind) {
    case Kind::Fat:
        status = tool.run({"fsck.fat", "-n", path});
        break;
    case Kind::Ntfs:
        status = tool.run({"ntfsfix", "-n", path});
        break;
    case Kind::Ext:
        status = tool.run({"e2fsck", "-fn", path});
        break;
    default:
        return VE_INVALID_FILESYSTEM;
    }
    if (lines)
        for (const std::string &line : tool.lines())
            lines(CheckerReport::worded(line, path, partition));
    if (status < 0)
        return VE_ENOSYS;
    // fsck.fat also exits 1 for a remark about the label alone, which its report tells apart.
    if (status == 0 || (kind == Kind::Fat && status == 1))
        return kind == Kind::Fat && CheckerReport::fatReportsFault(tool.lines()) ? 1 : 0;
    // e2fsck: 1/2 corrected (cannot happen read-only), 4 left uncorrected, 8 could not even read
    // the file system, which is a damaged one too; 16 is a usage error of ours.
    if (kind == Kind::Ext && status >= 16)
        return VE_EINVAL;
    if (kind == Kind::Fat && status == 2)
        return VE_EINVAL;
    return 1;
}

int wipeSignatures(DiskImage &image, uint64_t offset, uint64_t length)
{
    Probe pr(blkid_new_probe());
    if (!pr || blkid_probe_set_device(pr.get(), image.fd(), blkid_loff_t(offset), blkid_loff_t(length)) != 0)
        return VE_ALLOC_MEMORY;
    blkid_probe_enable_superblocks(pr.get(), 1);
    blkid_probe_set_superblocks_flags(pr.get(), BLKID_SUBLKS_MAGIC | BLKID_SUBLKS_TYPE);
    blkid_probe_enable_partitions(pr.get(), 1);
    blkid_probe_set_partitions_flags(pr.get(), BLKID_PARTS_MAGIC);
    while (blkid_do_probe(pr.get()) == 0) {
        if (blkid_do_wipe(pr.get(), 0) != 0)
            return VE_WRITE_DISK;
    }
    // Boot sectors carry more than one mark (the jump, the 0x55AA end, the BPB) and NTFS keeps a
    // copy in the last sector: clear the start and the end so that no search finds them again.
    const uint64_t head = std::min<uint64_t>(length, 64 * 1024);
    std::vector<uint8_t> zeros(size_t(head), 0);
    int rc = image.write(offset, zeros.data(), head);
    if (rc == VE_OK && length >= 2 * kSectorSize)
        rc = image.write(offset + length - kSectorSize, zeros.data(), kSectorSize);
    if (rc == VE_OK)
        rc = image.flush();
    return rc;
}

uint32_t fatTypeId(const BootSector &b)
{
    switch (b.kind()) {
    case BootSector::Kind::Fat12:
        return 0x01;
    case BootSector::Kind::Fat16:
        return PSI_FAT16;
    case BootSector::Kind::Fat32:
        return PSI_FAT32;
    default:
        return 0;
    }
}

// The clusters a FAT volume can hold without growing its tables, and without crossing the
// cluster count at which every driver would read its tables as another FAT type.
uint64_t fatClusterLimit(const BootSector &b)
{
    const uint64_t capacity = uint64_t(b.fatSectors()) * kSectorSize * 8 / b.fatBits() - 2;
    const uint64_t typeLimit = b.kind() == BootSector::Kind::Fat12 ? 4084 : b.kind() == BootSector::Kind::Fat16 ? 65524 : 0x0FFFFFF5 - 2;
    return std::min(capacity, typeLimit);
}

uint64_t fatReach(const BootSector &b)
{
    return std::min<uint64_t>(b.firstDataSector() + fatClusterLimit(b) * b.sectorsPerCluster(), 0xFFFFFFFFull) * kSectorSize;
}

// Runs change on a descriptor of the image's own whose writes are captured, so nothing reaches
// the disk; patches learn the runs of sectors whose bytes it changed. A change made through a
// file system's library then goes to the disk from one journal record: NTFS writes a label's
// record twice ($MFT and its mirror), ext its superblock copies, a FAT grow its tables and
// boot sectors, and a kill between any two writes would leave a volume nobody mounts.
int captureChange(DiskImage &image, const std::function<int(int fd)> &change, std::vector<Patch> &patches)
{
    patches.clear();
    const int fd = ::fcntl(image.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return VE_ALLOC_MEMORY;
    int rc;
    {
        volumes::ByteRange::Capture capture(fd);
        rc = change(fd);
        if (rc == VE_OK && capture.failed())
            rc = VE_READ_DISK;
        uint8_t now[kSectorSize];
        for (const auto &s : capture.sectors()) {
            if (rc != VE_OK)
                break;
            if (image.read(s.first, now, kSectorSize) != VE_OK) {
                rc = VE_READ_DISK;
                break;
            }
            if (std::memcmp(now, s.second.data(), kSectorSize) == 0)
                continue;
            if (patches.empty() || patches.back().at + patches.back().bytes.size() != s.first)
                patches.push_back(Patch{s.first, {}});
            patches.back().bytes.insert(patches.back().bytes.end(), s.second.begin(), s.second.end());
        }
    }
    ::close(fd);
    return rc;
}

// Through writer, which journals them, or straight.
int writePatches(DiskImage &image, const std::vector<Patch> &patches, const PatchWriter &writer)
{
    if (writer)
        return writer(patches);
    int rc;
    for (const Patch &p : patches)
        if ((rc = image.write(p.at, p.bytes.data(), p.bytes.size())) != VE_OK)
            return rc;
    return image.flush();
}

} // namespace

// The tables themselves cannot grow without moving every cluster, so a grow beyond them is
// refused.
int growFatFileSystem(DiskImage &image, uint64_t offset, uint64_t newLength, const PatchWriter &writer)
{
    uint8_t boot[kSectorSize];
    int rc = image.read(offset, boot, kSectorSize);
    if (rc != VE_OK)
        return rc;
    const BootSector b = BootSector::parse(boot);
    if (!b.isFat())
        return VE_INVALID_FILESYSTEM;
    const uint64_t newTotal = newLength / kSectorSize;
    if (newTotal < b.totalSectors())
        return VE_INVALID_PARTITION_LENGTH;
    if (newTotal == b.totalSectors())
        return VE_OK;
    const uint64_t newClusters = (newTotal - b.firstDataSector()) / b.sectorsPerCluster();
    if (newClusters > fatClusterLimit(b) || newTotal > 0xFFFFFFFFull)
        return VE_INVALID_PARTITION_LENGTH;
    std::vector<Patch> patches;
    rc = captureChange(image, [&](int fd) {
        auto volume = volumes::FatVolume::open(fd, offset, b.totalSectors() * kSectorSize, true);
        return !volume ? VE_INVALID_FILESYSTEM : volume->grow(newTotal) ? VE_OK : VE_READ_DISK;
    }, patches);
    return rc == VE_OK ? writePatches(image, patches, writer) : rc;
}

namespace {

// The type and label libblkid finds, nothing read from the volume itself.
int identifyFileSystem(DiskImage &image, uint64_t &offset, uint64_t &length, FileSystemInfo &info)
{
    info = FileSystemInfo();
    if (!image.isOpen() || offset >= image.size())
        return VE_EINVAL;
    length = std::min<uint64_t>(length, image.size() - offset);

    Probe pr(blkid_new_probe());
    if (!pr)
        return VE_ALLOC_MEMORY;
    if (blkid_probe_set_device(pr.get(), image.fd(), blkid_loff_t(offset), blkid_loff_t(length)) != 0)
        return VE_READ_DISK;
    blkid_probe_enable_partitions(pr.get(), 0);
    blkid_probe_enable_superblocks(pr.get(), 1);
    blkid_probe_set_superblocks_flags(pr.get(), BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_VERSION);
    static const char *const kTypes[] = {"vfat", "ntfs", "ext2", "ext3", "ext4", nullptr};
    blkid_probe_filter_superblocks_type(pr.get(), BLKID_FLTR_ONLYIN, const_cast<char **>(kTypes));
    const int found = blkid_do_safeprobe(pr.get());
    if (found < 0 && found != -2)
        return VE_READ_DISK;
    if (found != 0)
        return VE_OK; // nothing, or two file systems claiming the same place: none to trust

    info.type = probeValue(pr.get(), "TYPE");
    info.label = fromUtf8(probeValue(pr.get(), "LABEL"));
    return VE_OK;
}

} // namespace

int probeFileSystem(DiskImage &image, uint64_t offset, uint64_t length, FileSystemInfo &info)
{
    int rc = identifyFileSystem(image, offset, length, info);
    if (rc != VE_OK || info.type.empty())
        return rc;
    const Kind kind = kindOf(info);
    // Each volume's own numbers are checked against the partition before anything is sized by
    // them; one that claims more than the partition holds is not described at all.
    const uint64_t lengthSectors = length / kSectorSize;
    if (kind == Kind::Fat || kind == Kind::Ntfs) {
        uint8_t boot[kSectorSize];
        if (image.read(offset, boot, kSectorSize) != VE_OK)
            return VE_READ_DISK;
        const BootSector b = BootSector::parse(boot);
        const bool fits = b.fitsIn(lengthSectors) && (kind == Kind::Fat ? b.isFat() : b.kind() == BootSector::Kind::Ntfs);
        if (!fits) {
            info = FileSystemInfo();
            info.refused = true;
            return VE_OK;
        }
        info.systemId = kind == Kind::Fat ? fatTypeId(b) : PSI_NTFS;
        info.sizeSectors = b.occupiedSectors();
        info.sectorsPerCluster = b.sectorsPerCluster();
        info.minimumBytes = info.sizeSectors * kSectorSize;
        if (kind == Kind::Fat) {
            uint64_t freeClusters = 0;
            auto fat = volumes::FatVolume::open(image.fd(), offset, length, false);
            if (fat && fat->countFreeClusters(freeClusters))
                info.freeSectors = freeClusters * b.sectorsPerCluster();
            // libblkid gives a FAT label's code-page bytes as they are; the reader decodes them.
            if (fat)
                info.label = fromUtf8(fat->label());
            info.maximumBytes = std::max(fatReach(b), b.totalSectors() * kSectorSize);
        } else if (auto ntfs = volumes::NtfsVolume::open(image.fd(), offset, length, false)) {
            // A volume the library will not mount (a damaged one) is still NTFS: it can be
            // checked, but how much of it is free is not known.
            info.damaged = ntfs->damaged();
            if (info.damaged) {
                // Neither shrunk nor grown: a resizer would work inside it.
                info.minimumBytes = info.maximumBytes = length;
            } else {
                info.freeSectors = ntfs->freeBytes() / kSectorSize;
                info.minimumBytes = std::min(roundUpToSector(ntfs->minimumBytes()), info.minimumBytes);
            }
        }
    } else if (kind == Kind::Ext) {
        auto ext = volumes::ExtVolume::open(image.fd(), offset, length, false);
        if (!ext) {
            info = FileSystemInfo();
            info.refused = true;
            return VE_OK;
        }
        info.systemId = PSI_Linux;
        info.sizeSectors = ext->sizeBytes() / kSectorSize;
        info.freeSectors = ext->freeBytes() / kSectorSize;
        info.minimumBytes = std::min(roundUpToSector(ext->minimumBytes()), info.sizeSectors * kSectorSize);
        // Only what the resizer does unforced is offered (resizeFileSystem). A journal to
        // recover is replayed before a grow, and what the superblock says besides may be older
        // than the journal; how far the volume would shrink is known only once it is replayed,
        // so a shrink waits for the check that replays it.
        const uint64_t size = info.sizeSectors * kSectorSize;
        if (ext->bigalloc()) {
            info.minimumBytes = info.maximumBytes = size;
            info.resizeRefusal = VE_ENOSYS;
        } else if (ext->journalToRecover()) {
            info.resizeRefusal = VE_VOLUME_NEEDS_CHECK;
        } else if (ext->orphansToFinish()) {
            info.minimumBytes = info.maximumBytes = size;
            info.resizeRefusal = VE_VOLUME_NEEDS_CHECK;
        }
    } else {
        info = FileSystemInfo();
    }
    return VE_OK;
}

int makeFileSystem(DiskImage &image, uint64_t offset, uint64_t length, uint32_t fsType, uint32_t sectorsPerCluster,
                   const std::u16string &label, uint64_t hiddenSectors)
{
    if (!withinImage(image, offset, length) || !sectorAligned(offset, length) || length == 0)
        return VE_EINVAL;
    if (fsType == 0)
        return wipeSignatures(image, offset, length);
    if (hiddenSectors > 0xFFFFFFFFull)
        return VE_ERANGE;

    Kind kind;
    uint32_t wantedId;
    if (fsType == FST_FAT16 || fsType == FST_HiddenFAT16) {
        kind = Kind::Fat;
        wantedId = PSI_FAT16;
    } else if (fsType == FST_FAT32 || fsType == FST_HiddenFAT32) {
        kind = Kind::Fat;
        wantedId = PSI_FAT32;
    } else if (fsType == FST_NTFS || fsType == FST_HiddenNTFS) {
        kind = Kind::Ntfs;
        wantedId = PSI_NTFS;
    } else if (fsType == FST_Linux) {
        kind = Kind::Ext;
        wantedId = PSI_Linux;
    } else {
        return VE_INVALID_FILESYSTEM;
    }
    // 0 lets the formatter choose; otherwise a power of two up to 64 KiB clusters.
    if (sectorsPerCluster != 0 && ((sectorsPerCluster & (sectorsPerCluster - 1)) != 0 || sectorsPerCluster > 128))
        return VE_INVALID_CLUSTER_SIZE;
    std::string name;
    if (!labelFor(kind, label, name))
        return VE_EINVAL;

    PartitionFile file;
    int rc = file.create(length);
    if (rc != VE_OK)
        return rc;
    std::vector<std::string> argv;
    const std::string hidden = std::to_string(hiddenSectors);
    if (kind == Kind::Fat) {
        argv = {"mkfs.fat", "-F", wantedId == PSI_FAT32 ? "32" : "16", "-S", "512", "-h", hidden, "-g", "255/63"};
        if (sectorsPerCluster)
            argv.insert(argv.end(), {"-s", std::to_string(sectorsPerCluster)});
        if (!name.empty())
            argv.insert(argv.end(), {"-n", name});
    } else if (kind == Kind::Ntfs) {
        argv = {"mkntfs", "-F", "-f", "-q", "-s", "512", "-p", hidden, "-H", "255", "-S", "63"};
        if (sectorsPerCluster)
            argv.insert(argv.end(), {"-c", std::to_string(sectorsPerCluster * kSectorSize)});
        if (!name.empty())
            argv.insert(argv.end(), {"-L", name});
    } else {
        argv = {"mke2fs", "-q", "-F", "-t", "ext4"};
        if (!name.empty())
            argv.insert(argv.end(), {"-L", name});
    }
    argv.push_back(file.path());
    ToolRunner tool;
    const int status = tool.run(argv);
    if (status < 0)
        return VE_ENOSYS;

    // Judge by what was made, not by the tool's words: a FAT16 request on a volume too small
    // for 4085 clusters gives a FAT12 that no driver reads as FAT16.
    DiskImage made;
    FileSystemInfo info;
    rc = made.open(file.path(), false);
    if (rc == VE_OK)
        rc = probeFileSystem(made, 0, length, info);
    if (rc != VE_OK)
        return rc;
    // Linux reads a FAT32 by its layout, Windows by its cluster count: one with too few clusters
    // would be FAT12 or FAT16 there.
    bool countsAsMade = true;
    if (wantedId == PSI_FAT32) {
        uint8_t boot[kSectorSize];
        countsAsMade = made.read(0, boot, kSectorSize) == VE_OK
                       && BootSector::parse(boot).clusterCount() >= FileSystemRules::kFat32MinClusters;
    }
    if (status != 0 || info.systemId != wantedId || !countsAsMade
        || (sectorsPerCluster && kind != Kind::Ext && info.sectorsPerCluster != sectorsPerCluster))
        return sectorsPerCluster && kind != Kind::Ext ? VE_INVALID_CLUSTER_SIZE : VE_INVALID_PARTITION_LENGTH;
    made.close();
    return file.copyTo(image, offset, length);
}

// The kind of file system on the range, for its checker. Only the type is needed: a volume that
// claims more than its partition is described by nothing else, yet its checker is the one to say
// what is wrong with it.
namespace {
int checkerKind(DiskImage &image, uint64_t offset, uint64_t length, Kind &kind)
{
    if (!withinImage(image, offset, length) || length == 0)
        return VE_EINVAL;
    FileSystemInfo info;
    const int rc = identifyFileSystem(image, offset, length, info);
    if (rc != VE_OK)
        return rc;
    kind = kindOf(info);
    return kind == Kind::None ? VE_INVALID_FILESYSTEM : VE_OK;
}
} // namespace

int checkFileSystem(DiskImage &image, uint64_t offset, uint64_t length, const LineSink &lines, const Progress &progress,
                    const std::string &partition)
{
    Kind kind;
    int rc = checkerKind(image, offset, length, kind);
    if (rc != VE_OK)
        return rc;
    // The checker sees exactly the partition: a file system that runs past its end is an error.
    // A read-only loop device over the range gives it that without a copy; only where this
    // machine allows none is the partition copied out.
    LoopDevice loop;
    if (loop.attach(image.fd(), offset, length, true)) {
        rc = runChecker(kind, loop.path(), lines, partition);
        if (progress)
            progress(length, length);
        return rc;
    }
    PartitionFile file;
    rc = file.copyFrom(image, offset, length, [&](uint64_t done, uint64_t total) {
        return !progress || progress(done / 2, total);
    });
    if (rc != VE_OK)
        return rc;
    rc = runChecker(kind, file.path(), lines, partition);
    if (progress)
        progress(length, length);
    return rc;
}

int repairFileSystem(DiskImage &image, uint64_t offset, uint64_t length, const LineSink &lines, const Progress &progress,
                     const std::string &partition)
{
    Kind kind;
    int rc = checkerKind(image, offset, length, kind);
    if (rc != VE_OK)
        return rc;
    PartitionFile file;
    rc = file.copyFrom(image, offset, length, [&](uint64_t done, uint64_t total) { return !progress || progress(done / 2, total); });
    if (rc != VE_OK)
        return rc;
    ToolRunner tool;
    const int status = kind == Kind::Fat    ? tool.run({"fsck.fat", "-a", "-w", file.path()})
                       : kind == Kind::Ntfs ? tool.run({"ntfsfix", "-d", file.path()})
                                            : tool.run({"e2fsck", "-fy", file.path()});
    if (lines)
        for (const std::string &line : tool.lines())
            lines(CheckerReport::worded(line, file.path(), partition));
    if (status < 0)
        return VE_ENOSYS;
    rc = runChecker(kind, file.path(), LineSink(), partition);
    if (rc != VE_OK)
        return rc == 1 ? VE_VOLUME_NEEDS_CHECK : rc;
    // The checker reads past a journal; whether it was replayed is seen on the copy itself.
    if (kind == Kind::Ext) {
        DiskImage copy;
        if ((rc = copy.open(file.path(), false)) != VE_OK)
            return rc;
        if (journalToRecover(copy, 0, length))
            return VE_VOLUME_NEEDS_CHECK;
    }
    if ((rc = file.copyTo(image, offset, length, true)) == VE_OK)
        rc = image.flush();
    if (rc == VE_OK && progress)
        progress(length, length);
    return rc;
}

bool journalToRecover(DiskImage &image, uint64_t offset, uint64_t length)
{
    FileSystemInfo info;
    if (!withinImage(image, offset, length) || identifyFileSystem(image, offset, length, info) != VE_OK
        || kindOf(info) != Kind::Ext)
        return false;
    auto ext = volumes::ExtVolume::open(image.fd(), offset, length, false);
    return ext && ext->journalToRecover();
}

int setFileSystemLabel(DiskImage &image, uint64_t offset, uint64_t length, const std::u16string &label,
                       const PatchWriter &writer)
{
    if (!withinImage(image, offset, length) || length == 0)
        return VE_EINVAL;
    // Only the type is needed here: the volume is opened once, below, and that open refuses
    // one that claims more than its partition.
    FileSystemInfo info;
    int rc = identifyFileSystem(image, offset, length, info);
    if (rc != VE_OK)
        return rc;
    const Kind kind = kindOf(info);
    if (kind == Kind::None)
        return VE_INVALID_FILESYSTEM;
    std::string name;
    if (!labelFor(kind, label, name))
        return VE_EINVAL;
    std::vector<Patch> patches;
    rc = captureChange(image, [&](int fd) {
        std::unique_ptr<volumes::Volume> volume;
        if (kind == Kind::Fat)
            volume = volumes::FatVolume::open(fd, offset, length, true);
        else if (kind == Kind::Ntfs)
            volume = volumes::NtfsVolume::open(fd, offset, length, true);
        else
            volume = volumes::ExtVolume::open(fd, offset, length, true);
        if (!volume)
            return VE_INVALID_FILESYSTEM;
        // Nothing is written inside a volume whose own metadata cannot be trusted.
        if (kind == Kind::Ntfs && static_cast<volumes::NtfsVolume &>(*volume).damaged())
            return VE_VOLUME_NEEDS_CHECK;
        const bool set = volume->setLabel(name);
        volume.reset(); // a library writes what it holds when the volume closes
        return set ? VE_OK : VE_WRITE_DISK;
    }, patches);
    return rc == VE_OK ? writePatches(image, patches, writer) : rc;
}

int setHiddenSectors(DiskImage &image, uint64_t offset, uint64_t hiddenSectors, uint64_t length)
{
    if (!withinImage(image, offset, kSectorSize) || offset % kSectorSize != 0)
        return VE_EINVAL;
    if (hiddenSectors > 0xFFFFFFFFull)
        return VE_ERANGE;
    uint8_t boot[kSectorSize];
    int rc = image.read(offset, boot, kSectorSize);
    if (rc != VE_OK)
        return rc;
    const BootSector b = BootSector::parse(boot);
    if (b.kind() == BootSector::Kind::None)
        return VE_OK; // nothing here records where its partition starts

    // The copies are patched first: until the primary changes, the volume reads as before.
    std::vector<uint64_t> copies;
    if (b.kind() == BootSector::Kind::Fat32 && b.backupBootSector() != 0 && b.backupBootSector() < b.reservedSectors())
        copies.push_back(offset + uint64_t(b.backupBootSector()) * kSectorSize);
    if (b.kind() == BootSector::Kind::Ntfs) {
        copies.push_back(offset + b.totalSectors() * kSectorSize);
        if (length >= 2 * kSectorSize && length % kSectorSize == 0 && length / kSectorSize - 1 > b.totalSectors())
            copies.push_back(offset + length - kSectorSize);
    }
    for (uint64_t at : copies) {
        uint8_t copy[kSectorSize];
        if (!withinImage(image, at, kSectorSize) || image.read(at, copy, kSectorSize) != VE_OK)
            continue;
        const BootSector c = BootSector::parse(copy);
        if (c.kind() != b.kind() || c.totalSectors() != b.totalSectors())
            continue;
        // The NTFS serial number tells this volume's copy from leftovers of an earlier one.
        if (b.kind() == BootSector::Kind::Ntfs && std::memcmp(copy + 0x48, boot + 0x48, 8) != 0)
            continue;
        BootSector::writeHiddenSectors(copy, uint32_t(hiddenSectors));
        rc = image.write(at, copy, kSectorSize);
        if (rc != VE_OK)
            return rc;
    }
    BootSector::writeHiddenSectors(boot, uint32_t(hiddenSectors));
    rc = image.write(offset, boot, kSectorSize);
    if (rc == VE_OK)
        rc = image.flush();
    return rc;
}

namespace {

// The code of a tool's run under an undo log: a write it could not make, to the image or the
// log, is the first to tell; refused is the code of an exit status it gives for what it would
// not do.
int toolResult(const RangeTool &tool, int status, int refused)
{
    if (tool.writeError() != 0)
        return writeError(tool.writeError());
    if (status < 0)
        return VE_ENOSYS;
    return status == 0 ? VE_OK : refused;
}

// Replays what a crash left in the journal of the ext volume at offset, as the next mount would
// (e2fsck's journal_only: the replay, then the inodes deleted while open are freed), with the
// old bytes of every block it writes kept in the undo log first. None is taken for free: the
// bitmaps on the disk are as old as the journal is new. A volume the resizer would still send
// to the checker afterwards is VE_VOLUME_NEEDS_CHECK, the replay left for the log to undo.
int replayJournal(DiskImage &image, uint64_t offset, uint64_t length, int undoFd)
{
    auto before = volumes::ExtVolume::open(image.fd(), offset, length, false);
    if (!before)
        return VE_INVALID_FILESYSTEM;
    const bool errorsBefore = before->errorsMarked();
    before.reset();
    RangeTool tool(image, offset, length, undoFd);
    // -p repairs only what a boot may repair unattended (exit status 1); anything more is 4.
    const int status = tool.run({"e2fsck", "-E", "journal_only", "-p", RangeTool::path()});
    const int rc = toolResult(tool, status == 1 ? 0 : status, VE_VOLUME_NEEDS_CHECK);
    if (rc != VE_OK)
        return rc;
    // A journal it could not replay whole is cleared with an error mark.
    auto after = volumes::ExtVolume::open(image.fd(), offset, length, false);
    if (!after || after->journalToRecover() || after->orphansToFinish() || (after->errorsMarked() && !errorsBefore))
        return VE_VOLUME_NEEDS_CHECK;
    return VE_OK;
}

// Where both maps call a block free.
std::vector<uint8_t> freeInBoth(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
    if (a.size() != b.size())
        return {};
    for (size_t i = 0; i < a.size(); ++i)
        a[i] &= b[i];
    return a;
}

} // namespace

// ext and NTFS are resized in place, never copied out: each tool runs under the range library
// (RangeTool), which gives it exactly the partition's range of the image as a file, from a
// plain user as from root, with no loop device. Before the tool first overwrites a block, the
// library appends the block's old bytes to an undo log beside the image and makes them durable;
// blocks the volume does not use (free clusters by its own bitmap, the space a grow takes) need
// no keeping. So a resize costs what the resizer changes, and whatever stops it (a failed
// write, a full host, a kill, a power cut) is put back exactly from the log: by the journal's
// repair when the caller journals it, else here at once.
//
// resize2fs's own undo file (-z) is not used: with e2fsprogs 1.47.0 a grow under it leaves a
// broken resize inode on file systems of 1 KiB blocks, its file is not made durable before the
// block it saves is overwritten, and e2undo refuses a file whose copy of the superblock is older
// than the superblock on the disk, as a kill can leave it.
int resizeFileSystem(DiskImage &image, uint64_t offset, uint64_t oldLength, uint64_t newLength, const Progress &progress,
                     const ResizeJournal &journal, std::string *undoPath)
{
    if (undoPath)
        undoPath->clear();
    if (!withinImage(image, offset, std::max(oldLength, newLength)) || !sectorAligned(oldLength, newLength)
        || offset % kSectorSize != 0 || newLength == 0)
        return VE_EINVAL;
    FileSystemInfo info;
    int rc = probeFileSystem(image, offset, oldLength, info);
    if (rc != VE_OK)
        return rc;
    const Kind kind = kindOf(info);
    if (kind == Kind::None)
        return VE_OK; // no file system: the partition's bytes just stay where they are
    const uint64_t fsLength = info.sizeSectors * kSectorSize;
    if (newLength == fsLength)
        return VE_OK;
    if (kind == Kind::Fat) {
        rc = growFatFileSystem(image, offset, newLength, PatchWriter());
        if (rc == VE_OK && progress)
            progress(1, 1);
        return rc;
    }
    // What the volume's state rules out, as the queue was told.
    if (info.resizeRefusal != VE_OK && (newLength < info.minimumBytes || newLength > info.maximumBytes))
        return info.resizeRefusal;
    if (newLength < fsLength && newLength < minimumFileSystemLength(image, offset, oldLength))
        return VE_INVALID_PARTITION_LENGTH;
    if (RangeTool::library().empty())
        return VE_ENOSYS;
    if (progress)
        progress(0, newLength);

    // Neither resizer may start on a damaged volume; judged on the partition as it is, since
    // NTFS looks for its backup boot sector at the end of the device. resize2fs must be forced,
    // as it refuses any volume mounted since its last check, but only past what this whole
    // check stands for: the age of the last check, an unclean unmount, an error mark, free
    // counts the superblock overstates (a grow counts them anew; no shrink is offered). A
    // journal to recover, which this check reads past, is replayed first; orphans, bigalloc and
    // a shrink below the minimum are refused before it runs.
    const bool ntfs = kind == Kind::Ntfs;
    auto check = [&](uint64_t length) {
        RangeTool checker(image, offset, length);
        const int status = checker.run(ntfs ? std::vector<std::string>{"ntfsfix", "-n", RangeTool::path()}
                                            : std::vector<std::string>{"e2fsck", "-fn", RangeTool::path()});
        return status < 0 ? VE_ENOSYS : status == 0 ? VE_OK : 1;
    };
    // With a journal to replay, the check waits for the replay, and the replay for the log.
    const bool replay = kind == Kind::Ext && journalToRecover(image, offset, oldLength);
    if (!replay) {
        rc = check(oldLength);
        if (rc != VE_OK)
            return rc < 0 ? rc : VE_VOLUME_NEEDS_CHECK;
    }

    // The resizer sees the partition as it will be after a grow, as it is before a shrink.
    const uint64_t rangeLength = std::max(oldLength, newLength);
    // Beside the image under its name, on the disk that holds it, when the journal's repair may
    // need it after a power cut: it goes wherever the image goes with its files. Else in this
    // process's temporary folder.
    UndoLog log;
    std::string logPath;
    const uint64_t id = UndoLog::newId();
    for (int attempt = 0; attempt < 16; ++attempt) {
        logPath = journal ? Journal::undoLogFor(image.path()) : UndoLog::nameIn(TempFolder::path());
        rc = log.create(logPath, offset, rangeLength, id);
        if (rc != VE_EEXIST || journal)
            break; // a random name taken meanwhile is replaced by another
    }
    if (rc != VE_OK)
        return rc;
    // The log is made, its header and name durable, before the record that needs it: a kill in
    // between leaves a log no record needs, which the next start clears.
    if (journal && (rc = journal(offset, rangeLength, id)) != VE_OK) {
        log.close();
        ::unlink(logPath.c_str());
        return rc;
    }

    const FreeSpaceMap::Kind mapKind = ntfs ? FreeSpaceMap::Kind::Ntfs : FreeSpaceMap::Kind::Ext;
    std::vector<uint8_t> unused = FreeSpaceMap::granules(image, mapKind, offset, oldLength, rangeLength);
    if (replay) {
        rc = replayJournal(image, offset, oldLength, log.fd());
        if (rc == VE_OK && (rc = check(oldLength)) != VE_OK)
            rc = rc < 0 ? rc : VE_VOLUME_NEEDS_CHECK;
        // A block the volume used before the replay stays kept though the replay freed it: the
        // log puts back the volume the journal was written for.
        if (rc == VE_OK)
            unused = freeInBoth(std::move(unused), FreeSpaceMap::granules(image, mapKind, offset, oldLength, rangeLength));
    }
    if (rc == VE_OK) {
        RangeTool tool(image, offset, rangeLength, log.fd());
        tool.setFree(std::move(unused));
        int status;
        if (ntfs) {
            // ntfsresize gives the volume the size asked for minus the sector its backup boot
            // sector takes after it.
            status = tool.run({"ntfsresize", "-f", "-f", "-P", "-s", std::to_string(newLength), RangeTool::path()}, "y\n");
        } else {
            status = tool.run({"resize2fs", "-f", RangeTool::path(), std::to_string(newLength / kSectorSize) + "s"});
        }
        rc = toolResult(tool, status, VE_INVALID_PARTITION_LENGTH);
    }
    log.close();
    // Only a result that its own checker accepts in the new partition is kept.
    if (rc == VE_OK && (rc = check(newLength)) != VE_OK)
        rc = rc < 0 ? rc : VE_INVALID_FILESYSTEM;
    if (rc == VE_OK)
        rc = image.flush();
    if (journal) {
        if (undoPath)
            *undoPath = logPath;
    } else {
        if (rc != VE_OK)
            UndoLog::replay(image, logPath, offset, rangeLength);
        ::unlink(logPath.c_str());
    }
    if (rc == VE_OK && progress)
        progress(newLength, newLength);
    return rc;
}

uint64_t minimumFileSystemLength(DiskImage &image, uint64_t offset, uint64_t length)
{
    FileSystemInfo info;
    if (!withinImage(image, offset, length) || probeFileSystem(image, offset, length, info) != VE_OK)
        return length;
    return info.systemId == 0 ? 0 : info.minimumBytes;
}

uint64_t maximumFileSystemLength(DiskImage &image, uint64_t offset, uint64_t length)
{
    FileSystemInfo info;
    if (!withinImage(image, offset, length) || probeFileSystem(image, offset, length, info) != VE_OK)
        return UINT64_MAX;
    return info.maximumBytes;
}

} // namespace jobs
} // namespace velnar
