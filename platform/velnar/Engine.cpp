#include "Engine.h"

#include "CommitContext.h"
#include "FileSystemRules.h"
#include "Journal.h"
#include "JournalRecovery.h"
#include "ProgressReporter.h"
#include "Sidecar.h"
#include "jobs/Jobs.h"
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

#include <sys/stat.h>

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
        // One writer per image: a second engine lists the disk but queues nothing against it.
        d.lockedElsewhere = d.image->isOpen() && !d.image->tryLock();
        d.journal = std::make_unique<Journal>(Journal::pathFor(path));
        m_disks.push_back(std::move(d));
    }
    // Copies that the checker or the formatter held when a process was killed; the resizer's
    // lie beside the image and go with its journal.
    jobs::TempFolder::clearAbandoned();
    recoverJournals();
    reload();
}

Engine::~Engine() = default;

void Engine::recoverJournals()
{
    for (Disk &d : m_disks) {
        if (!d.image->isOpen() || d.lockedElsewhere)
            continue;
        std::string report;
        const int rc = JournalRecovery::run(*d.image, *d.journal, Sidecar::pathFor(d.path), report);
        if (!report.empty())
            std::fprintf(stderr, "velnar: %s: %s\n", d.path.c_str(), report.c_str());
        (void)rc; // a failed repair keeps its journal and is tried again at the next start
    }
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
    rebuildPreview();
}

void Engine::rebuildPreview()
{
    m_preview = m_base;
    for (const auto &op : m_queue)
        op->preview(m_preview);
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
    *count = int(layout->regions().size());
    return layout->error;
}

int Engine::OpGetPartitions(int diskId, PartitionInfo *records, int count)
{
    Lock lock(m_lock);
    const Layout *layout = layoutOf(diskId);
    if (!records || !layout || count < 0)
        return VE_EINVAL;
    const auto regions = layout->regions();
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
    if (!layout->findRegion(uint32_t(part), region))
        return VE_EINVAL;
    if (region.isFree) {
        uint32_t classes = 0;
        OpGetSupportPartitionClass(disk, part, &classes);
        *mask = classes ? AF_Create : 0;
        return VE_OK;
    }
    const Partition &p = layout->partitions[size_t(region.partition)];
    uint32_t m = AF_Delete;
    if (FileSystemRules::formatMask(p.length))
        m |= AF_Format;
    uint64_t minLength = 0, maxLength = 0;
    limits(disk, part, &minLength, &maxLength); // the estimate will do for offering a resize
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
    uint32_t m = 0;
    if (!layout->partitions.empty())
        m |= DAF_DeleteAllPartitions;
    for (const Layout &other : m_preview)
        if (&other != layout && !other.error && other.sizeBytes >= layout->sizeBytes)
            m |= DAF_CopyDisk;
    for (const Region &r : layout->regions())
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
    if (!layout->findRegion(uint32_t(part), region) || !region.isFree)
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
    settleMinimum(disk, part);
    return limits(disk, part, minLength, maxLength);
}

void Engine::settleMinimum(int disk, int part)
{
    const Layout *layout = layoutOf(disk);
    const Partition *p = layout ? layout->findPartition(uint32_t(part)) : nullptr;
    if (!p || p->minLengthExact || m_busy)
        return;
    Partition *base = m_base[size_t(disk)].partitionAt(p->start);
    if (!base || base->length != p->length || base->fsType != p->fsType || base->minLengthExact)
        return; // the queue changes it: its estimate stands until the queue is carried out
    DiskImage &image = *m_disks[size_t(disk)].image;
    const uint64_t bytes = jobs::minimumFileSystemLength(image, base->start * 512, base->length * 512);
    base->minLength = std::min<uint64_t>((bytes + 511) / 512, base->length);
    base->minLengthExact = true;
    rebuildPreview();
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
    if (!layout->findRegion(uint32_t(part), region))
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
    if (op->type() == AF_Resize || op->type() == AF_Move)
        settleMinimum(op->disk(), int(op->part()));
    int rc = op->validate(m_preview);
    if (rc != VE_OK)
        return rc;
    for (int d : {op->disk(), op->sourceDisk()})
        if (d >= 0 && size_t(d) < m_disks.size() && m_disks[size_t(d)].lockedElsewhere)
            return VE_EBUSY; // another engine works on it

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
    return enqueue(std::make_unique<ConvertOperation>(disk, uint32_t(part), *param));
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
        // Another writer changed a table this engine read: nothing more is written to it.
        for (int d : {op->disk(), op->sourceDisk()})
            if (rc == VE_OK && d >= 0)
                rc = ctx->checkTable(d);
        if (rc == VE_OK)
            rc = op->execute(*ctx);
        reporter.end();
        if (rc == VE_OK && reporter.cancelled())
            rc = VE_CANCELLED; // it finished its step; the rest of the queue does not run
        if (rc != VE_OK)
            break;
    }
    {
        Lock lock(m_lock);
        m_queue.clear();
        // An operation that failed half-way may have left work in its journal: a move to put
        // back, a table to write. It is done now, not at the next start.
        recoverJournals();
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
    const int rc = jobs::checkFileSystem(*m_disks[size_t(disk)].image, target.start * 512, target.length * 512,
                                         [&](const std::string &line) { reporter.text(line); },
                                         reporter.jobProgress(0, 100));
    reporter.end();
    Lock lock(m_lock);
    m_busy = false;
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
            reporter.found(r);
        };
        const uint64_t before = done;
        auto progress = [&](uint64_t d, uint64_t t) {
            const uint64_t at = before + (t ? region.length * std::min(d, t) / t : region.length);
            return reporter.advanceTo(uint32_t(total ? at * ProgressReporter::kSteps / total : 0));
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
    reporter.result(rc);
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
    Lock lock(m_lock);
    m_busy = false;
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
    {
        Lock lock(m_lock);
        if (m_busy)
            return VE_EBUSY;
        if (!m_queue.empty())
            return VE_PENDING_OPERATIONS;
        for (const Layout &l : m_preview)
            if (!l.error)
                for (const Region &r : l.regions())
                    if (r.isFree)
                        regions.push_back({l.diskNum, r});
        m_busy = true;
    }
    ProgressReporter reporter(sink);
    const int rc = searchRegions(regions, false, reporter);
    Lock lock(m_lock);
    m_busy = false;
    return rc;
}

int Engine::OpRecoverPartitions(const PartitionInfo *finds, int count)
{
    Lock lock(m_lock);
    if (m_busy)
        return VE_EBUSY;
    if (!finds || count <= 0)
        return VE_EINVAL;
    if (!m_queue.empty())
        return VE_PENDING_OPERATIONS;
    std::vector<Layout> next = m_base;
    std::vector<bool> changed(next.size(), false);
    for (int i = 0; i < count; ++i) {
        const PartitionInfo &f = finds[i];
        const int disk = int(f.disk_num);
        if (disk < 0 || size_t(disk) >= next.size())
            return VE_EINVAL;
        Layout &layout = next[size_t(disk)];
        if (layout.error)
            return layout.error;
        if (f.PartitionLength == 0 || f.PartitionType == 0 || f.PartitionType > 0xFF
            || f.PartitionType == PSI_Unformatted || f.PartitionType == PSI_Unallocated
            || MbrCodec::isExtendedType(uint8_t(f.PartitionType)))
            return VE_INVALID_PARTITION_TYPE;
        const uint64_t start = f.StartingOffset, end = f.StartingOffset + f.PartitionLength;
        if (start < Layout::kTrack || end < start || end > layout.usableEnd())
            return VE_INVALID_PARTITION_LENGTH;
        const bool inside = layout.hasExtended() && start >= layout.extStart + Layout::kTrack && end <= layout.extEnd();
        const bool crossesContainer = layout.hasExtended() && !inside && start < layout.extEnd() && end > layout.extStart;
        const uint64_t footprint = inside ? start - Layout::kTrack : start;
        bool overlaps = crossesContainer;
        for (const Partition &p : layout.partitions)
            if ((p.cls == PC_Logical) == inside && footprint < p.end() && p.footprintStart() < end)
                overlaps = true;
        if (overlaps)
            return VE_INVALID_PARTITION_TABLE;
        Partition made;
        made.mbrType = uint8_t(f.PartitionType);
        made.start = start;
        made.length = f.PartitionLength;
        const char letter = f.DriveLetter[0];
        if (inside) {
            made.cls = PC_Logical;
            made.ebrSector = footprint;
        } else if (layout.firstFreeSlot() >= 0) {
            made.cls = PC_Primary;
            made.number = layout.firstFreeSlot() + 1;
        } else {
            return VE_TOO_MANY_PRIMARY;
        }
        if (letter && Operation::letterFree(next, letter) != VE_OK)
            return VE_INVALID_DRIVE_LETTER;
        made.letter = letter;
        layout.partitions.push_back(made);
        layout.normalize();
        changed[size_t(disk)] = true;
    }
    // Everything was checked first: either all finds are written or none.
    for (size_t d = 0; d < next.size(); ++d)
        if (changed[d] && m_disks[d].lockedElsewhere)
            return VE_EBUSY;
    ProgressReporter quiet(nullptr);
    std::vector<Layout> live = m_base;
    auto ctx = commitContext(live, quiet);
    int rc = VE_OK;
    for (size_t d = 0; d < next.size() && rc == VE_OK; ++d)
        if (changed[d])
            rc = ctx->commitLayout(int(d), next[d]);
    recoverJournals();
    reload();
    return rc;
}

} // namespace velnar
