#include "Engine.h"

#include "CommitContext.h"
#include "DriveLetters.h"
#include "ImageHolders.h"
#include "FileSystemRules.h"
#include "Journal.h"
#include "JournalRecovery.h"
#include "ProgressReporter.h"
#include "Sidecar.h"
#include "volumes/BootSector.h"
#include "jobs/CheckerReport.h"
#include "jobs/Jobs.h"
#include "jobs/PrimaryRestore.h"
#include "jobs/TempFolder.h"
#include "ops/ChangeLetterOperation.h"
#include "ops/ConvertOperation.h"
#include "ops/CopyDiskOperation.h"
#include "ops/CopyPartitionOperation.h"
#include "ops/CreateOperation.h"
#include "ops/DeleteAllOperation.h"
#include "ops/DeleteOperation.h"
#include "ops/FormatOperation.h"
#include "ops/HideOperation.h"
#include "ops/ResizeOperation.h"
#include "ops/SetActiveOperation.h"
#include "ops/SetLabelOperation.h"
#include "volumes/VolumeCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace velnar {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

void copyText(char *to, size_t size, const std::string &text)
{
    std::memset(to, 0, size);
    std::memcpy(to, text.data(), std::min(size - 1, text.size()));
}

// Writes next to the disk; each find on it restored from its copy goes with the table (the same
// one each time), from one journal record that names the find's partition: a kill leaves either
// the damaged start, still found through its copy, or the restored one in its partition.
int commitWithRestores(CommitContext &ctx, int disk, const Layout &next, const std::vector<PartitionInfo> &entries,
                       const std::vector<jobs::PrimaryRestore> &restores)
{
    bool written = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (int(entries[i].disk_num) != disk || !restores[i].needed())
            continue;
        const int rc = ctx.commitPatch(disk, entries[i].StartingOffset * 512, entries[i].PartitionLength * 512,
                                       restores[i].patches(), "a volume's start restored from its copy", next);
        if (rc != VE_OK)
            return rc;
        written = true;
    }
    return written ? VE_OK : ctx.commitLayout(disk, next);
}

// The partition as the user finds it in the main window: by its letter, or by its disk
// ("Disk0") and where it starts there.
std::string shownName(int disk, const Partition &p)
{
    if (p.letter && !p.hidden())
        return std::string(1, p.letter) + ":";
    return "Disk" + std::to_string(disk) + " at sector " + std::to_string(p.start);
}

} // namespace

Engine::Engine(const std::vector<std::string> &imagePaths, const ImageFactory &makeImage)
{
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const std::string &path : imagePaths) {
        // One file listed twice (or through a link) would be two disks sharing their bytes: a
        // copy from one to the other would wipe both. It is listed once.
        struct stat st {};
        if (stat(path.c_str(), &st) == 0 && !seen.insert({st.st_dev, st.st_ino}).second)
            continue;
        Disk d;
        d.path = path;
        d.image = makeImage ? makeImage() : std::make_unique<DiskImage>();
        if (d.image->open(path, true) != VE_OK) // else listed read-only; a commit to it fails with a write error
            d.openResult = d.image->open(path, false);
        // One writer per image: a second engine lists the disk but queues nothing against it,
        // and keeps it open only for reading, so the first does not take it for a writer.
        d.lockedElsewhere = d.image->isOpen() && !d.image->tryLock();
        if (d.lockedElsewhere)
            d.openResult = d.image->open(path, false);
        d.journal = std::make_unique<Journal>(Journal::pathFor(path), d.image.get());
        m_disks.push_back(std::move(d));
    }
    refreshHolders();
    // Copies that the checker or the formatter held when a process was killed. The files a
    // repair reads lie beside each image and go with its journal: its recovery clears those no
    // record needs.
    jobs::TempFolder::clearAbandoned();
    recoverJournals();
    reload();
}

Engine::~Engine() = default;

void Engine::refreshHolders()
{
    std::vector<int> fds;
    for (const Disk &d : m_disks)
        fds.push_back(d.image->isOpen() ? d.image->fd() : -1);
    const ImageHolders holders(fds);
    for (size_t i = 0; i < m_disks.size(); ++i) {
        Disk &d = m_disks[i];
        const std::string &now = holders.of(i);
        if (!now.empty() && now != d.heldBy)
            std::fprintf(stderr, "velnar: %s: in use, %s: listed, but nothing on it is changed\n", d.path.c_str(),
                         now.c_str());
        d.heldBy = now;
        struct stat st {};
        const std::string journal = Journal::pathFor(d.path);
        const bool blocked = ::lstat(journal.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
        if (blocked && !d.journalBlocked)
            std::fprintf(stderr,
                         "velnar: %s: %s is not a regular file, so no change can be journalled: listed, but nothing on "
                         "it is changed until it is gone\n",
                         d.path.c_str(), journal.c_str());
        d.journalBlocked = blocked;
    }
    m_holdersSeen = std::chrono::steady_clock::now();
}

void Engine::refreshStaleHolders()
{
    // The masks are asked for every block of every disk at once: one look serves them all.
    if (std::chrono::steady_clock::now() - m_holdersSeen > std::chrono::seconds(1))
        refreshHolders();
}

int Engine::changeRefusal(int disk) const
{
    if (disk < 0 || size_t(disk) >= m_disks.size())
        return VE_EINVAL;
    const Disk &d = m_disks[size_t(disk)];
    if (!d.image->isOpen())
        return d.openResult != VE_OK ? d.openResult : VE_OPEN_DISK;
    if (d.lockedElsewhere || !d.heldBy.empty() || d.journalBlocked)
        return VE_EBUSY;
    return d.image->writable() ? VE_OK : VE_EROFS;
}

bool Engine::recoverJournals()
{
    bool all = true;
    for (Disk &d : m_disks) {
        // A held image is not written even to repair it: the journal waits for a start at
        // which nothing else holds it.
        if (!d.image->isOpen() || d.lockedElsewhere)
            continue;
        if (!d.heldBy.empty()) {
            if (::access(d.journal->path().c_str(), F_OK) == 0)
                std::fprintf(stderr, "velnar: %s: its journal is left for a start at which nothing else holds it\n",
                             d.path.c_str());
            continue;
        }
        std::vector<std::string> report;
        const int rc = JournalRecovery::run(*d.image, *d.journal, Sidecar::pathFor(d.path), report);
        for (const std::string &line : report)
            std::fprintf(stderr, "velnar: %s: %s\n", d.path.c_str(), line.c_str());
        // A failed repair keeps its journal and is tried again before the next commit and at
        // the next start.
        d.repairPending = rc != VE_OK;
        all = all && rc == VE_OK;
    }
    return all;
}

std::unique_ptr<CommitContext> Engine::commitContext(std::vector<Layout> &live, ProgressReporter &reporter)
{
    std::vector<DiskImage *> images;
    std::vector<Journal *> journals;
    std::vector<std::string> sidecars;
    for (Disk &d : m_disks) {
        images.push_back(d.image.get());
        journals.push_back(d.journal.get());
        sidecars.push_back(Sidecar::pathFor(d.path));
    }
    return std::make_unique<CommitContext>(live, images, journals, sidecars, m_tables, reporter);
}

void Engine::reload()
{
    // Every entry read so far keeps its type here, so that a volume whose entry went away gets
    // it back when it is recovered.
    for (size_t i = 0; i < m_base.size(); ++i)
        for (const Partition &p : m_base[i].partitions)
            m_knownTypes[{int(i), p.start}] = {p.length, p.mbrType, p.active};
    m_base.clear();
    m_tables.assign(m_disks.size(), DiskTable());
    for (size_t i = 0; i < m_disks.size(); ++i) {
        DiskImage &image = *m_disks[i].image;
        if (!image.isOpen()) {
            Layout broken;
            broken.diskNum = int(i);
            broken.error = m_disks[i].openResult != VE_OK ? m_disks[i].openResult : VE_OPEN_DISK;
            m_base.push_back(broken);
            continue;
        }
        m_base.push_back(Layout::load(image, int(i), Sidecar::load(Sidecar::pathFor(m_disks[i].path)), m_tables[i]));
    }
    m_letters.settle(m_base);
    rebuildPreview();
}

void Engine::rebuildPreview()
{
    m_preview = m_base;
    for (const auto &op : m_queue)
        op->preview(m_preview);
    previewChanged();
}

void Engine::previewChanged()
{
    m_previewRegions.clear();
    for (const Layout &layout : m_preview)
        m_previewRegions.push_back(layout.regions());
}

bool Engine::findRegion(int disk, uint32_t part, Region &out) const
{
    if (disk < 0 || size_t(disk) >= m_previewRegions.size())
        return false;
    for (const Region &r : m_previewRegions[size_t(disk)]) {
        if (r.partNum == part) {
            out = r;
            return true;
        }
    }
    return false;
}

const Layout *Engine::layoutOf(int disk) const
{
    if (disk < 0 || size_t(disk) >= m_preview.size())
        return nullptr;
    return &m_preview[size_t(disk)];
}

PartitionInfo Engine::record(const Layout &layout, const Region &region) const
{
    PartitionInfo r{};
    r.StartingOffset = region.start;
    r.PartitionLength = region.length;
    r.PartitionClass = region.cls;
    r.part_num = region.partNum;
    r.disk_num = uint32_t(layout.diskNum);
    if (region.isFree) {
        r.PartitionType = PSI_Unallocated;
        return r;
    }
    const Partition &p = layout.partitions[size_t(region.partition)];
    r.PartitionType = p.systemId();
    if (p.letter && !p.hidden()) {
        r.DriveLetter[0] = p.letter;
        r.DriveLetter[1] = ':';
    }
    // -1: not known, for a file system whose own bitmaps cannot be trusted.
    r.FreeSectors = p.damaged ? -1 : int64_t(std::min(p.freeSectors, p.length));
    r.Attributes = uint8_t((p.active ? PA_Active : 0) | (p.hidden() ? PA_Hidden : 0)
                           | (p.inUse ? PA_System | PA_Boot : 0));
    for (size_t i = 0; i < p.label.size() && i < 129; ++i)
        r.VolumeLabel[i] = p.label[i];
    return r;
}

// ---- IEngine ---------------------------------------------------------------------------------

int Engine::GetInfoList(int max, uint32_t *list, int *count)
{
    if (!list || !count || max < 1)
        return VE_EINVAL;
    list[0] = 1; // the version of this interface
    *count = 1;
    return VE_OK;
}

int Engine::Release()
{
    delete this;
    return VE_OK;
}

int Engine::GetOpsInterface(IEngineOps **ops)
{
    if (!ops)
        return VE_EINVAL;
    *ops = this;
    return VE_OK;
}

int Engine::GetQueryInterface(IEngineQuery **query)
{
    if (!query)
        return VE_EINVAL;
    *query = this;
    return VE_OK;
}

int Engine::GetRecoveryInterface(IEngineRecovery **recovery)
{
    if (!recovery)
        return VE_EINVAL;
    *recovery = this;
    return VE_OK;
}

// ---- disks and records -----------------------------------------------------------------------

int Engine::OpGetDiskCount(int *count)
{
    Lock lock(m_lock);
    if (!count)
        return VE_EINVAL;
    *count = int(m_preview.size());
    return VE_OK;
}

int Engine::OpGetDiskGeometry(DiskGeometryInfo *geometry, int count)
{
    Lock lock(m_lock);
    if (!geometry || count < 0)
        return VE_EINVAL;
    for (int i = 0; i < count && size_t(i) < m_preview.size(); ++i) {
        geometry[i] = DiskGeometryInfo{};
        geometry[i].TracksPerCylinder = 255;
        geometry[i].SectorsPerTrack = 63;
        geometry[i].BytesPerSector = 512;
        geometry[i].DiskSize = m_preview[size_t(i)].sizeBytes;
    }
    return VE_OK;
}

int Engine::OpGetDiskIds(DiskIdEntry *ids, int count)
{
    Lock lock(m_lock);
    if (!ids || count < 0)
        return VE_EINVAL;
    for (int i = 0; i < count && size_t(i) < m_preview.size(); ++i) {
        ids[i] = DiskIdEntry{};
        ids[i].DiskId = uint32_t(i);
    }
    return VE_OK;
}

int Engine::OpGetPartitionCount(int diskId, int *count)
{
    Lock lock(m_lock);
    const Layout *layout = layoutOf(diskId);
    if (!count || !layout)
        return VE_EINVAL;
    *count = int(m_previewRegions[size_t(diskId)].size());
    return layout->error;
}

int Engine::OpGetPartitions(int diskId, PartitionInfo *records, int count)
{
    Lock lock(m_lock);
    const Layout *layout = layoutOf(diskId);
    if (!records || !layout || count < 0)
        return VE_EINVAL;
    const std::vector<Region> &regions = m_previewRegions[size_t(diskId)];
    for (size_t i = 0; i < regions.size() && i < size_t(count); ++i)
        records[i] = record(*layout, regions[i]);
    return layout->error;
}

int Engine::OpGetDiskPhyscialInfo(int position, DiskPhysicalInfo *info)
{
    Lock lock(m_lock);
    if (!info || position < 0 || size_t(position) >= m_disks.size())
        return VE_EINVAL;
    *info = DiskPhysicalInfo{};
    const Disk &d = m_disks[size_t(position)];
    struct stat st {};
    stat(d.path.c_str(), &st);
    // The information bar drops the first four characters of the identifier.
    copyText(info->Identifier, sizeof info->Identifier, "img:" + d.path);
    copyText(info->Model, sizeof info->Model, "Disk image file");
    copyText(info->Type, sizeof info->Type, "File");
    copyText(info->Serial, sizeof info->Serial,
             std::to_string(uint64_t(st.st_dev)) + "-" + std::to_string(uint64_t(st.st_ino)));
    info->Number = uint32_t(position);
    copyText(info->Scheme, sizeof info->Scheme, "MBR");
    return VE_OK;
}

int Engine::QueryFileSystemInfo(int disk, IFileSystemInfo **info, int part)
{
    Lock lock(m_lock);
    const Layout *layout = layoutOf(disk);
    if (!info || !layout)
        return VE_EINVAL;
    if (layout->error)
        return layout->error;
    const Partition *p = layout->findPartition(uint32_t(part));
    if (!p || !p->hasFileSystem())
        return VE_INVALID_FILESYSTEM;
    auto &answer = m_fsAnswers[{disk, part}];
    if (!answer)
        answer = std::make_unique<FileSystemInfoAnswer>();
    answer->set(int(p->sectorsPerCluster));
    *info = answer.get();
    return VE_OK;
}

// ---- questions -------------------------------------------------------------------------------

int Engine::QuerySupportActions(int disk, int part, uint32_t *mask)
{
    Lock lock(m_lock);
    if (mask)
        *mask = 0;
    const Layout *layout = layoutOf(disk);
    if (!mask || !layout)
        return VE_EINVAL;
    *mask = 0;
    if (layout->error)
        return layout->error;
    Region region;
    if (!findRegion(disk, uint32_t(part), region))
        return VE_EINVAL;
    refreshStaleHolders();
    const bool changeable = changeRefusal(disk) == VE_OK;
    if (region.isFree) {
        uint32_t classes = 0;
        OpGetSupportPartitionClass(disk, part, &classes);
        *mask = classes && changeable ? AF_Create : 0;
        return VE_OK;
    }
    const Partition &p = layout->partitions[size_t(region.partition)];
    if (!changeable) {
        // Only what reads the volume where it lies.
        *mask = (p.letter && !p.hidden() ? AF_Explore : 0) | (p.hasFileSystem() ? AF_Check : 0);
        return VE_OK;
    }
    uint32_t m = AF_Delete;
    if (FileSystemRules::formatMask(p.length))
        m |= AF_Format;
    uint64_t minLength = 0, maxLength = 0;
    limits(disk, part, &minLength, &maxLength);
    uint64_t from = 0, to = 0;
    layout->spaceAround(p, from, to);
    if (minLength < p.length || maxLength > p.length)
        m |= AF_Resize;
    if (from < p.footprintStart() || to > p.end())
        m |= AF_Move;
    if (p.hasFileSystem())
        m |= AF_CopyPartition | AF_SetLabel | AF_Check;
    if (p.cls == PC_Primary && !p.active)
        m |= AF_SetActive;
    if (p.hideable())
        m |= AF_Hide;
    if (p.hidden())
        m |= AF_Unhide;
    if (p.letter && !p.hidden())
        m |= AF_Explore;
    if (!p.hidden() && p.hasFileSystem())
        m |= AF_ChangeDriveLetter;
    if (p.isFat() && !p.hidden())
        m |= AF_Convert;
    // A damaged file system can be checked (read-only), but nothing is written inside it.
    if (p.damaged)
        m &= ~uint32_t(AF_CopyPartition | AF_SetLabel | AF_Convert);
    *mask = m;
    return VE_OK;
}

int Engine::QueryDiskSupportActions(int disk, uint32_t *mask)
{
    Lock lock(m_lock);
    if (mask)
        *mask = 0;
    const Layout *layout = layoutOf(disk);
    if (!mask || !layout)
        return VE_EINVAL;
    *mask = 0;
    if (layout->error)
        return layout->error;
    refreshStaleHolders();
    if (changeRefusal(disk) != VE_OK)
        return VE_OK;
    uint32_t m = 0;
    if (!layout->partitions.empty())
        m |= DAF_DeleteAllPartitions;
    for (const Layout &other : m_preview)
        if (&other != layout && !other.error && other.sizeBytes >= layout->sizeBytes
            && changeRefusal(other.diskNum) == VE_OK)
            m |= DAF_CopyDisk;
    for (const Region &r : m_previewRegions[size_t(disk)])
        if (r.isFree)
            m |= DAF_Recover;
    *mask = m;
    return VE_OK;
}

int Engine::OpGetSupportPartitionClass(int disk, int part, uint32_t *classMask)
{
    Lock lock(m_lock);
    if (classMask)
        *classMask = 0;
    const Layout *layout = layoutOf(disk);
    if (!classMask || !layout)
        return VE_EINVAL;
    *classMask = 0;
    if (layout->error)
        return layout->error;
    Region region;
    if (!findRegion(disk, uint32_t(part), region) || !region.isFree)
        return VE_EINVAL;
    if (region.cls == PC_Logical) {
        *classMask = PC_Logical;
        return VE_OK;
    }
    if (layout->firstFreeSlot() < 0)
        return VE_OK;
    *classMask = PC_Primary | (layout->hasExtended() ? 0 : PC_Logical);
    return VE_OK;
}

int Engine::OpGetFormatFilesystemType(uint64_t length, uint32_t *fsMask)
{
    if (!fsMask)
        return VE_EINVAL;
    *fsMask = FileSystemRules::formatMask(length);
    return VE_OK;
}

int Engine::OpGetPartitionLimits(int disk, int part, uint64_t *minLength, uint64_t *maxLength)
{
    Lock lock(m_lock);
    return limits(disk, part, minLength, maxLength);
}

int Engine::limits(int disk, int part, uint64_t *minLength, uint64_t *maxLength)
{
    if (minLength && maxLength)
        *minLength = *maxLength = 0;
    const Layout *layout = layoutOf(disk);
    if (!minLength || !maxLength || !layout)
        return VE_EINVAL;
    *minLength = *maxLength = 0;
    if (layout->error)
        return layout->error;
    Region region;
    if (!findRegion(disk, uint32_t(part), region))
        return VE_EINVAL;
    if (region.isFree) {
        *minLength = std::min(Layout::kCylinder, region.length);
        *maxLength = region.length;
        return VE_OK;
    }
    const Partition &p = layout->partitions[size_t(region.partition)];
    uint64_t from = 0, to = 0;
    layout->spaceAround(p, from, to);
    const uint64_t track = p.cls == PC_Logical ? Layout::kTrack : 0;
    // A FAT grows only as far as its allocation tables reach.
    *maxLength = std::min(to - from - track, std::max(p.length, p.maxLength));
    *minLength = std::min(p.length, std::max(p.minLength, Layout::kCylinder));
    return VE_OK;
}

int Engine::clusterQuery(uint32_t fsType, uint64_t length, uint32_t *minimum, uint32_t *deflt, uint32_t *maximum)
{
    if (!minimum || !deflt || !maximum)
        return VE_EINVAL;
    const ClusterRange r = FileSystemRules::clusters(fsType, length);
    *minimum = r.valid() ? r.minimum : 0;
    *deflt = r.valid() ? r.deflt : 0;
    *maximum = r.valid() ? r.maximum : 0;
    return r.valid() ? VE_OK : VE_INVALID_PARTITION_LENGTH;
}

int Engine::OpGetAvailableClusterSectorsFAT16(uint64_t length, uint32_t *minimum, uint32_t *deflt, uint32_t *maximum)
{
    return clusterQuery(FST_FAT16, length, minimum, deflt, maximum);
}

int Engine::OpGetAvailableClusterSectorsFAT32(uint64_t length, uint32_t *minimum, uint32_t *deflt, uint32_t *maximum)
{
    return clusterQuery(FST_FAT32, length, minimum, deflt, maximum);
}

int Engine::OpGetAvailableClusterSectorsNTFS(uint64_t length, uint32_t *minimum, uint32_t *deflt, uint32_t *maximum)
{
    return clusterQuery(FST_NTFS, length, minimum, deflt, maximum);
}

int Engine::OpGetAvailableDriveLetters(uint32_t *mask)
{
    Lock lock(m_lock);
    if (!mask)
        return VE_EINVAL;
    uint32_t m = 0x03FFFFFCu; // C..Z; A and B are the floppy letters, never given out
    for (const Layout &l : m_preview)
        for (const Partition &p : l.partitions)
            if (p.letter >= 'A' && p.letter <= 'Z' && !p.hidden())
                m &= ~(1u << (p.letter - 'A'));
    *mask = m;
    return VE_OK;
}

// ---- the queue -------------------------------------------------------------------------------

int Engine::enqueue(std::unique_ptr<Operation> op)
{
    if (m_busy)
        return VE_EBUSY;
    m_undoAfterCheck = false;
    if (m_queue.size() >= size_t(kMaxPendingOperations))
        return VE_PENDING_OPERATIONS;
    const bool convertPending = std::any_of(m_queue.begin(), m_queue.end(),
                                            [](const auto &q) { return q->type() == AF_Convert; });
    if (convertPending)
        return VE_PENDING_CONVERT;
    if (op->type() == AF_Convert && !m_queue.empty())
        return VE_PENDING_OPERATIONS;
    // Held since the disks were read (a mount, another writer): refused now, not at the commit.
    refreshHolders();
    int rc = VE_OK;
    for (int d : {op->disk(), op->sourceDisk()})
        if (d >= 0 && size_t(d) < m_disks.size() && (rc = changeRefusal(d)) != VE_OK)
            return rc;
    rc = op->validate(m_preview);
    if (rc != VE_OK)
        return rc;

    const int disk = op->disk();
    Region region;
    if (op->part() && m_preview[size_t(disk)].findRegion(op->part(), region))
        op->before = record(m_preview[size_t(disk)], region);
    else
        op->before.disk_num = uint32_t(disk);
    if (op->sourceDisk() >= 0 && m_preview[size_t(op->sourceDisk())].findRegion(op->sourcePart(), region))
        op->source = record(m_preview[size_t(op->sourceDisk())], region);

    std::vector<Layout> next = m_preview;
    const uint64_t start = op->preview(next);
    // A chain of more logicals than this is one no reader takes back (this one included).
    if (next[size_t(disk)].toTable().logicals.size() > MbrCodec::kMaxLogicals
        && next[size_t(disk)].toTable().logicals.size() > m_preview[size_t(disk)].toTable().logicals.size())
        return VE_INVALID_PARTITION_TYPE;
    op->after.disk_num = uint32_t(disk);
    for (const Region &r : next[size_t(disk)].regions())
        if (start && !r.isFree && r.start == start)
            op->after = record(next[size_t(disk)], r);
    m_queue.push_back(std::move(op));
    m_preview = std::move(next);
    previewChanged();
    return VE_OK;
}

int Engine::OpAddMove(int disk, int part, uint64_t startPos, uint64_t endPos)
{
    Lock lock(m_lock);
    return enqueue(std::make_unique<ResizeOperation>(AF_Move, disk, uint32_t(part), startPos, endPos));
}

int Engine::OpAddResize(int disk, int part, uint64_t StartPos, uint64_t EndPos)
{
    Lock lock(m_lock);
    return enqueue(std::make_unique<ResizeOperation>(AF_Resize, disk, uint32_t(part), StartPos, EndPos));
}

int Engine::OpAddRemove(int disk, int part, const RemovePartitionParam *param)
{
    Lock lock(m_lock);
    if (!param)
        return VE_EINVAL;
    return enqueue(std::make_unique<DeleteOperation>(disk, uint32_t(part), *param));
}

int Engine::OpAddCreate(int disk, int part, const CreatePartitionParam *param)
{
    Lock lock(m_lock);
    if (!param)
        return VE_EINVAL;
    return enqueue(std::make_unique<CreateOperation>(disk, uint32_t(part), *param));
}

int Engine::OpAddSetActive(int disk, int part, uint8_t flag)
{
    Lock lock(m_lock);
    return enqueue(std::make_unique<SetActiveOperation>(disk, uint32_t(part), flag != 0));
}

int Engine::OpAddHide(int disk, int part, char letter, uint8_t hide)
{
    Lock lock(m_lock);
    const char upper = (letter >= 'a' && letter <= 'z') ? char(letter - 32) : letter;
    return enqueue(std::make_unique<HideOperation>(disk, uint32_t(part), upper, hide != 0));
}

int Engine::OpAddFormat(int disk, int part, const FormatPartitionParam *param)
{
    Lock lock(m_lock);
    if (!param)
        return VE_EINVAL;
    return enqueue(std::make_unique<FormatOperation>(disk, uint32_t(part), *param));
}

int Engine::OpAddCopy(int disk, int part, const CopyPartitionParam *param)
{
    Lock lock(m_lock);
    if (!param)
        return VE_EINVAL;
    return enqueue(std::make_unique<CopyPartitionOperation>(disk, uint32_t(part), *param));
}

int Engine::OpAddSetLabel(int disk, int part, const char16_t *label)
{
    Lock lock(m_lock);
    if (!label)
        return VE_EINVAL;
    // The caller's buffer holds 260 characters; a label without its end within it is refused.
    const std::u16string text = Operation::text16(label, 260);
    if (text.size() == 260)
        return VE_EINVAL;
    return enqueue(std::make_unique<SetLabelOperation>(disk, uint32_t(part), text));
}

int Engine::OpAddChangeLetter(int disk, int part, char letter)
{
    Lock lock(m_lock);
    const char upper = (letter >= 'a' && letter <= 'z') ? char(letter - 32) : letter;
    return enqueue(std::make_unique<ChangeLetterOperation>(disk, uint32_t(part), upper));
}

int Engine::OpAddConvert(int disk, int part, const ConvertPartitionParam *param)
{
    Lock lock(m_lock);
    if (!param)
        return VE_EINVAL;
    // The conversion is judged from the volume itself when it is queued.
    DiskImage *image = disk >= 0 && size_t(disk) < m_disks.size() ? m_disks[size_t(disk)].image.get() : nullptr;
    return enqueue(std::make_unique<ConvertOperation>(disk, uint32_t(part), *param, image));
}

int Engine::OpAddDeleteAll(int disk, const RemovePartitionParam *param)
{
    Lock lock(m_lock);
    if (!param)
        return VE_EINVAL;
    return enqueue(std::make_unique<DeleteAllOperation>(disk, *param));
}

int Engine::OpCopyDisk(int sourceDisk, int destinationDisk, uint32_t letterMask)
{
    Lock lock(m_lock);
    return enqueue(std::make_unique<CopyDiskOperation>(sourceDisk, destinationDisk, letterMask));
}

int Engine::OpUndo()
{
    Lock lock(m_lock);
    if (m_busy)
        return VE_EBUSY;
    if (m_undoAfterCheck) {
        m_undoAfterCheck = false;
        return VE_OK;
    }
    if (m_queue.empty())
        return VE_EPERM;
    m_queue.pop_back();
    rebuildPreview();
    return VE_OK;
}

int Engine::OpDiscardAll()
{
    Lock lock(m_lock);
    if (m_busy)
        return VE_EBUSY; // the queue is being carried out
    m_undoAfterCheck = false;
    m_queue.clear();
    rebuildPreview();
    return VE_OK;
}

int Engine::OpGetPendingCount()
{
    Lock lock(m_lock);
    return int(m_queue.size());
}

int Engine::OpGetPendingOperation(IPendingOperation **item, int index)
{
    Lock lock(m_lock);
    if (!item || index < 0 || size_t(index) >= m_queue.size())
        return VE_EINVAL;
    *item = m_queue[size_t(index)].get();
    return VE_OK;
}

int Engine::SetNotifySink(INotifySink *sink)
{
    // Not the engine's lock: a commit holds no lock while it works, and this one is held only
    // around each callback, so once it is cleared no callback runs or follows.
    std::lock_guard<std::recursive_mutex> lock(m_sinkLock);
    m_sink = sink;
    return VE_OK;
}

// ---- commit ----------------------------------------------------------------------------------

int Engine::OpCommit()
{
    ProgressReporter reporter(&m_sink, &m_sinkLock);
    std::vector<Layout> live;
    bool needsRestart = false;
    {
        Lock lock(m_lock);
        if (m_busy)
            return VE_EBUSY;
        m_undoAfterCheck = false;
        // A repair that failed before is tried again first; while it cannot be finished, its
        // disk gets nothing else written to it.
        bool pending = false;
        for (const Disk &d : m_disks)
            pending = pending || d.repairPending;
        if (pending) {
            recoverJournals();
            reload();
            for (const auto &op : m_queue)
                for (int d : {op->disk(), op->sourceDisk()})
                    if (d >= 0 && size_t(d) < m_disks.size() && m_disks[size_t(d)].repairPending)
                        return VE_UPDATE_PARTITION;
        }
        // Partitions in use only change in the boot-time mode: the whole queue waits for it.
        std::vector<Layout> walk = m_base;
        for (const auto &op : m_queue) {
            for (const auto &t : op->touched(walk)) {
                const Partition *p = walk[size_t(t.first)].partitionAt(t.second);
                needsRestart = needsRestart || (p && p->inUse);
            }
            op->preview(walk);
        }
        if (!needsRestart) {
            m_busy = true;
            live = m_base;
        }
    }
    if (needsRestart) {
        // Not a failure: the queue stays as it is and waits for the boot-time mode, which the
        // caller offers on the sink's restart report.
        reporter.restartNeeded();
        return VE_OK;
    }

    // The work runs without the lock: other threads keep getting answers (the disks as the
    // queue leaves them) and are refused anything that would change the queue or the disks.
    auto ctx = commitContext(live, reporter);
    int rc = VE_OK;
    for (const auto &op : m_queue) {
        reporter.begin(op->type());
        // Another writer changed a table this engine read, or something came to hold the image
        // since the operation was queued: nothing more is written to it.
        {
            Lock lock(m_lock);
            refreshHolders();
            for (int d : {op->disk(), op->sourceDisk()})
                if (rc == VE_OK && d >= 0)
                    rc = changeRefusal(d);
        }
        for (int d : {op->disk(), op->sourceDisk()})
            if (rc == VE_OK && d >= 0)
                rc = ctx->checkTable(d);
        // A stop heard after the operation before had done its work (in its closing reports)
        // lands here: this one is begun and ended untouched, so the last operation the sink
        // heard begin is the one the stop kept from its work, and each answer tells what the
        // disks hold.
        if (rc == VE_OK && reporter.cancelled())
            rc = VE_CANCELLED;
        if (rc == VE_OK)
            rc = op->execute(*ctx);
        reporter.end();
        if (rc != VE_OK)
            break;
    }
    {
        Lock lock(m_lock);
        m_queue.clear();
        // An operation that failed half-way may have left work in its journal: a move to put
        // back, a table to write. It is done now, like after a kill, not at the next start. When
        // even that fails, the answer says the disk still waits for it.
        if (!recoverJournals() && rc != VE_OK)
            rc = VE_UPDATE_PARTITION;
        reload();
        m_busy = false;
    }
    reporter.result(rc);
    return rc;
}

int Engine::OpRestart2Native(int mode)
{
    (void)mode;
    {
        Lock lock(m_lock);
        m_undoAfterCheck = false; // the restart was chosen: no undo follows
    }
    // This stand-in never restarts the machine, so the boot-time mode is not available.
    return VE_EPERM;
}

const Partition *Engine::committedPartition(int disk, int part, int &rc) const
{
    const Layout *layout = layoutOf(disk);
    rc = VE_EINVAL;
    if (!layout)
        return nullptr;
    if (layout->error) {
        rc = layout->error;
        return nullptr;
    }
    const Partition *p = layout->findPartition(uint32_t(part));
    if (!p)
        return nullptr;
    for (const Partition &q : m_base[size_t(disk)].partitions) {
        if (q.start == p->start && q.length == p->length && q.fsType == p->fsType) {
            rc = VE_OK;
            return &q;
        }
    }
    rc = VE_PENDING_OPERATIONS; // it exists only once the queue has run
    return nullptr;
}

int Engine::OpCheckPartition(int disk, int part, int mode)
{
    // The check wizard (mode 1) checks a partition in use only in the boot-time mode; the
    // read-only look before a copy (mode 0) runs on it as it is.
    const bool needsBootTime = mode != 0;
    ProgressReporter reporter(&m_sink, &m_sinkLock);
    Partition target;
    {
        Lock lock(m_lock);
        if (m_busy)
            return VE_EBUSY;
        int rc = VE_OK;
        const Partition *p = committedPartition(disk, part, rc);
        if (!p)
            return rc;
        if (!p->hasFileSystem())
            return VE_INVALID_FILESYSTEM;
        target = *p;
        m_busy = !(target.inUse && needsBootTime);
        m_undoAfterCheck = !m_busy;
    }
    if (target.inUse && needsBootTime) {
        reporter.restartNeeded();
        return VE_EBUSY;
    }
    reporter.begin(AF_Check);
    DiskImage &image = *m_disks[size_t(disk)].image;
    const std::string name = shownName(disk, target);
    const auto text = [&](const std::string &line) { reporter.text(line); };
    int rc = jobs::checkFileSystem(image, target.start * 512, target.length * 512, text,
                                   reporter.jobProgress(0, needsBootTime ? 50 : 100), name);
    // The check the user asks for repairs what it found; the look before a copy changes nothing.
    // The answer stays 1: faults were found, and the lines say what became of them. A journal a
    // crash left is no fault, but the check read past it: the repair replays it too, and only
    // then is the answer the check's.
    const bool journal = rc == 0 && needsBootTime
                         && jobs::journalToRecover(image, target.start * 512, target.length * 512);
    bool repaired = false;
    if ((rc == 1 || journal) && needsBootTime) {
        // A disk something else holds (a mounted loop device, another writer) is only looked at.
        int refusal;
        {
            Lock lock(m_lock);
            refreshHolders();
            refusal = changeRefusal(disk);
        }
        std::vector<std::string> repairLines;
        const auto repairText = [&](const std::string &line) {
            repairLines.push_back(line);
            reporter.text(line);
        };
        const int repair = refusal != VE_OK ? refusal
                                            : jobs::repairFileSystem(image, target.start * 512, target.length * 512,
                                                                     repairText, reporter.jobProgress(50, 100), name);
        repaired = repair == VE_OK;
        if (journal && !repaired)
            rc = repair;
        // The tool's report is long and in its own terms: what it changed is said once more, last.
        if (repaired) {
            const std::vector<std::string> changes = jobs::CheckerReport::repairs(target.fsType, repairLines);
            reporter.text(name + " has been repaired" + (changes.empty() ? "." : ":"));
            for (const std::string &change : changes)
                reporter.text("- " + change);
        } else if (refusal != VE_OK) {
            reporter.text("The faults were not repaired: the disk is held elsewhere or cannot be written.");
        } else {
            reporter.text("The faults could not be repaired (" + std::to_string(repair) + ").");
        }
    }
    reporter.end();
    Lock lock(m_lock);
    m_busy = false;
    if (repaired)
        reload(); // its free space may have changed
    return rc;
}

// ---- recovery --------------------------------------------------------------------------------

int Engine::searchRegions(const std::vector<std::pair<int, Region>> &regions, bool complete,
                          ProgressReporter &reporter)
{
    uint64_t total = 0;
    for (const auto &r : regions)
        total += r.second.length;
    reporter.begin(0);
    uint64_t done = 0;
    int rc = VE_OK;
    for (const auto &entry : regions) {
        const int disk = entry.first;
        const Region &region = entry.second;
        auto found = [&](const jobs::FoundFileSystem &f) {
            PartitionInfo r{};
            r.StartingOffset = f.startSector;
            r.PartitionLength = f.info.sizeSectors;
            r.PartitionClass = region.cls;
            r.PartitionType = f.info.systemId;
            r.part_num = region.partNum;
            r.disk_num = uint32_t(disk);
            r.FreeSectors = int64_t(std::min(f.info.freeSectors, f.info.sizeSectors));
            for (size_t i = 0; i < f.info.label.size() && i < 129; ++i)
                r.VolumeLabel[i] = f.info.label[i];
            if (!f.needsCheck.empty())
                reporter.text("Found " + f.info.type + " at sector " + std::to_string(f.startSector) + " of disk "
                              + std::to_string(disk) + ", to be checked once recovered: " + f.needsCheck);
            // Written while the engine is busy searching: a recovery, its only reader, is refused meanwhile.
            m_copyAt[{disk, f.startSector}] = f.copyAt;
            reporter.found(r);
        };
        const uint64_t before = done;
        auto progress = [&](uint64_t d, uint64_t t) {
            // A region of 2 TiB has 2^32 sectors and 2^41 bytes: their product needs 128 bits.
            const uint64_t at = before + (t ? uint64_t((unsigned __int128)region.length * std::min(d, t) / t) : region.length);
            const uint32_t percent = uint32_t(total ? (unsigned __int128)at * ProgressReporter::kSteps / total : 0);
            // A percent of a large region may take long to read: a Stop is asked for meanwhile.
            return percent > reporter.done() ? reporter.advanceTo(percent) : reporter.stillWanted();
        };
        rc = jobs::searchRegion(*m_disks[size_t(disk)].image, region.start, region.length,
                                complete ? jobs::SearchMode::Complete : jobs::SearchMode::Quick, 63, 255, found,
                                progress);
        done += region.length;
        if (rc == VE_OK && reporter.cancelled())
            rc = VE_CANCELLED;
        if (rc != VE_OK)
            break;
    }
    reporter.end();
    return rc;
}

int Engine::search(int disk, int part, bool complete, INotifySink *sink)
{
    Region region;
    {
        Lock lock(m_lock);
        if (m_busy)
            return VE_EBUSY;
        if (!m_queue.empty())
            return VE_PENDING_OPERATIONS; // the free space searched must be free on the disk itself
        const Layout *layout = layoutOf(disk);
        if (!layout)
            return VE_EINVAL;
        if (layout->error)
            return layout->error;
        if (!layout->findRegion(uint32_t(part), region) || !region.isFree)
            return VE_EINVAL;
        m_busy = true;
    }
    ProgressReporter reporter(sink);
    const int rc = searchRegions({{disk, region}}, complete, reporter);
    reporter.result(rc);
    Lock lock(m_lock);
    m_busy = false;
    rememberFinds({{disk, region}}, reporter.finds());
    return rc;
}

int Engine::OpCompleteSearch(int disk, int part, INotifySink *sink)
{
    return search(disk, part, true, sink);
}

int Engine::OpQuickSearch(int disk, int part, INotifySink *sink)
{
    return search(disk, part, false, sink);
}

int Engine::OpAutoSearch(int reserved, INotifySink *sink)
{
    (void)reserved;
    std::vector<std::pair<int, Region>> regions;
    // A disk whose table cannot be read has no free space to search: what lies there could not
    // be given a partition without writing over a table this engine does not understand. Its
    // code answers the search once the other disks were searched, so that their finds stand
    // and the user still learns why that disk was passed over.
    int unreadable = VE_OK;
    {
        Lock lock(m_lock);
        if (m_busy)
            return VE_EBUSY;
        if (!m_queue.empty())
            return VE_PENDING_OPERATIONS;
        for (const Layout &l : m_preview) {
            if (l.error) {
                if (unreadable == VE_OK)
                    unreadable = l.error;
                continue;
            }
            for (const Region &r : l.regions())
                if (r.isFree)
                    regions.push_back({l.diskNum, r});
        }
        m_busy = true;
    }
    ProgressReporter reporter(sink);
    int rc = searchRegions(regions, false, reporter);
    // A stop or a failed read of a searched disk says more about this search than the disk
    // that was never searched.
    if (rc == VE_OK)
        rc = unreadable;
    reporter.result(rc);
    Lock lock(m_lock);
    m_busy = false;
    rememberFinds(regions, reporter.finds());
    return rc;
}

int Engine::OpRecoverPartitions(const PartitionInfo *finds, int count)
{
    std::vector<Layout> next;
    std::vector<bool> changed;
    std::vector<PartitionInfo> entries; // the finds as they will be given their partitions
    {
        Lock lock(m_lock);
        if (m_busy)
            return VE_EBUSY;
        if (!finds || count <= 0)
            return VE_EINVAL;
        if (!m_queue.empty())
            return VE_PENDING_OPERATIONS;
        next = m_base;
        changed.assign(next.size(), false);
        std::map<int, std::vector<FoundPlacement::Find>> placing;
        for (int i = 0; i < count; ++i) {
            const PartitionInfo &f = finds[i];
            const int disk = int(f.disk_num);
            if (disk < 0 || size_t(disk) >= next.size())
                return VE_EINVAL;
            if (next[size_t(disk)].error)
                return next[size_t(disk)].error;
            FoundPlacement::Find find;
            const int rc = placementOf(f, find);
            if (rc != VE_OK)
                return rc;
            find.wanted = true;
            placing[disk].push_back(find);
        }
        for (const PartitionInfo &f : m_finds) {
            const auto disk = placing.find(int(f.disk_num));
            FoundPlacement::Find find;
            if (disk != placing.end() && placementOf(f, find) == VE_OK)
                disk->second.push_back(find);
        }
        for (auto &disk : placing) {
            const int rc = FoundPlacement::place(next[size_t(disk.first)], disk.second);
            if (rc != VE_OK)
                return rc;
            changed[size_t(disk.first)] = true;
        }
        for (int i = 0; i < count; ++i) {
            Partition *made = next[finds[i].disk_num].partitionAt(finds[i].StartingOffset);
            if (!made)
                return VE_INVALID_PARTITION_TABLE;
            if (made->letter && Operation::letterFree(next, made->letter, made) != VE_OK)
                return VE_INVALID_DRIVE_LETTER;
            entries.push_back(finds[i]);
            entries.back().PartitionLength = made->length;
        }
        refreshHolders();
        for (size_t d = 0; d < next.size(); ++d) {
            const int refusal = changed[d] ? changeRefusal(int(d)) : VE_OK;
            if (refusal != VE_OK)
                return refusal;
        }
        // The volumes are judged without the lock, as a check is: the disks stay as they are
        // meanwhile, for everything that would change them is refused while the engine is busy.
        m_busy = true;
    }

    // A volume that is no longer whole where it stands is not given a partition back: the user
    // would get a broken volume and be told it was recovered. What its checker reports is left
    // to Check, which can repair it only once the partition is back.
    int rc = VE_OK;
    // A volume found through the copy of its boot sector or superblock is judged from that copy,
    // which goes back over its damaged primary with its partition, from one journal record.
    std::vector<jobs::PrimaryRestore> restores(entries.size());
    std::vector<bool> faulty(entries.size(), false);
    for (size_t i = 0; i < entries.size() && rc == VE_OK; ++i) {
        const PartitionInfo &e = entries[i];
        // The record is packed: its fields are read into values before a key binds to them.
        const std::pair<int, uint64_t> key(int(e.disk_num), uint64_t(e.StartingOffset));
        const auto copy = m_copyAt.find(key);
        rc = restores[i].judge(*m_disks[size_t(e.disk_num)].image, e.StartingOffset * 512, e.PartitionLength * 512,
                               familyOf(e.PartitionType), copy == m_copyAt.end() ? 0 : copy->second);
        if (rc == VE_OK && !restores[i].needed()) {
            bool f = false;
            rc = verifyFind(e, f);
            faulty[i] = f;
        }
    }

    std::unique_lock<std::recursive_mutex> lock(m_lock);
    m_busy = false;
    if (rc != VE_OK)
        return rc;
    // Everything was checked first: either all finds are written or none.
    const std::vector<Layout> before = m_base;
    ProgressReporter quiet(nullptr);
    std::vector<Layout> live = m_base;
    auto ctx = commitContext(live, quiet);
    for (size_t d = 0; d < next.size() && rc == VE_OK; ++d)
        if (changed[d])
            rc = commitWithRestores(*ctx, int(d), next[d], entries, restores);
    recoverJournals();
    reload();
    // A write that failed once the table was in place (the journal's closing record) leaves
    // every volume recovered, each judged whole before: that is the answer.
    if (rc != VE_OK && inTable(entries)) {
        std::fprintf(stderr, "velnar: a write failed (%d) after the recovered partitions were in the table\n", rc);
        rc = VE_OK;
    }
    if (rc != VE_OK)
        return rc;

    // A restore was judged from its copy alone: the volume's checker, where the volume now lies,
    // has the last word. The checks run without the lock, as the judging did.
    size_t rejected = entries.size();
    int verdict = 0;
    m_busy = true;
    lock.unlock();
    for (size_t i = 0; i < entries.size() && rejected == entries.size(); ++i) {
        if (!restores[i].needed())
            continue;
        verdict = jobs::checkFileSystem(*m_disks[entries[i].disk_num].image, entries[i].StartingOffset * 512,
                                        entries[i].PartitionLength * 512, jobs::LineSink(), jobs::Progress());
        if (verdict != VE_OK)
            rejected = i;
    }
    lock.lock();
    m_busy = false;
    if (rejected < entries.size())
        return putBackRestores(before, changed, entries, restores, rejected, verdict);

    for (size_t i = 0; i < entries.size(); ++i)
        if (restores[i].needed() || faulty[i])
            std::fprintf(stderr, "velnar: %s: the volume recovered at sector %llu needs a check: %s\n",
                         m_disks[entries[i].disk_num].path.c_str(), (unsigned long long)entries[i].StartingOffset,
                         restores[i].needed() ? "its start was restored from its copy"
                                              : "its checker reports faults, for Check to repair");
    return VE_OK;
}

int Engine::putBackRestores(const std::vector<Layout> &before, const std::vector<bool> &changed,
                            const std::vector<PartitionInfo> &entries, const std::vector<jobs::PrimaryRestore> &restores,
                            size_t rejected, int verdict)
{
    const PartitionInfo &r = entries[rejected];
    const std::string why = verdict == 1 ? "its checker finds faults in it"
                                         : "its checker could not run (" + std::to_string(verdict) + ")";
    std::fprintf(stderr, "velnar: %s: the volume at sector %llu is not recovered: restored from the copy of its start, %s; "
                         "the disks are put back as they were\n",
                 m_disks[r.disk_num].path.c_str(), (unsigned long long)r.StartingOffset, why.c_str());
    // Every start first, while the partitions the records name are still there; then the
    // tables. A kill in between leaves a partition holding its volume's damaged start as found.
    ProgressReporter quiet(nullptr);
    std::vector<Layout> live = m_base;
    auto ctx = commitContext(live, quiet);
    int rc = VE_OK;
    for (size_t i = 0; i < entries.size() && rc == VE_OK; ++i)
        if (restores[i].needed())
            rc = ctx->commitPatch(int(entries[i].disk_num), entries[i].StartingOffset * 512,
                                  entries[i].PartitionLength * 512, restores[i].before(),
                                  "a volume's start put back as it was found");
    for (size_t d = 0; d < before.size() && rc == VE_OK; ++d)
        if (changed[d])
            rc = ctx->commitLayout(int(d), before[d]);
    recoverJournals();
    reload();
    if (rc != VE_OK)
        std::fprintf(stderr, "velnar: a write failed (%d) while the recovery was put back\n", rc);
    return rc != VE_OK ? rc : VE_VOLUME_NEEDS_CHECK;
}

int Engine::verifyFind(const PartitionInfo &find, bool &faulty)
{
    DiskImage &image = *m_disks[size_t(find.disk_num)].image;
    const uint64_t offset = find.StartingOffset * 512, length = find.PartitionLength * 512;
    jobs::FileSystemInfo info;
    int rc = jobs::probeFileSystem(image, offset, length, info);
    if (rc != VE_OK)
        return rc;
    // The find must be the volume that is there, not a record of another kind or of nothing.
    if (info.systemId == 0 || info.systemId != familyOf(find.PartitionType))
        return VE_INVALID_FILESYSTEM;
    const volumes::VolumeCheck::Verdict verdict = volumes::VolumeCheck::check(image.fd(), offset, length);
    if (!verdict.consistent || verdict.lengthBytes > length)
        return VE_VOLUME_NEEDS_CHECK;
    // Whatever the checker makes of it (a dirty mark, a lost cluster, a checker that cannot run
    // here), the volume is one: it is recovered and the answer says so.
    faulty = jobs::checkFileSystem(image, offset, length, jobs::LineSink(), jobs::Progress()) != VE_OK;
    return VE_OK;
}

uint32_t Engine::familyOf(uint32_t mbrType)
{
    switch (mbrType) {
    case 0x01: case 0x11:
        return 0x01;
    case 0x04: case 0x06: case 0x0E: case 0x14: case 0x16: case 0x1E:
        return PSI_FAT16;
    case 0x0B: case 0x0C: case 0x1B: case 0x1C:
        return PSI_FAT32;
    case 0x07: case 0x17:
        return PSI_NTFS;
    default:
        return mbrType;
    }
}

uint64_t Engine::lostEbrOf(int disk, const PartitionInfo &find, MbrSlot &slot) const
{
    const uint64_t start = find.StartingOffset, length = find.PartitionLength;
    DiskImage &image = *m_disks[size_t(disk)].image;
    uint8_t sector[512];
    for (uint64_t distance : {uint64_t(2048), uint64_t(Layout::kTrack)}) {
        // Sector 0 is the MBR, whose first slot may well describe a volume at 2048.
        if (start <= distance || image.readSectors(start - distance, sector, 1) != VE_OK || !MbrCodec::hasSignature(sector)
            || jobs::BootSector::parse(sector).kind() != jobs::BootSector::Kind::None)
            continue;
        const auto slots = MbrCodec::decodeSlots(sector);
        if (slots[0].start == distance && slots[0].count >= length && familyOf(slots[0].type) == familyOf(find.PartitionType)
            && slots[2].isEmpty() && slots[3].isEmpty()) {
            slot = slots[0];
            return start - distance;
        }
    }
    return 0;
}

int Engine::placementOf(const PartitionInfo &f, FoundPlacement::Find &out) const
{
    const int disk = int(f.disk_num);
    const Layout &layout = m_base[size_t(disk)];
    if (f.PartitionLength == 0 || f.PartitionType == 0 || f.PartitionType > 0xFF || f.PartitionType == PSI_Unformatted
        || f.PartitionType == PSI_Unallocated || MbrCodec::isExtendedType(uint8_t(f.PartitionType)))
        return VE_INVALID_PARTITION_TYPE;
    const uint64_t start = f.StartingOffset, length = f.PartitionLength, end = start + length;
    if (start < Layout::kTrack || end < start || end > layout.usableEnd())
        return VE_INVALID_PARTITION_LENGTH;
    out = FoundPlacement::Find();
    out.volume.mbrType = recoveredType(disk, f);
    out.volume.start = start;
    out.volume.length = length;
    out.volume.letter = f.DriveLetter[0];
    out.remains = remainsOf(disk, f);
    // A volume made a little short of its partition (a formatter rounding to whole tracks) gets
    // its partition back as it was, where this engine or an EBR left behind still tells it. NTFS
    // keeps the copy of its boot sector in its partition's last sector: its find already reaches
    // there.
    const auto known = m_knownTypes.find({disk, start});
    MbrSlot slot;
    if (known != m_knownTypes.end() && known->second.type == out.volume.mbrType && known->second.length > length
        && familyOf(out.volume.mbrType) != PSI_NTFS)
        out.slotLength = known->second.length;
    else if (out.remains.ebrSector && lostEbrOf(disk, f, slot) && slot.count > length)
        out.slotLength = slot.count;
    return VE_OK;
}

void Engine::rememberFinds(const std::vector<std::pair<int, Region>> &regions, const std::vector<PartitionInfo> &found)
{
    auto within = [](const PartitionInfo &f, int disk, const Region &r) {
        return int(f.disk_num) == disk && f.StartingOffset >= r.start && f.StartingOffset < r.start + r.length;
    };
    auto stale = [&](const PartitionInfo &f) {
        for (const auto &searched : regions)
            if (within(f, searched.first, searched.second))
                return true;
        const Layout *layout = layoutOf(int(f.disk_num));
        if (layout)
            for (const Region &r : layout->regions())
                if (r.isFree && within(f, layout->diskNum, r))
                    return false;
        return true;
    };
    m_finds.erase(std::remove_if(m_finds.begin(), m_finds.end(), stale), m_finds.end());
    m_finds.insert(m_finds.end(), found.begin(), found.end());
}

bool Engine::inTable(const std::vector<PartitionInfo> &finds) const
{
    for (const PartitionInfo &f : finds) {
        bool held = false;
        for (const Partition &p : m_base[f.disk_num].partitions)
            held = held || (p.start == f.StartingOffset && p.length == f.PartitionLength);
        if (!held)
            return false;
    }
    return true;
}

FoundPlacement::Remains Engine::remainsOf(int disk, const PartitionInfo &find) const
{
    FoundPlacement::Remains remains;
    MbrSlot slot;
    remains.ebrSector = lostEbrOf(disk, find, slot);
    remains.active = (find.Attributes & PA_Active) || (remains.ebrSector && slot.status == 0x80);
    const auto known = m_knownTypes.find({disk, uint64_t(find.StartingOffset)});
    if (known != m_knownTypes.end() && known->second.length >= find.PartitionLength
        && familyOf(known->second.type) == familyOf(find.PartitionType))
        remains.active = remains.active || known->second.active;
    return remains;
}

uint8_t Engine::recoveredType(int disk, const PartitionInfo &find) const
{
    const uint32_t family = familyOf(find.PartitionType);
    const uint64_t start = find.StartingOffset, length = find.PartitionLength;
    // The entry this engine last read there, as long as it runs.
    const auto known = m_knownTypes.find({disk, start});
    if (known != m_knownTypes.end() && known->second.length >= length && familyOf(known->second.type) == family)
        return known->second.type;
    // The EBR another tool left a track or a MiB before a logical it removed from the chain.
    MbrSlot slot;
    if (lostEbrOf(disk, find, slot))
        return slot.type;
    DiskImage &image = *m_disks[size_t(disk)].image;
    uint8_t sector[512];
    // A FAT boot sector some systems made marks a partition they address by LBA in its third
    // byte; FAT32 is addressed that way by every system that reads it, and tools give it 0x0C.
    const bool lbaMark = image.readSectors(start, sector, 1) == VE_OK && sector[2] == 0x0E;
    if (family == PSI_FAT32)
        return 0x0C;
    if (family == PSI_FAT16 && lbaMark)
        return 0x0E;
    return uint8_t(find.PartitionType);
}

} // namespace velnar
