/*
 * Plays a partitioning engine from scripted data: a client enters through initVelnar, asks the
 * object for its other interfaces and calls those. Each scripted operation goes through log(),
 * which records the call and looks up its result. Queueing requests then pass through queueChange,
 * which adds an item that undo, discard or a successful commit removes, while commit, check and
 * the searches replay callbacks through runCallbacks. Disks and queue are guarded by m_stateMutex
 * and the log by m_logMutex; where both are held, the state lock is taken first, and that order
 * must stay to avoid deadlock.
 */
#include "FakeEngine.h"

#include <algorithm>
#include <cstring>
#include <sstream>

// A borrowed pointer, not an owner: installInto sets it, initVelnar reads it and the destructor
// clears it.
FakeEngine *FakeEngine::s_current = nullptr;

// The queue owns these items and clients get raw pointers to them, so a pointer dies when its item
// is undone, discarded, committed or replaced. The getters accept null and then write nothing.
class FakeEngine::PendingItem : public IPendingOperation
{
public:
    explicit PendingItem(const Pending &p) : m_p(p) {}
    int Reserved0() override { return 0; }
    int GetType() override { return m_p.type; }
    int GetPartition(PartitionInfo *before) override { if (before) *before = m_p.before; return 0; }
    int GetResultPartition(PartitionInfo *after) override { if (after) *after = m_p.after; return 0; }
    int GetCopySource(PartitionInfo *source) override { if (source) *source = m_p.source; return 0; }
    int GetSourceDisk() override { return m_p.sourceDisk; }
    int GetDisk() override { return m_p.disk; }

private:
    // A copy, so later changes to the disks' records do not alter an operation already queued.
    Pending m_p;
};

// Keeps the cluster size as it was when queried; changing sectorsPerCluster later does not affect
// an object already handed out.
class FakeEngine::FileSystemInfo : public IFileSystemInfo
{
public:
    explicit FileSystemInfo(int sectors) : m_sectors(sectors) {}
    int Reserved0() override { return 0; }
    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    int GetSectorsPerCluster() override { return m_sectors; }

private:
    int m_sectors;
};

namespace {

// Joins the values with single spaces, so args(2, 1, 7) gives "2 1 7". Values of type char or
// uint8_t would be streamed as characters, which is why callers cast them to int.
template <class... Args>
std::string args(Args... values)
{
    std::ostringstream out;
    // The comma fold runs left to right and clears the flag after the first value, so just the
    // later ones get a space in front.
    bool first = true;
    ((out << (first ? "" : " ") << values, first = false), ...);
    return out.str();
}

} // namespace

FakeEngine::FakeEngine() = default;

FakeEngine::~FakeEngine()
{
    // If a second engine has been installed meanwhile, destroying the first must not uninstall it.
    if (s_current == this)
        s_current = nullptr;
}

int FakeEngine::initVelnar(IEngine **engine)
{
    // With no engine installed nothing is logged and *engine is left as it was; a scripted
    // failure, by contrast, is logged and sets it to null.
    if (!s_current)
        return VE_ENOSYS;
    const int r = s_current->log("InitVelnar", "");
    if (engine)
        *engine = r == 0 ? static_cast<IEngine *>(s_current) : nullptr;
    return r;
}

PartitionInfo FakeEngine::record(uint32_t disk, uint32_t part, uint64_t start, uint64_t length, uint32_t type,
                                 char letter, const std::u16string &label, int64_t freeSectors,
                                 uint32_t partitionClass, uint8_t attributes)
{
    // Zeroes the whole record first, so fields without a parameter, and the drive letter when none
    // is given, read as zero.
    PartitionInfo r{};
    r.StartingOffset = start;
    r.PartitionLength = length;
    r.PartitionClass = partitionClass;
    r.PartitionType = type;
    r.part_num = part;
    r.disk_num = disk;
    if (letter) {
        r.DriveLetter[0] = letter;
        r.DriveLetter[1] = ':';
    }
    r.FreeSectors = freeSectors;
    r.Attributes = attributes;
    // At most 129 units are copied into 130, so the last stays zero and ends the text; a longer
    // label is cut. The memcpy then moves the whole array, so VolumeLabel must be at least that
    // large.
    char16_t units[130] = {};
    std::copy_n(label.begin(), std::min<size_t>(label.size(), 129), units);
    std::memcpy(r.VolumeLabel, units, sizeof units);
    return r;
}

// The reference points into the disks vector, so the next addDisk may invalidate it; fill in the
// records before adding another disk. The order of adding becomes the disk's position, while id is
// the number partition calls use.
FakeEngine::Disk &FakeEngine::addDisk(uint32_t id, uint64_t sizeBytes)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    Disk d;
    d.id = id;
    d.geometry.TracksPerCylinder = 255;
    d.geometry.SectorsPerTrack = 63;
    d.geometry.BytesPerSector = 512;
    d.geometry.DiskSize = sizeBytes;
    const std::string model = "Fake disk " + std::to_string(id);
    // Copying one byte less than the size leaves the zero from the initialised struct as
    // terminator.
    std::strncpy(d.physical.Model, model.c_str(), sizeof d.physical.Model - 1);
    disks.push_back(d);
    return disks.back();
}

// Adds the item without logging, scripted result or limit check. queueChange makes those checks
// before it comes here, already holding the recursive lock.
void FakeEngine::queueOperation(const Pending &item)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    m_queue.push_back(std::make_unique<PendingItem>(item));
}

std::vector<std::string> FakeEngine::callLog() const
{
    // Returns a copy made under the lock, so the caller can walk through it while other threads go
    // on logging.
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_calls;
}

// Matches a whole entry or one followed by a space. "OpAddHide 2 1" thus counts calls for part 1
// but not for part 10, and "OpAdd" alone counts none of the OpAdd calls.
int FakeEngine::callCount(const std::string &operation) const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return int(std::count_if(m_calls.begin(), m_calls.end(), [&](const std::string &call) {
        return call == operation || call.rfind(operation + " ", 0) == 0;
    }));
}

std::vector<int> FakeEngine::sinkAnswers() const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_sinkAnswers;
}

// Records the call before looking up its result, so failing calls appear in the log too. It takes
// just the log lock and can be called with or without the state lock.
int FakeEngine::log(const std::string &operation, const std::string &arguments)
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_calls.push_back(arguments.empty() ? operation : operation + " " + arguments);
    const auto it = m_results.find(operation);
    return it == m_results.end() ? 0 : it->second;
}

// Searches by disk number, not position. The pointer leads into the disk's records and is good
// only until they change, so use it while holding the state lock.
const PartitionInfo *FakeEngine::findRecord(int disk, int part) const
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    for (const Disk &d : disks) {
        if (int(d.id) != disk)
            continue;
        for (const PartitionInfo &r : d.records) {
            if (int(r.part_num) == part)
                return &r;
        }
    }
    return nullptr;
}

int FakeEngine::queueChange(const std::string &operation, const std::string &arguments, int type, int disk, int part)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    // Logging comes first, so a request refused by script or by a full queue still leaves a trace.
    // Neither refusal adds an item.
    const int r = log(operation, arguments);
    if (r != 0)
        return r;
    if (m_queue.size() >= size_t(kMaxPendingOperations))
        return VE_PENDING_OPERATIONS;
    Pending p;
    p.type = type;
    p.disk = disk;
    // An unknown disk or part is not refused: the item is queued with zeroed records. A wrong
    // position sent by a dialog therefore shows up in the queue. For a known one, before and after
    // are equal, as the fake works out no new layout.
    if (const PartitionInfo *found = findRecord(disk, part)) {
        p.before = *found;
        p.after = *found;
    }
    queueOperation(p);
    return 0;
}

// Callers must not hold the state lock, or another thread could not call in while the sink runs.
// The result is worked out beforehand and returned unless a progress callback cancels, so a
// scripted failure still plays its callbacks.
int FakeEngine::runCallbacks(const std::string &operation, INotifySink *sink, int result)
{
    // The script is copied under the lock, so the loop below needs no lock to read it.
    std::vector<Callback> script;
    {
        std::lock_guard<std::recursive_mutex> state(m_stateMutex);
        const auto it = m_scripts.find(operation);
        if (it != m_scripts.end())
            script = it->second;
    }
    // Without a sink there is nobody to call, and no answers are recorded.
    if (!sink)
        return result;
    // Unlocked while the sink runs: its receivers may ask the engine again.
    for (const Callback &cb : script) {
        // Stays null unless the callback carries text or a record; for a text state, hasRecord is
        // not looked at.
        void *c = nullptr;
        if (cb.state == Nt_TextInfo) {
            // Up to 511 bytes are copied and the last byte of the buffer is never written, so it
            // stays zero and ends even a text that was cut.
            std::strncpy(m_textBuffer, cb.text.c_str(), sizeof m_textBuffer - 1);
            c = m_textBuffer;
        } else if (cb.hasRecord) {
            m_recordBuffer = cb.record;
            c = &m_recordBuffer;
        }
        const int answer = sink->OnStateChanged(cb.state, cb.a, cb.b, c);
        // A receiver that kept the pointer instead of copying now reads X characters or 0x5A
        // bytes, which makes the mistake visible.
        std::memset(m_textBuffer, 'X', sizeof m_textBuffer - 1);
        std::memset(&m_recordBuffer, 0x5A, sizeof m_recordBuffer);
        {
            std::lock_guard<std::mutex> lock(m_logMutex);
            m_sinkAnswers.push_back(answer);
        }
        // Just a progress callback can cancel, by answering -1. The remaining callbacks are
        // dropped and the prepared result is replaced; -1 to another state is merely recorded.
        if (cb.state == Nt_OpProgress && answer == -1)
            return VE_CANCELLED;
    }
    return result;
}

// --- IEngine ---

int FakeEngine::GetInfoList(int max, uint32_t *list, int *count)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("GetInfoList", args(max));
    // One entry is written whatever max says, so list needs room for at least one.
    if (r == 0 && list && count) {
        list[0] = 0x56454C;
        *count = 1;
    }
    return r;
}

int FakeEngine::Release()
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    // The scripted result is ignored and the object stays alive, since the test owns it.
    log("Release", "");
    ++m_releaseCount;
    return 0;
}

int FakeEngine::GetOpsInterface(IEngineOps **ops)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    // Null is handed out in two cases: with a scripted error, or with result 0 when
    // handOutNullInterfaces is set. The second lets a test offer success without an interface. The
    // two getters below work alike.
    const int r = log("GetOpsInterface", "");
    if (ops)
        *ops = r == 0 && !handOutNullInterfaces ? static_cast<IEngineOps *>(this) : nullptr;
    return r;
}

int FakeEngine::GetQueryInterface(IEngineQuery **query)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("GetQueryInterface", "");
    if (query)
        *query = r == 0 && !handOutNullInterfaces ? static_cast<IEngineQuery *>(this) : nullptr;
    return r;
}

int FakeEngine::GetRecoveryInterface(IEngineRecovery **recovery)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("GetRecoveryInterface", "");
    if (recovery)
        *recovery = r == 0 && !handOutNullInterfaces ? static_cast<IEngineRecovery *>(this) : nullptr;
    return r;
}

// --- IEngineOps ---

int FakeEngine::QuerySupportActions(int disk, int part, uint32_t *mask)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("QuerySupportActions", args(disk, part));
    // Written even when the result is an error, unlike the masks of the query interface.
    if (mask)
        *mask = actionMask;
    return r;
}

int FakeEngine::SetNotifySink(INotifySink *sink)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("SetNotifySink", sink ? "sink" : "null");
    // Stored whatever the result is. The sink is not owned and is used by later commits and
    // checks, so it must outlive them or be replaced with null first.
    m_sink = sink;
    return r;
}

int FakeEngine::OpAddMove(int disk, int part, uint64_t startPos, uint64_t endPos)
{
    // The lock is recursive, so queueChange and the helpers beneath it can take it again on this
    // thread.
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    return queueChange("OpAddMove", args(disk, part, startPos, endPos), AF_Move, disk, part);
}

int FakeEngine::OpAddResize(int disk, int part, uint64_t StartPos, uint64_t EndPos)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    return queueChange("OpAddResize", args(disk, part, StartPos, EndPos), AF_Resize, disk, part);
}

int FakeEngine::OpAddRemove(int disk, int part, const RemovePartitionParam *param)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    // A missing param is logged as -1 to tell it from a real 0, giving "OpAddRemove 2 1 -1 -1".
    return queueChange("OpAddRemove", args(disk, part, param ? int(param->DestroyData) : -1, param ? int(param->DectoryLevel) : -1),
                       AF_Delete, disk, part);
}

int FakeEngine::OpAddCreate(int disk, int part, const CreatePartitionParam *param)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    return queueChange("OpAddCreate", args(disk, part, param ? param->StartOffSet : 0, param ? param->PartitionLenght : 0),
                       AF_Create, disk, part);
}

int FakeEngine::OpAddSetActive(int disk, int part, uint8_t flag)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    return queueChange("OpAddSetActive", args(disk, part, int(flag)), AF_SetActive, disk, part);
}

int FakeEngine::OpAddHide(int disk, int part, char letter, uint8_t hide)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    // One call serves both directions, and the flag picks the queued type. The letter is logged as
    // a number: hiding with 'E' on disk 2, part 1 gives "OpAddHide 2 1 69 1".
    return queueChange("OpAddHide", args(disk, part, int(letter), int(hide)), hide ? AF_Hide : AF_Unhide, disk, part);
}

int FakeEngine::OpAddFormat(int disk, int part, const FormatPartitionParam *param)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    return queueChange("OpAddFormat", args(disk, part, param ? param->PartitionFilesystemType : 0), AF_Format, disk, part);
}

int FakeEngine::OpGetDiskCount(int *count)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("OpGetDiskCount", "");
    if (r == 0 && count)
        *count = int(disks.size());
    return r;
}

int FakeEngine::OpGetDiskGeometry(DiskGeometryInfo *geometry, int count)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("OpGetDiskGeometry", args(count));
    // Fills the smaller of count and the number of disks and leaves further entries untouched.
    // Index i here and in OpGetDiskIds means the same disk.
    for (int i = 0; r == 0 && geometry && i < count && size_t(i) < disks.size(); ++i)
        geometry[i] = disks[size_t(i)].geometry;
    return r;
}

int FakeEngine::OpGetDiskIds(DiskIdEntry *ids, int count)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("OpGetDiskIds", args(count));
    for (int i = 0; r == 0 && ids && i < count && size_t(i) < disks.size(); ++i) {
        ids[i] = DiskIdEntry{};
        ids[i].DiskId = disks[size_t(i)].id;
    }
    return r;
}

int FakeEngine::OpGetPartitionCount(int diskId, int *count)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("OpGetPartitionCount", args(diskId));
    // For an unknown disk the loop matches nothing: *count keeps the caller's value and the result
    // is still 0.
    for (const Disk &d : disks) {
        if (r == 0 && count && int(d.id) == diskId)
            *count = int(d.records.size());
    }
    return r;
}

int FakeEngine::OpGetPartitions(int diskId, PartitionInfo *records, int count)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("OpGetPartitions", args(diskId, count));
    for (const Disk &d : disks) {
        if (r != 0 || !records || int(d.id) != diskId)
            continue;
        for (int i = 0; i < count && size_t(i) < d.records.size(); ++i)
            records[i] = d.records[size_t(i)];
    }
    return r;
}

int FakeEngine::QueryFileSystemInfo(int disk, IFileSystemInfo **info, int part)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("QueryFileSystemInfo", args(disk, part));
    // Each query replaces the object, even a failing one, so a pointer from an earlier query is no
    // longer valid.
    m_fsInfo = std::make_unique<FileSystemInfo>(sectorsPerCluster);
    if (info)
        *info = r == 0 ? m_fsInfo.get() : nullptr;
    return r;
}

int FakeEngine::OpUndo()
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("OpUndo", "");
    // Undo on an empty queue changes nothing and still succeeds.
    if (r == 0 && !m_queue.empty())
        m_queue.pop_back();
    return r;
}

int FakeEngine::OpCommit()
{
    // No state lock is held here, because the sink may call back. The sink is fetched once, so one
    // registered during the callbacks is first used by the next long call.
    const int r = runCallbacks("OpCommit", registeredSink(), log("OpCommit", ""));
    // A failed or cancelled commit keeps the queue. A successful one empties it but leaves the
    // disks' records as they were.
    if (r == 0) {
        std::lock_guard<std::recursive_mutex> state(m_stateMutex);
        m_queue.clear();
    }
    return r;
}

int FakeEngine::OpGetDiskPhyscialInfo(int position, DiskPhysicalInfo *info)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("OpGetDiskPhyscialInfo", args(position));
    // Takes a position, not a disk number: if disk 2 was added first, its data is at 0.
    if (r == 0 && info && position >= 0 && size_t(position) < disks.size())
        *info = disks[size_t(position)].physical;
    return r;
}

int FakeEngine::QueryDiskSupportActions(int disk, uint32_t *mask)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("QueryDiskSupportActions", args(disk));
    if (mask)
        *mask = diskActionMask;
    return r;
}

int FakeEngine::OpAddCopy(int disk, int part, const CopyPartitionParam *param)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    // The item is queued under the destination disk, but part is still the source's number.
    const int r = queueChange("OpAddCopy", args(disk, part, param ? param->DestinationDisk : 0, param ? param->DestinationPart : 0),
                              AF_CopyPartition, param ? int(param->DestinationDisk) : disk, part);
    if (r == 0) {
        if (const PartitionInfo *source = findRecord(disk, part)) {
            Pending p;
            p.type = AF_CopyPartition;
            p.disk = param ? int(param->DestinationDisk) : disk;
            p.source = *source;
            // The lock is still held, so back() is the item just queued. It is replaced by one
            // that carries the source record and zeroed before and after; if the source is
            // unknown, the first item stays.
            m_queue.back() = std::make_unique<PendingItem>(p);
        }
    }
    return r;
}

int FakeEngine::OpAddSetLabel(int disk, int part, const char16_t *label)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    std::string ascii;
    // Stops at the zero or after 260 units, and a null label gives an empty text. Each unit is
    // narrowed to one char, so the log shows plain ASCII labels faithfully but not others.
    for (int i = 0; label && i < 260 && label[i]; ++i)
        ascii += char(label[i]);
    return queueChange("OpAddSetLabel", args(disk, part, ascii), AF_SetLabel, disk, part);
}

int FakeEngine::OpAddChangeLetter(int disk, int part, char letter)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    return queueChange("OpAddChangeLetter", args(disk, part, int(letter)), AF_ChangeDriveLetter, disk, part);
}

int FakeEngine::OpAddConvert(int disk, int part, const ConvertPartitionParam *param)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    return queueChange("OpAddConvert", args(disk, part, param ? param->PartitionFilesystemType : 0), AF_Convert, disk, part);
}

int FakeEngine::OpCheckPartition(int disk, int part, int mode)
{
    const int r = runCallbacks("OpCheckPartition", registeredSink(), log("OpCheckPartition", args(disk, part, mode)));
    // An error or a cancel wins; checkAnswer is returned only when the call itself succeeded.
    // Nothing is queued.
    return r == 0 ? checkAnswer : r;
}

int FakeEngine::OpAddDeleteAll(int disk, const RemovePartitionParam *param)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    // Part -1 stands for the whole disk and matches no ordinary record, so the item's before and
    // after stay zeroed.
    const int r = queueChange("OpAddDeleteAll", args(disk, param ? int(param->DestroyData) : -1), AF_DeleteAllPartitions, disk, -1);
    return r;
}

int FakeEngine::OpCopyDisk(int sourceDisk, int destinationDisk, uint32_t letterMask)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = queueChange("OpCopyDisk", args(sourceDisk, destinationDisk, letterMask), AF_CopyDisk, destinationDisk, -1);
    if (r == 0) {
        Pending p;
        p.type = AF_CopyDisk;
        p.disk = destinationDisk;
        p.sourceDisk = sourceDisk;
        // queueChange has no parameter for a source disk, so its item is swapped for one that has
        // it. OpCopyDisk(2, 5, 0) ends up with disk 5 and source disk 2.
        m_queue.back() = std::make_unique<PendingItem>(p);
    }
    return r;
}

int FakeEngine::OpGetPendingCount()
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    // A result scripted for this name has no effect, as the return value is the count.
    log("OpGetPendingCount", "");
    return int(m_queue.size());
}

int FakeEngine::OpGetPendingOperation(IPendingOperation **item, int index)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    int r = log("OpGetPendingOperation", args(index));
    // A scripted error takes precedence over the range check. Valid indexes run from 0, the oldest
    // item, to size - 1.
    if (r == 0 && (index < 0 || size_t(index) >= m_queue.size()))
        r = VE_EINVAL;
    if (item)
        *item = r == 0 ? m_queue[size_t(index)].get() : nullptr;
    return r;
}

int FakeEngine::OpDiscardAll()
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("OpDiscardAll", "");
    if (r == 0)
        m_queue.clear();
    return r;
}

int FakeEngine::OpRestart2Native(int mode)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    return log("OpRestart2Native", args(mode));
}

// --- IEngineQuery ---

int FakeEngine::OpGetSupportPartitionClass(int disk, int part, uint32_t *classMask)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("OpGetSupportPartitionClass", args(disk, part));
    if (r == 0 && classMask)
        *classMask = partitionClassMask;
    return r;
}

int FakeEngine::OpGetFormatFilesystemType(uint64_t length, uint32_t *fsMask)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("OpGetFormatFilesystemType", args(length));
    if (r == 0 && fsMask)
        *fsMask = filesystemMask;
    return r;
}

int FakeEngine::OpGetPartitionLimits(int disk, int part, uint64_t *minLength, uint64_t *maxLength)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("OpGetPartitionLimits", args(disk, part));
    // Writes both limits or neither; with one pointer null, the other value stays as the caller
    // left it.
    if (r == 0 && minLength && maxLength) {
        *minLength = limitMinimum;
        *maxLength = limitMaximum;
    }
    return r;
}

// The three file system variants share one set of scripted sizes; the operation name keeps their
// log entries and results apart. The sizes are written together or not at all.
int FakeEngine::clusterAnswer(const std::string &operation, uint64_t length, uint32_t *minimum, uint32_t *deflt,
                              uint32_t *maximum)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log(operation, args(length));
    if (r == 0 && minimum && deflt && maximum) {
        *minimum = clusterMinimum;
        *deflt = clusterDefault;
        *maximum = clusterMaximum;
    }
    return r;
}

int FakeEngine::OpGetAvailableClusterSectorsFAT16(uint64_t length, uint32_t *minimum, uint32_t *deflt, uint32_t *maximum)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    return clusterAnswer("OpGetAvailableClusterSectorsFAT16", length, minimum, deflt, maximum);
}

int FakeEngine::OpGetAvailableClusterSectorsFAT32(uint64_t length, uint32_t *minimum, uint32_t *deflt, uint32_t *maximum)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    return clusterAnswer("OpGetAvailableClusterSectorsFAT32", length, minimum, deflt, maximum);
}

int FakeEngine::OpGetAvailableClusterSectorsNTFS(uint64_t length, uint32_t *minimum, uint32_t *deflt, uint32_t *maximum)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    return clusterAnswer("OpGetAvailableClusterSectorsNTFS", length, minimum, deflt, maximum);
}

int FakeEngine::OpGetAvailableDriveLetters(uint32_t *mask)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("OpGetAvailableDriveLetters", "");
    if (r == 0 && mask)
        *mask = freeLetterMask;
    return r;
}

// --- IEngineRecovery ---

int FakeEngine::OpAutoSearch(int reserved, INotifySink *sink)
{
    // The searches report to the sink passed in, not to the registered one, and like commit run
    // without the state lock.
    return runCallbacks("OpAutoSearch", sink, log("OpAutoSearch", args(reserved)));
}

int FakeEngine::OpCompleteSearch(int disk, int part, INotifySink *sink)
{
    return runCallbacks("OpCompleteSearch", sink, log("OpCompleteSearch", args(disk, part)));
}

int FakeEngine::OpQuickSearch(int disk, int part, INotifySink *sink)
{
    return runCallbacks("OpQuickSearch", sink, log("OpQuickSearch", args(disk, part)));
}

int FakeEngine::OpRecoverPartitions(const PartitionInfo *finds, int count)
{
    std::lock_guard<std::recursive_mutex> state(m_stateMutex);
    const int r = log("OpRecoverPartitions", args(count));
    // Recovered partitions appear on their disks at once (nothing is queued).
    for (int i = 0; r == 0 && finds && i < count; ++i) {
        for (Disk &d : disks) {
            // A find whose disk number is unknown is dropped without an error. Duplicates are not
            // checked, so recovering the same find twice lists it twice.
            if (d.id == finds[i].disk_num)
                d.records.push_back(finds[i]);
        }
    }
    return r;
}
