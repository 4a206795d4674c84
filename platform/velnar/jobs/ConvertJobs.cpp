// Turning a FAT volume into NTFS without losing a file.
//
// The new volume is made beside the old one, in a sparse temporary file: mkntfs makes it empty,
// then every folder and file of the FAT goes in through libntfs-3g, read where it lies on the
// image. Only a volume that its checker accepts, and that holds every folder and file as they
// went in (read back read-only, each file's data against its digest), is written over the
// partition, through the caller's handover (the journal) when one is given, so the partition
// holds the whole old FAT or the whole new NTFS at any moment.
#include "Jobs.h"

#include "ConvertPlan.h"
#include "ConvertProof.h"
#include "EngineInterface.h"
#include "FatFileStream.h"
#include "FatTreeWalker.h"
#include "FatVolume.h"
#include "HostReservation.h"
#include "NtfsWriter.h"
#include "PartitionFile.h"
#include "RangeSums.h"
#include "TempFolder.h"
#include "ToolRunner.h"
#include "BootSector.h"
#include "Utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <future>
#include <memory>
#include <system_error>

namespace velnar {
namespace jobs {

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;
// What else the commit writes beside the image (its journal, the sidecar), with room to spare.
constexpr uint64_t kSlack = 16 * kMiB;
// Progress counts each entry as this many bytes: making one (its record, its two names in its
// folder's index) takes about as long as copying that much data.
constexpr uint64_t kEntryWeight = 256 * 1024;
// What an entry adds on the host: its record and its names in its folder's index.
constexpr uint64_t kEntryRoom = 4096;

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool freeSpace(const std::string &folder, uint64_t &bytes, dev_t &device)
{
    struct statvfs fs {};
    struct stat st {};
    if (::statvfs(folder.c_str(), &fs) != 0 || ::stat(folder.c_str(), &st) != 0)
        return false;
    bytes = uint64_t(fs.f_bavail) * fs.f_frsize;
    device = st.st_dev;
    return true;
}

// Room for the new volume in its folder and for what writing it back adds to a sparse image,
// checked before anything is made. growth learns the second when both lie on one host file
// system (0 otherwise: room there is only checked).
int checkHostSpace(DiskImage &image, uint64_t offset, uint64_t length, const std::string &folder, uint64_t volumeData,
                   uint64_t &growth)
{
    uint64_t imageData = 0;
    for (const Extent &e : image.dataExtents(offset, length))
        imageData += e.length;
    growth = std::min(length - std::min(length, imageData), volumeData);
    uint64_t tempFree = 0, imageFree = 0;
    dev_t tempDevice = 0, imageDevice = 0;
    if (!freeSpace(folder, tempFree, tempDevice) || !freeSpace(folderOf(image.path()), imageFree, imageDevice))
        return VE_ENOSPC;
    if (tempDevice == imageDevice)
        return volumeData + growth + kSlack <= tempFree ? VE_OK : VE_ENOSPC;
    const bool fits = volumeData + kSlack <= tempFree && growth + kSlack <= imageFree;
    growth = 0;
    return fits ? VE_OK : VE_ENOSPC;
}

// FAT's local times as NTFS keeps them. A time FAT does not keep (no creation or access date)
// is taken from the modification time, and one without even that from now.
volumes::NtfsWriter::Times timesOf(const volumes::FatEntry &e)
{
    volumes::NtfsWriter::Times t;
    const int64_t modified = volumes::fatTimeToUnix(e.modifiedDate, e.modifiedTime);
    t.modified = volumes::ntfsTimeOf(modified > 0 ? modified : int64_t(std::time(nullptr)));
    const int64_t created = volumes::fatTimeToUnix(e.createdDate, e.createdTime);
    // The creation time's hundredths: up to two seconds past its two-second step.
    const uint32_t tenMs = std::min<uint32_t>(e.createdTenMs, 199);
    t.created = created > 0 ? volumes::ntfsTimeOf(created + tenMs / 100, (tenMs % 100) * 100000) : t.modified;
    const int64_t accessed = volumes::fatTimeToUnix(e.accessedDate, 0);
    t.accessed = accessed > 0 ? volumes::ntfsTimeOf(accessed) : t.modified;
    return t;
}

// A sparse file as long as the partition holding only what a FAT checker reads: the reserved
// sectors, the tables, the root folder and every other folder. File data stays out (holes).
int copyFatMetadata(DiskImage &image, uint64_t offset, uint64_t length, const volumes::FatVolume &fat,
                    const ConvertPlan &plan, PartitionFile &copy)
{
    int rc = copy.create(length);
    DiskImage out;
    if (rc != VE_OK || (rc = out.open(copy.path(), true)) != VE_OK)
        return rc;
    const uint64_t clusterBytes = fat.clusterBytes();
    rc = copyBlocks(image, offset, out, 0, fat.boot().firstDataSector() * kSectorSize, Progress());
    std::vector<uint32_t> folders = plan.folderClusters();
    if (fat.boot().kind() == BootSector::Kind::Fat32)
        folders.push_back(fat.boot().rootCluster());
    std::vector<uint8_t> cluster(clusterBytes);
    // A folder holds at most 65536 entries: its chain is followed no further than that.
    const uint64_t maxClusters = 65536 * 32 / clusterBytes + 1;
    for (uint32_t first : folders) {
        uint64_t steps = 0;
        for (uint32_t c = first; rc == VE_OK && c >= 2 && steps++ < maxClusters; c = fat.next(c)) {
            const uint64_t at = fat.clusterOffset(c);
            if (at + clusterBytes > length)
                break;
            rc = fat.readAt(at, cluster.data(), clusterBytes) ? out.write(at, cluster.data(), clusterBytes) : VE_READ_DISK;
        }
    }
    return rc;
}

int codeOf(int error)
{
    return error == ENOSPC ? VE_ENOSPC : error == ENOMEM ? VE_ALLOC_MEMORY : VE_WRITE_DISK;
}

// Copies every folder and file of fat into the new volume, noting each in proof, and each file's
// data in read (when given) where it lies on the partition; progress counts file bytes and
// entries. The room each piece takes on the host comes out of room, just before it is written.
int copyTree(const volumes::FatVolume &fat, volumes::NtfsWriter &ntfs, HostReservation &room, ConvertProof &proof,
             RangeSums *read, const std::function<bool(uint64_t done)> &progress)
{
    volumes::FatFileStream::Seen seen;
    if (read)
        seen = [read](uint64_t at, const void *data, uint64_t count) { read->seen(at, data, count); };
    uint64_t done = 0;
    bool stopped = false, unreadable = false;
    FatTreeWalker walker;
    walker.entry = [&](const volumes::FatEntry &e, uint64_t parent, uint64_t &made) -> int {
        volumes::NtfsWriter::NewEntry entry;
        entry.name = e.name();
        entry.dosName = e.shortText();
        entry.folder = e.folder();
        entry.attributes = e.attributes;
        entry.times = timesOf(e);
        entry.size = e.size;
        volumes::FatFileStream stream(fat, e.firstCluster, e.size, seen);
        ConvertProof::Digest digest;
        room.release(kEntryRoom);
        const int error = ntfs.add(parent, entry, [&](void *buffer, uint64_t max) -> int64_t {
            const int64_t got = stream.read(buffer, max);
            unreadable = got <= 0;
            if (got > 0) {
                digest.add(buffer, uint64_t(got));
                done += uint64_t(got);
                stopped = progress && !progress(done);
                room.release(uint64_t(got) + uint64_t(got) / 16);
            }
            return stopped ? -1 : got;
        }, made);
        if (stopped)
            return VE_CANCELLED;
        if (error != 0)
            return unreadable ? VE_READ_DISK : codeOf(error);
        proof.copied(e.folder() ? 0 : e.size, e.folder() ? 0 : digest.value());
        done += kEntryWeight;
        if (progress && !progress(done))
            return VE_CANCELLED;
        return VE_OK;
    };
    walker.done = [&](const volumes::FatEntry &folder, uint64_t handle) -> int {
        // A folder's times are set last: every entry made in it changed them.
        const int error = ntfs.setTimes(handle, timesOf(folder));
        return error == 0 ? VE_OK : codeOf(error);
    };
    return walker.walk(fat, volumes::NtfsWriter::kRoot);
}

// The new volume's file as the writer reaches it: through an image object of the disk image's
// own kind, so a write that fails there fails as one to the disk would. Its syncs are left to
// the caller, who makes the file durable once the writer is closed.
volumes::NtfsWriter::File writerFile(DiskImage &file)
{
    auto errnoOf = [](int rc) { return rc == VE_OK ? 0 : rc == VE_ENOSPC ? ENOSPC : EIO; };
    volumes::NtfsWriter::File io;
    io.size = file.size();
    io.read = [&file, errnoOf](uint64_t at, void *buffer, uint64_t count) { return errnoOf(file.read(at, buffer, count)); };
    io.write = [&file, errnoOf](uint64_t at, const void *buffer, uint64_t count) {
        return errnoOf(file.write(at, buffer, count));
    };
    io.sync = [] { return 0; };
    return io;
}

} // namespace

int checkConvertible(DiskImage &image, uint64_t offset, uint64_t length, uint64_t *ntfsBytes)
{
    if (!image.isOpen() || offset > image.size() || length > image.size() - offset || length == 0)
        return VE_EINVAL;
    ConvertPlan plan;
    int rc = plan.read(image, offset, length);
    if (rc != VE_OK)
        return rc;
    if (ntfsBytes)
        *ntfsBytes = plan.ntfsBytes();
    // Last, as it takes a process: a volume whose own checker finds fault is not rewritten. The
    // checker reads tables and folders only; it gets a copy of just those.
    auto fat = volumes::FatVolume::open(image.fd(), offset, length, false);
    PartitionFile copy;
    DiskImage metadata;
    if (!fat)
        return VE_INVALID_FILESYSTEM;
    if ((rc = copyFatMetadata(image, offset, length, *fat, plan, copy)) != VE_OK
        || (rc = metadata.open(copy.path(), false)) != VE_OK)
        return rc;
    rc = checkFileSystem(metadata, 0, length, LineSink(), Progress());
    return rc == 0 ? VE_OK : rc < 0 ? rc : VE_VOLUME_NEEDS_CHECK;
}

int convertToNtfs(DiskImage &image, uint64_t offset, uint64_t length, const Progress &progress,
                  const ResultHandover *handover)
{
    if (!image.isOpen() || offset > image.size() || length > image.size() - offset || length == 0
        || offset % kSectorSize != 0 || length % kSectorSize != 0)
        return VE_EINVAL;
    if (offset / kSectorSize > 0xFFFFFFFFull)
        return VE_ERANGE; // the boot sector keeps the partition's start in 32 bits
    auto fat = volumes::FatVolume::open(image.fd(), offset, length, false);
    if (!fat)
        return VE_INVALID_FILESYSTEM;
    ConvertPlan plan;
    int rc = plan.read(image, offset, length);
    if (rc != VE_OK)
        return rc;

    // A result written back from the journal after a kill lives beside the image, on the disk
    // that holds it, not in a temporary file system.
    PartitionFile file;
    if (handover)
        file.setPath(handover->path);
    uint64_t growth = 0;
    if ((rc = checkHostSpace(image, offset, length, handover ? folderOf(handover->path) : TempFolder::path(),
                             plan.ntfsBytes(), growth)) != VE_OK)
        return rc;
    if ((rc = file.create(length)) != VE_OK)
        return rc;
    // Space is held first: the new volume's and, when writing it back fills holes of the image
    // on the same host, theirs.
    HostReservation room;
    const uint64_t fresh = ConvertPlan::freshBytes(plan.volumeBytes());
    if ((rc = room.hold(file.path(), length, plan.ntfsBytes() + growth + kSlack)) != VE_OK)
        return rc;
    room.release(fresh);

    // The boot sector learns where its partition starts on the disk from the range itself, not
    // from the FAT's own field, which not every formatter fills in.
    ToolRunner mkntfs;
    std::vector<std::string> argv = {"mkntfs", "-F", "-f", "-q", "-s", "512", "-p",
                                     std::to_string(offset / kSectorSize), "-H", "255", "-S", "63"};
    const std::string label = fat->label();
    if (!label.empty())
        argv.insert(argv.end(), {"-L", label});
    argv.push_back(file.path());
    const int status = mkntfs.run(argv);
    if (status < 0)
        return VE_ENOSYS;
    if (status != 0)
        return mkntfs.said("space") ? VE_ENOSPC : VE_WRITE_DISK;

    // Progress counts the files' bytes and entries as they are copied, then the bytes read back.
    const uint64_t copyTotal = plan.fileBytes() + (plan.files() + plan.folders()) * kEntryWeight;
    const uint64_t total = copyTotal + plan.fileBytes();
    ConvertProof proof;
    // The journal's record proves every byte of the partition as it is now and of the new volume
    // by their sums, taken as the copy reads the files and as the proof reads the volume back;
    // what neither reads is read once more. Nothing writes either before the record is made:
    // the commit holds the image, and the volume is closed before it is read back.
    RangeSums partitionSums(length), volumeSums(length);
    std::vector<JournalSum> was, is;
    std::unique_ptr<DiskImage> volumeFile = image.companion();
    if ((rc = volumeFile->open(file.path(), true)) != VE_OK)
        return rc;
    {
        int error = 0;
        auto ntfs = volumes::NtfsWriter::open(writerFile(*volumeFile), error);
        if (!ntfs)
            return codeOf(error);
        rc = copyTree(*fat, *ntfs, room, proof, handover ? &partitionSums : nullptr,
                      [&](uint64_t done) { return !progress || progress(done, total); });
        if (rc != VE_OK)
            return rc;
        if ((error = ntfs->close()) != 0)
            return codeOf(error);
    }
    // The volume goes to the disk while it is checked and read back, which take about as long
    // and need only what the page cache holds; nothing relies on it being there before the wait
    // below (leaving early waits too). Without a thread to spare it is made durable there.
    std::future<int> durable;
    try {
        durable = std::async(std::launch::async, [&volumeFile] { return volumeFile->flush(); });
    } catch (const std::system_error &) {
        durable = std::async(std::launch::deferred, [&volumeFile] { return volumeFile->flush(); });
    }
    if (handover && (rc = partitionSums.complete(image, offset, was)) != VE_OK)
        return rc;

    // Only a volume its own checker accepts goes to the disk, and only once it is durable.
    ToolRunner checker;
    const int verdict = checker.run({"ntfsfix", "-n", file.path()});
    if (verdict < 0)
        return VE_ENOSYS;
    if (verdict != 0)
        return VE_INVALID_FILESYSTEM;
    DiskImage result;
    if ((rc = result.open(file.path(), false)) != VE_OK)
        return rc;
    std::string fault;
    volumes::NtfsVolume::Seen seen;
    if (handover)
        seen = [&](uint64_t at, const void *data, uint64_t count) { volumeSums.seen(at, data, count); };
    rc = proof.verify(*fat, result.fd(), length, [&](uint64_t done, uint64_t) {
        return !progress || progress(copyTotal + done, total);
    }, fault, seen);
    if (rc == VE_WRITE_DISK)
        std::fprintf(stderr, "velnar: %s: the new NTFS did not keep %s; the FAT stays\n", image.path().c_str(),
                     fault.c_str());
    if (rc != VE_OK || (handover && (rc = volumeSums.complete(result, 0, is)) != VE_OK))
        return rc;
    if ((rc = durable.get()) != VE_OK)
        return rc;
    // The image's share of the room goes first, so a full host stops here, with nothing changed.
    room.releaseAll();
    if ((rc = reserveCopy(result, 0, image, offset, length)) != VE_OK)
        return rc;
    result.close();
    if (handover) {
        rc = handover->writeBack(offset, length, was, is);
        // Once handed over, a failed write-back is finished from the file by the journal.
        if (rc != VE_OK)
            file.release();
    } else {
        rc = file.copyTo(image, offset, length);
    }
    if (rc == VE_OK && progress)
        progress(1, 1);
    return rc;
}

} // namespace jobs
} // namespace velnar
