/*
 * Connects the program to the partition engine: it loads the library, collects the engine's
 * interfaces and keeps a copy of disks and partitions that windows read instead of asking the
 * engine. The order is LoadDll() or setInitVelnar(), Init(), then getDisk_PartInfo(), and
 * OpGetDiskPhyscialInfo() after that because it uses the disk count found there. Wrappers that
 * change the operation queue pass their result through reloadAndRefresh(), which rebuilds the copy
 * and notifies listeners; plain queries go straight to the engine. A mutex guards the copy, and
 * the getters take it for each read.
 */
#include "CGetDiskInfo.h"

#include "CCommFunction.h"
#include "CLogInfo.h"
#include "CPendActionNotifier.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QMutexLocker>

#include <cstring>
#include <new>

namespace {

// Answer of a wrapper called before Init succeeded (or after Release): the engine is not there.
constexpr int kNoEngine = VE_ENOSYS;

// Gives the free functions above the class the translation context "CGetDiskInfo", under which
// their texts must be listed.
QString tr(const char *text)
{
    return QCoreApplication::translate("CGetDiskInfo", text);
}

// "(E:)" for a record with a drive letter, "(None)" without.
QString bracketedLetter(const PartitionInfo &record)
{
    if (record.DriveLetter[0] == 0)
        return tr("(None)");
    return QLatin1Char('(') + QChar::fromLatin1(record.DriveLetter[0]) + QLatin1String(":)");
}

// Both copy types share the name "Copy"; getPendActionText() tells them apart by what follows, a
// drive letter for a partition or a disk number for a whole disk.
QString pendingTypeName(int type)
{
    switch (type) {
    case AF_Move: return tr("Move");
    case AF_Resize: return tr("Resize");
    case AF_Delete: return tr("Delete");
    case AF_Create: return tr("Create");
    case AF_SetActive: return tr("Set Active");
    case AF_Hide: return tr("Hide");
    case AF_Unhide: return tr("Unhide");
    case AF_Format: return tr("Format");
    case AF_CopyPartition: return tr("Copy");
    case AF_SetLabel: return tr("Set Label");
    case AF_ChangeDriveLetter: return tr("Change Drive Letter");
    case AF_Convert: return tr("Convert");
    case AF_DeleteAllPartitions: return tr("Delete All Partitions");
    case AF_CopyDisk: return tr("Copy");
    default: return tr("None");
    }
}

} // namespace

CGetDiskInfo::CGetDiskInfo()
    : m_notifier(new CPendActionNotifier)
{
    std::memset(m_infoList, 0, sizeof m_infoList);
}

CGetDiskInfo::~CGetDiskInfo()
{
    Release();
    delete m_notifier;
}

// Builds a full path beside the executable, so the result does not depend on the working
// directory.
int CGetDiskInfo::LoadDll()
{
    return LoadDll(QCoreApplication::applicationDirPath() + QStringLiteral("/libVelnarLib.so"));
}

int CGetDiskInfo::LoadDll(const QString &libraryPath)
{
    G_LogInfo.info(QStringLiteral("CGetDiskInfo::LoadDll() [%1]").arg(libraryPath));
    // The loader goes out of scope here; a QLibrary never unloads on destruction, so the
    // engine stays loaded for the rest of the process.
    QLibrary library(libraryPath);
    // A failed load returns before m_pInitVelnar is touched, so an entry point set earlier stays
    // in force.
    if (!library.load()) {
        G_LogInfo.warn(library.errorString());
        return -1;
    }
    m_pInitVelnar = reinterpret_cast<InitVelnarFunc>(library.resolve("InitVelnar"));
    return m_pInitVelnar ? 0 : -1;
}

// Supplies the entry point directly, so Init() can run without LoadDll().
void CGetDiskInfo::setInitVelnar(InitVelnarFunc entry)
{
    m_pInitVelnar = entry;
}

// Returns 0, the engine's own code when a call fails, or -1 when the entry point is missing or a
// call succeeds without handing out an object. A failure part way keeps the pointers already
// obtained: if the recovery interface is refused, the engine, operation and query pointers stay
// set until Release(). The disk cache is not filled here.
int CGetDiskInfo::Init()
{
    if (!m_pInitVelnar)
        return -1;
    // Each pointer is kept only when its call succeeded and handed out an object, so that
    // Release touches nothing the engine did not give.
    IEngine *engine = nullptr;
    int r = m_pInitVelnar(&engine);
    if (r != 0)
        return r;
    if (!engine)
        return -1;
    m_pEngine = engine;

    r = m_pEngine->GetInfoList(255, m_infoList, &m_infoCount);
    if (r != 0)
        return r;

    IEngineOps *ops = nullptr;
    r = m_pEngine->GetOpsInterface(&ops);
    if (r != 0)
        return r;
    if (!ops)
        return -1;
    m_pOps = ops;

    IEngineQuery *query = nullptr;
    r = m_pEngine->GetQueryInterface(&query);
    if (r != 0)
        return r;
    if (!query)
        return -1;
    m_pQuery = query;

    IEngineRecovery *recovery = nullptr;
    r = m_pEngine->GetRecoveryInterface(&recovery);
    if (r != 0)
        return r;
    if (!recovery)
        return -1;
    m_pRecovery = recovery;
    return 0;
}

// Rebuilds the cache from nothing while holding the mutex, so a getter on another thread waits for
// the rebuild to end. Geometry, ids, counts, results and record lists all share one index, the
// position in the engine's disk order. m_physical is not refreshed here; OpGetDiskPhyscialInfo()
// does that.
int CGetDiskInfo::getDisk_PartInfo()
{
    QMutexLocker lock(&m_cacheMutex);
    m_partCountList.clear();
    m_recordResults.clear();
    m_diskPartList.clear();
    m_diskCount = 0;
    if (!opsReady())
        return -1;
    try {
        // Engine results are not examined: a failed call leaves its counts at 0, which
        // gives empty lists rather than stale ones.
        int diskCount = 0;
        m_pOps->OpGetDiskCount(&diskCount);
        if (diskCount < 0)
            diskCount = 0;

        m_geometry.assign(size_t(diskCount), DiskGeometryInfo{});
        m_pOps->OpGetDiskGeometry(m_geometry.data(), diskCount);
        m_diskIds.assign(size_t(diskCount), DiskIdEntry{});
        m_pOps->OpGetDiskIds(m_diskIds.data(), diskCount);
        // Set only after both arrays have their new size: if an allocation above throws, the count
        // is still 0 and no loop runs past an array that was not resized.
        m_diskCount = diskCount;

        for (int i = 0; i < diskCount; ++i) {
            // The engine is asked by DiskId, while the lists are filled by position. If position 1
            // holds DiskId 5, the partitions of disk 5 land at index 1 of m_diskPartList.
            const int id = int(m_diskIds[size_t(i)].DiskId);
            int count = 0;
            // The result is kept for getUnopenedDisks(), which needs it to tell a disk that could
            // not be read from one without partitions.
            m_recordResults.append(m_pOps->OpGetPartitionCount(id, &count));
            if (count < 0)
                count = 0;
            m_partCountList.append(count);

            // Refilled with zeroed records for each disk, so entries the engine leaves unwritten
            // do not show the previous disk's partitions.
            m_partBuffer.assign(size_t(count), PartitionInfo{});
            m_pOps->OpGetPartitions(id, m_partBuffer.data(), count);

            QVector<PartitionInfo> records;
            records.reserve(count);
            for (const PartitionInfo &source : m_partBuffer) {
                PartitionInfo record = source;
                // Free space the engine could not measure (-1) or that exceeds the partition
                // would make every used/free display nonsense.
                const int64_t freeSectors = record.FreeSectors;
                // The sign is tested first because the cast would turn a negative value into a
                // huge one. With a length of 1000 sectors, 1200 free becomes 0, while exactly
                // 1000, an empty partition, is kept.
                if (freeSectors < 0 || uint64_t(freeSectors) > record.PartitionLength)
                    record.FreeSectors = 0;
                records.append(record);
            }
            m_diskPartList.append(records);
        }
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

// Needs getDisk_PartInfo() to have run, since m_diskCount sets the array size and the loop. It
// stops at the first failure and returns that code; the entries after the failing one stay zeroed.
int CGetDiskInfo::OpGetDiskPhyscialInfo()
{
    QMutexLocker lock(&m_cacheMutex);
    if (!opsReady())
        return kNoEngine;
    try {
        m_physical.assign(size_t(m_diskCount), DiskPhysicalInfo{});
    } catch (const std::bad_alloc &) {
        return -1;
    }
    // By cache position, not by DiskId.
    for (int i = 0; i < m_diskCount; ++i) {
        const int r = m_pOps->OpGetDiskPhyscialInfo(i, &m_physical[size_t(i)]);
        if (r != 0)
            return r;
    }
    return 0;
}

// Lists the disks whose partition count call failed and whose size is 0, each with its path and
// the engine's code. It reads only the cache, so it reflects the last reload.
QVector<CGetDiskInfo::UnopenedDisk> CGetDiskInfo::getUnopenedDisks() const
{
    QMutexLocker lock(&m_cacheMutex);
    QVector<UnopenedDisk> out;
    for (int i = 0; i < m_diskCount && i < m_recordResults.size(); ++i) {
        const int code = m_recordResults[i];
        // Both signs are required: a disk with a known size is left out even if its partition
        // count call failed.
        if (code == 0 || m_geometry[size_t(i)].DiskSize != 0)
            continue;
        // Stays empty when the physical information has not been loaded for this position; the
        // disk is still reported with its code.
        QString path;
        if (size_t(i) < m_physical.size()) {
            const DiskPhysicalInfo &info = m_physical[size_t(i)];
            // The identifier is "img:" and the image's path, as the information bar reads it.
            path = QString::fromLocal8Bit(info.Identifier, int(strnlen(info.Identifier, sizeof info.Identifier))).mid(4);
        }
        out.append({path, code});
    }
    return out;
}

// Clears the engine-filled buffers and drops the interfaces. Nulling the pointers makes a second
// call harmless, which matters because the destructor calls this again after an explicit
// Release().
void CGetDiskInfo::Release()
{
    QMutexLocker lock(&m_cacheMutex);
    m_geometry.clear();
    m_partBuffer.clear();
    m_diskIds.clear();
    m_physical.clear();
    // The interfaces belong to the engine and go with it.
    if (m_pEngine)
        m_pEngine->Release();
    m_pEngine = nullptr;
    m_pOps = nullptr;
    m_pQuery = nullptr;
    m_pRecovery = nullptr;
}

int CGetDiskInfo::getDiskCount() const
{
    QMutexLocker lock(&m_cacheMutex);
    return m_diskCount;
}

// Takes a cache position, not a DiskId, and answers 0 for a position outside the array. The other
// per-disk getters below keep the same rule.
quint64 CGetDiskInfo::getDiskSize(int i) const
{
    QMutexLocker lock(&m_cacheMutex);
    return i >= 0 && size_t(i) < m_geometry.size() ? m_geometry[size_t(i)].DiskSize : 0;
}

quint32 CGetDiskInfo::getTracksPerCylinder(int i) const
{
    QMutexLocker lock(&m_cacheMutex);
    return i >= 0 && size_t(i) < m_geometry.size() ? m_geometry[size_t(i)].TracksPerCylinder : 0;
}

quint32 CGetDiskInfo::getSectorsPerTrack(int i) const
{
    QMutexLocker lock(&m_cacheMutex);
    return i >= 0 && size_t(i) < m_geometry.size() ? m_geometry[size_t(i)].SectorsPerTrack : 0;
}

quint32 CGetDiskInfo::getBytesPerSector(int i) const
{
    QMutexLocker lock(&m_cacheMutex);
    return i >= 0 && size_t(i) < m_geometry.size() ? m_geometry[size_t(i)].BytesPerSector : 0;
}

// Translates a cache position into the DiskId. 0 is also the answer for a position out of range,
// so the caller has to check the position against getDiskCount() to tell the two apart.
int CGetDiskInfo::getDiskId(int i) const
{
    QMutexLocker lock(&m_cacheMutex);
    return i >= 0 && size_t(i) < m_diskIds.size() ? int(m_diskIds[size_t(i)].DiskId) : 0;
}

// Fills *out on both paths: a position without loaded information gives a zeroed structure, never
// the caller's old contents. A null out is ignored.
void CGetDiskInfo::getDiskPhysicalInfo(DiskPhysicalInfo *out, int i) const
{
    if (!out)
        return;
    QMutexLocker lock(&m_cacheMutex);
    if (i >= 0 && size_t(i) < m_physical.size())
        *out = m_physical[size_t(i)];
    else
        *out = DiskPhysicalInfo{};
}

QVector<int> CGetDiskInfo::getPartCountList() const
{
    QMutexLocker lock(&m_cacheMutex);
    return m_partCountList;
}

// Returns by value, so the caller keeps a stable snapshot while a later reload replaces the cache.
// Qt's implicit sharing puts off the deep copy until one side changes.
QVector<QVector<PartitionInfo>> CGetDiskInfo::getDiskPartList() const
{
    QMutexLocker lock(&m_cacheMutex);
    return m_diskPartList;
}

// Common end of the wrappers that change the queue. The engine call is the argument, so it has
// finished before the reload starts. The reload runs after a failed call too, and its own result
// is dropped so that the caller sees the engine's code. The mutex is released when
// getDisk_PartInfo() returns, before the notification, so a listener can read the cache through
// the locking getters.
int CGetDiskInfo::reloadAndRefresh(int engineResult)
{
    getDisk_PartInfo();
    m_notifier->notifyPendActionChanged();
    return engineResult;
}

int CGetDiskInfo::QuerySupportActions(int disk, int part, quint32 *mask)
{
    return opsReady() ? m_pOps->QuerySupportActions(disk, part, mask) : kNoEngine;
}

int CGetDiskInfo::SetNotifySink(INotifySink *sink)
{
    return opsReady() ? m_pOps->SetNotifySink(sink) : kNoEngine;
}

// Pattern of the OpAdd wrappers: without the engine the result is kNoEngine, but the reload and
// the notification still take place, which empties the lists and lets the windows follow.
int CGetDiskInfo::OpAddMove(int disk, int part, quint64 startPos, quint64 endPos)
{
    return reloadAndRefresh(opsReady() ? m_pOps->OpAddMove(disk, part, startPos, endPos) : kNoEngine);
}

int CGetDiskInfo::OpAddResize(int disk, int part, quint64 StartPos, quint64 EndPos)
{
    return reloadAndRefresh(opsReady() ? m_pOps->OpAddResize(disk, part, StartPos, EndPos) : kNoEngine);
}

int CGetDiskInfo::OpAddRemove(int disk, int part, const RemovePartitionParam *param)
{
    return reloadAndRefresh(opsReady() ? m_pOps->OpAddRemove(disk, part, param) : kNoEngine);
}

int CGetDiskInfo::OpAddCreate(int disk, int part, const CreatePartitionParam *param)
{
    return reloadAndRefresh(opsReady() ? m_pOps->OpAddCreate(disk, part, param) : kNoEngine);
}

int CGetDiskInfo::OpAddSetActive(int disk, int part, quint8 flag)
{
    return reloadAndRefresh(opsReady() ? m_pOps->OpAddSetActive(disk, part, flag) : kNoEngine);
}

int CGetDiskInfo::OpAddHide(int disk, int part, char letter, quint8 hide)
{
    return reloadAndRefresh(opsReady() ? m_pOps->OpAddHide(disk, part, letter, hide) : kNoEngine);
}

int CGetDiskInfo::OpAddFormat(int disk, int part, const FormatPartitionParam *param)
{
    return reloadAndRefresh(opsReady() ? m_pOps->OpAddFormat(disk, part, param) : kNoEngine);
}

// Returns -1 when the engine is absent, the query fails or no object is handed out, so a caller
// must test for a negative value before calculating with the result.
int CGetDiskInfo::getSectorsPerCluster(int disk, int part)
{
    if (!opsReady())
        return -1;
    IFileSystemInfo *info = nullptr;  // owned by the engine
    if (m_pOps->QueryFileSystemInfo(disk, &info, part) != 0 || !info)
        return -1;
    return info->GetSectorsPerCluster();
}

int CGetDiskInfo::OpUndo()
{
    return reloadAndRefresh(opsReady() ? m_pOps->OpUndo() : kNoEngine);
}

// CCommitThread calls this on its worker thread, so it neither reloads the cache nor notifies.
// Once the commit has ended, refreshAll() can do both.
int CGetDiskInfo::OpCommit()
{
    return opsReady() ? m_pOps->OpCommit() : kNoEngine;
}

int CGetDiskInfo::QueryDiskSupportActions(int disk, quint32 *mask)
{
    return opsReady() ? m_pOps->QueryDiskSupportActions(disk, mask) : kNoEngine;
}

int CGetDiskInfo::OpAddCopy(int disk, int part, const CopyPartitionParam *param)
{
    return reloadAndRefresh(opsReady() ? m_pOps->OpAddCopy(disk, part, param) : kNoEngine);
}

int CGetDiskInfo::OpAddSetLabel(int disk, int part, const char16_t *label)
{
    // The engine reads a whole buffer of 260 characters; callers hand over just the text.
    char16_t buffer[260] = {};
    // Stops at 259 so that the last element keeps its 0: a text of 300 characters is cut to its
    // first 259. A null label leaves the buffer zeroed and is passed on as an empty label.
    for (int n = 0; label && n < 259 && label[n] != 0; ++n)
        buffer[n] = label[n];
    return reloadAndRefresh(opsReady() ? m_pOps->OpAddSetLabel(disk, part, buffer) : kNoEngine);
}

int CGetDiskInfo::OpAddChangeLetter(int disk, int part, char letter)
{
    return reloadAndRefresh(opsReady() ? m_pOps->OpAddChangeLetter(disk, part, letter) : kNoEngine);
}

int CGetDiskInfo::OpAddConvert(int disk, int part, const ConvertPartitionParam *param)
{
    return reloadAndRefresh(opsReady() ? m_pOps->OpAddConvert(disk, part, param) : kNoEngine);
}

int CGetDiskInfo::OpCheckPartition(int disk, int part, int mode)
{
    return opsReady() ? m_pOps->OpCheckPartition(disk, part, mode) : kNoEngine;
}

int CGetDiskInfo::OpAddDeleteAll(int disk, const RemovePartitionParam *param)
{
    return reloadAndRefresh(opsReady() ? m_pOps->OpAddDeleteAll(disk, param) : kNoEngine);
}

// Queues the copy of a whole disk. The mask of free letters has to be fetched before the engine
// call, so the missing engine is handled first, with the same reload as in the OpAdd wrappers.
int CGetDiskInfo::OpCopyDisk(int sourceDisk, int destinationDisk)
{
    if (!opsReady())
        return reloadAndRefresh(kNoEngine);
    // The copy's partitions receive letters from the free ones; a failed query leaves none.
    quint32 mask = 0;
    if (queryReady())
        m_pQuery->OpGetAvailableDriveLetters(&mask);
    return reloadAndRefresh(m_pOps->OpCopyDisk(sourceDisk, destinationDisk, mask));
}

// Answers 0 rather than kNoEngine when the engine is absent, because callers take the value as a
// count and a loop over the queue must then not run.
int CGetDiskInfo::OpGetPendingCount()
{
    return opsReady() ? m_pOps->OpGetPendingCount() : 0;
}

int CGetDiskInfo::OpGetPendingOperation(IPendingOperation **item, int index)
{
    return opsReady() ? m_pOps->OpGetPendingOperation(item, index) : kNoEngine;
}

// Writes a one-line description of the queued operation at index: a resize of E: on disk 1 reads
// "Resize (E:) on Disk 1". If the operation cannot be fetched, the code is returned and *out stays
// as it was. A type without a case gives an empty line and still returns 0. out may be null.
int CGetDiskInfo::getPendActionText(int index, QString *out)
{
    IPendingOperation *item = nullptr;  // owned by the engine
    const int r = OpGetPendingOperation(&item, index);
    if (r != 0)
        return r;
    if (!item)
        return kNoEngine;

    const int type = item->GetType();
    const QString name = pendingTypeName(type);
    const QString disk = tr("Disk %1").arg(item->GetDisk());
    // Zeroed because the results of the calls below are not examined: a record the engine does not
    // fill has no drive letter and shows as "(None)".
    PartitionInfo before{}, after{}, source{};
    QString line;
    switch (type) {
    case AF_Move:
    case AF_Resize:
    case AF_Unhide:
    case AF_Format:
        item->GetPartition(&before);
        item->GetResultPartition(&after);
        line = name + QLatin1Char(' ') + bracketedLetter(before) + tr(" on ") + disk;
        break;
    case AF_Delete:
    case AF_SetActive:
    case AF_Hide:
        item->GetPartition(&before);
        line = name + QLatin1Char(' ') + bracketedLetter(before) + tr(" on ") + disk;
        break;
    // There is no earlier partition to name, so the letter comes from the result record.
    case AF_Create:
        item->GetResultPartition(&after);
        line = name + QLatin1Char(' ') + bracketedLetter(after) + tr(" on ") + disk;
        break;
    // The letter is that of the source partition, while the disk is the operation's own: "Copy
    // (E:) to Disk 2".
    case AF_CopyPartition:
        item->GetCopySource(&source);
        line = name + QLatin1Char(' ') + bracketedLetter(source) + tr(" to ") + disk;
        break;
    // Both labels appear, the old one first: "Set Label for (E:) OLD to NEW".
    case AF_SetLabel:
        item->GetPartition(&before);
        item->GetResultPartition(&after);
        line = name + tr(" for ") + bracketedLetter(before) + QLatin1Char(' ') + GetVolumeLabelText(before)
            + tr(" to ") + GetVolumeLabelText(after);
        break;
    // A letter that is being removed shows as "(None)" on the right-hand side, one being added on
    // the left.
    case AF_ChangeDriveLetter:
        item->GetPartition(&before);
        item->GetResultPartition(&after);
        line = name + QLatin1Char(' ') + bracketedLetter(before) + tr(" to ") + bracketedLetter(after);
        break;
    case AF_Convert:
        item->GetPartition(&before);
        item->GetResultPartition(&after);
        line = name + QLatin1Char(' ') + bracketedLetter(before) + tr(" as NTFS");
        break;
    case AF_DeleteAllPartitions:
        line = name + tr(" on ") + disk;
        break;
    case AF_CopyDisk:
        line = name + QLatin1Char(' ') + tr("Disk %1").arg(item->GetSourceDisk()) + QLatin1String(" to ") + disk;
        break;
    default:
        break;
    }
    if (out)
        *out = line;
    return 0;
}

int CGetDiskInfo::OpDiscardAll()
{
    return reloadAndRefresh(opsReady() ? m_pOps->OpDiscardAll() : kNoEngine);
}

int CGetDiskInfo::OpRestart2Native(int mode)
{
    return opsReady() ? m_pOps->OpRestart2Native(mode) : kNoEngine;
}

// From here on the wrappers use the query interface, which Init() obtains after the operation
// interface. They only read, so they neither reload nor notify.
int CGetDiskInfo::OpGetSupportPartitionClass(int disk, int part, quint32 *classMask)
{
    return queryReady() ? m_pQuery->OpGetSupportPartitionClass(disk, part, classMask) : kNoEngine;
}

int CGetDiskInfo::OpGetFormatFilesystemType(quint64 length, quint32 *fsMask)
{
    return queryReady() ? m_pQuery->OpGetFormatFilesystemType(length, fsMask) : kNoEngine;
}

int CGetDiskInfo::OpGetFormatFilesystemType(quint32 lengthLow, quint32 lengthHigh, quint32 *fsMask)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 16 give 4294967312. The cluster overloads below join their halves in the same
    // way.
    return OpGetFormatFilesystemType((quint64(lengthHigh) << 32) | lengthLow, fsMask);
}

int CGetDiskInfo::OpGetPartitionLimits(int disk, int part, uint64_t *minLength, uint64_t *maxLength)
{
    return queryReady() ? m_pQuery->OpGetPartitionLimits(disk, part, minLength, maxLength) : kNoEngine;
}

int CGetDiskInfo::OpGetAvailableClusterSectorsFAT16(quint64 length, quint32 *minimum, quint32 *deflt, quint32 *maximum)
{
    return queryReady() ? m_pQuery->OpGetAvailableClusterSectorsFAT16(length, minimum, deflt, maximum) : kNoEngine;
}

int CGetDiskInfo::OpGetAvailableClusterSectorsFAT32(quint64 length, quint32 *minimum, quint32 *deflt, quint32 *maximum)
{
    return queryReady() ? m_pQuery->OpGetAvailableClusterSectorsFAT32(length, minimum, deflt, maximum) : kNoEngine;
}

int CGetDiskInfo::OpGetAvailableClusterSectorsNTFS(quint64 length, quint32 *minimum, quint32 *deflt, quint32 *maximum)
{
    return queryReady() ? m_pQuery->OpGetAvailableClusterSectorsNTFS(length, minimum, deflt, maximum) : kNoEngine;
}

int CGetDiskInfo::OpGetAvailableClusterSectorsFAT16(quint32 lengthLow, quint32 lengthHigh, quint32 *minimum, quint32 *deflt, quint32 *maximum)
{
    return OpGetAvailableClusterSectorsFAT16((quint64(lengthHigh) << 32) | lengthLow, minimum, deflt, maximum);
}

int CGetDiskInfo::OpGetAvailableClusterSectorsFAT32(quint32 lengthLow, quint32 lengthHigh, quint32 *minimum, quint32 *deflt, quint32 *maximum)
{
    return OpGetAvailableClusterSectorsFAT32((quint64(lengthHigh) << 32) | lengthLow, minimum, deflt, maximum);
}

int CGetDiskInfo::OpGetAvailableClusterSectorsNTFS(quint32 lengthLow, quint32 lengthHigh, quint32 *minimum, quint32 *deflt, quint32 *maximum)
{
    return OpGetAvailableClusterSectorsNTFS((quint64(lengthHigh) << 32) | lengthLow, minimum, deflt, maximum);
}

int CGetDiskInfo::OpGetAvailableDriveLetters(quint32 *mask)
{
    return queryReady() ? m_pQuery->OpGetAvailableDriveLetters(mask) : kNoEngine;
}

// The recovery interface is the last one Init() obtains, so the searches can answer kNoEngine
// while the other wrappers already work. A search leaves the cache alone; only
// OpRecoverPartitions() reloads it.
int CGetDiskInfo::OpAutoSearch(int reserved, INotifySink *sink)
{
    return m_pRecovery ? m_pRecovery->OpAutoSearch(reserved, sink) : kNoEngine;
}

int CGetDiskInfo::OpCompleteSearch(int disk, int part, INotifySink *sink)
{
    return m_pRecovery ? m_pRecovery->OpCompleteSearch(disk, part, sink) : kNoEngine;
}

int CGetDiskInfo::OpQuickSearch(int disk, int part, INotifySink *sink)
{
    return m_pRecovery ? m_pRecovery->OpQuickSearch(disk, part, sink) : kNoEngine;
}

int CGetDiskInfo::OpRecoverPartitions(const PartitionInfo *finds, int count)
{
    return reloadAndRefresh(m_pRecovery ? m_pRecovery->OpRecoverPartitions(finds, count) : kNoEngine);
}

// Reloads and notifies without an engine operation; the 0 only fills the result parameter and is
// discarded.
void CGetDiskInfo::refreshAll()
{
    reloadAndRefresh(0);
}
