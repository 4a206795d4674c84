#ifndef CGETDISKINFO_H
#define CGETDISKINFO_H

#include "EngineInterface.h"

#include <QMutex>
#include <QString>
#include <QVector>

#include <vector>

class CPendActionNotifier;

// The one object through which the program talks to the partitioning engine. It loads
// libVelnarLib.so, holds the engine's interfaces, keeps a cache of every disk's partition
// records and offers one wrapper per engine operation. Wrappers that change the queue re-read
// the cache and then tell the operation tree panel to refresh (through pendActionNotifier()).
//
// Two ways of addressing: getters take the disk's position in the cache (0 .. getDiskCount()-1);
// every engine operation takes the engine's numbers (disk_num / part_num of a record, or
// getDiskId()). Positions out of range read as 0 instead of touching memory past the cache.
//
// Worker threads reload the cache (their queue operations, refreshAll) while the GUI reads it:
// the reload and every getter hold m_cacheMutex, and getters return copies. Engine calls
// themselves are not serialised here; a commit may run for minutes.
class CGetDiskInfo
{
public:
    CGetDiskInfo();
    ~CGetDiskInfo();

    CGetDiskInfo(const CGetDiskInfo &) = delete;
    CGetDiskInfo &operator=(const CGetDiskInfo &) = delete;

    // Life cycle, in calling order.
    int LoadDll();                            // libVelnarLib.so from the program's folder; 0 or -1
    int LoadDll(const QString &libraryPath);  // the same for a given file
    // Uses an in-process entry point instead of a loaded library (test doubles).
    void setInitVelnar(InitVelnarFunc entry);
    int Init();                               // 0 or the first failing engine result
    int getDisk_PartInfo();                   // re-reads the cache; 0, or -1 when memory runs out
    int OpGetDiskPhyscialInfo();              // 0, -1 when memory runs out, or the engine's result
    void Release();

    // Observed by the operation tree panel; owned by this object.
    CPendActionNotifier *pendActionNotifier() const { return m_notifier; }

    // Cache getters (cache positions).
    int getDiskCount() const;
    quint64 getDiskSize(int i) const;  // bytes
    quint64 getDiskTotalSize(int i) const { return getDiskSize(i); }
    quint64 getDiskTotalBytes(int i) const { return getDiskSize(i); }
    quint32 getTracksPerCylinder(int i) const;
    quint32 getSectorsPerTrack(int i) const;
    quint32 getBytesPerSector(int i) const;
    int getDiskId(int i) const;
    void getDiskPhysicalInfo(DiskPhysicalInfo *out, int i) const;
    QVector<int> getPartCountList() const;
    QVector<QVector<PartitionInfo>> getDiskPartList() const;

    // The disks the engine lists but could not open: they have no bytes and their records are
    // refused with the engine's code. The path is the image's, from the physical record, so
    // this reads what getDisk_PartInfo and OpGetDiskPhyscialInfo cached.
    struct UnopenedDisk {
        QString path;
        int code;
    };
    QVector<UnopenedDisk> getUnopenedDisks() const;

    // Engine operations (engine numbers). Those marked * re-read the cache and refresh the
    // operation tree afterwards, whatever the engine answered, and return its result.
    int QuerySupportActions(int disk, int part, quint32 *mask);
    int SetNotifySink(INotifySink *sink);
    int OpAddMove(int disk, int part, quint64 startPos, quint64 endPos);          // *
    int OpAddResize(int disk, int part, quint64 StartPos, quint64 EndPos);        // *
    int OpAddRemove(int disk, int part, const RemovePartitionParam *param);       // *
    int OpAddCreate(int disk, int part, const CreatePartitionParam *param);       // *
    int OpAddSetActive(int disk, int part, quint8 flag);                          // *
    int OpAddHide(int disk, int part, char letter, quint8 hide);                  // *
    int OpAddFormat(int disk, int part, const FormatPartitionParam *param);       // *
    int getSectorsPerCluster(int disk, int part);  // -1 when the engine cannot say
    int OpUndo();                                                                 // *
    int OpCommit();  // the caller reloads afterwards
    int QueryDiskSupportActions(int disk, quint32 *mask);
    int OpAddCopy(int disk, int part, const CopyPartitionParam *param);           // *
    int OpAddSetLabel(int disk, int part, const char16_t *label);                 // *
    int OpAddChangeLetter(int disk, int part, char letter);                       // *
    int OpAddConvert(int disk, int part, const ConvertPartitionParam *param);     // *
    int OpCheckPartition(int disk, int part, int mode);  // 1 = errors found
    int OpAddDeleteAll(int disk, const RemovePartitionParam *param);              // *
    int OpCopyDisk(int sourceDisk, int destinationDisk);                          // *
    int OpGetPendingCount();
    int OpGetPendingOperation(IPendingOperation **item, int index);
    int getPendActionText(int index, QString *out);
    int OpDiscardAll();                                                           // *
    int OpRestart2Native(int mode);

    int OpGetSupportPartitionClass(int disk, int part, quint32 *classMask);
    // The file-system and cluster questions take a partition length in sectors; the wizards
    // pass it as two 32-bit halves, low half first.
    int OpGetFormatFilesystemType(quint64 length, quint32 *fsMask);
    int OpGetFormatFilesystemType(quint32 lengthLow, quint32 lengthHigh, quint32 *fsMask);
    int OpGetPartitionLimits(int disk, int part, uint64_t *minLength, uint64_t *maxLength);
    int OpGetAvailableClusterSectorsFAT16(quint64 length, quint32 *minimum, quint32 *deflt, quint32 *maximum);
    int OpGetAvailableClusterSectorsFAT32(quint64 length, quint32 *minimum, quint32 *deflt, quint32 *maximum);
    int OpGetAvailableClusterSectorsNTFS(quint64 length, quint32 *minimum, quint32 *deflt, quint32 *maximum);
    int OpGetAvailableClusterSectorsFAT16(quint32 lengthLow, quint32 lengthHigh, quint32 *minimum, quint32 *deflt, quint32 *maximum);
    int OpGetAvailableClusterSectorsFAT32(quint32 lengthLow, quint32 lengthHigh, quint32 *minimum, quint32 *deflt, quint32 *maximum);
    int OpGetAvailableClusterSectorsNTFS(quint32 lengthLow, quint32 lengthHigh, quint32 *minimum, quint32 *deflt, quint32 *maximum);
    int OpGetAvailableDriveLetters(quint32 *mask);

    int OpAutoSearch(int reserved, INotifySink *sink);
    int OpCompleteSearch(int disk, int part, INotifySink *sink);
    int OpQuickSearch(int disk, int part, INotifySink *sink);
    int OpRecoverPartitions(const PartitionInfo *finds, int count);               // *

    // Re-reads the cache and refreshes, queueing nothing (the wizards after their commit).
    void refreshAll();

private:
    int reloadAndRefresh(int engineResult);
    bool opsReady() const { return m_pOps != nullptr; }
    bool queryReady() const { return m_pQuery != nullptr; }

    CPendActionNotifier *m_notifier = nullptr;
    InitVelnarFunc m_pInitVelnar = nullptr;
    IEngine *m_pEngine = nullptr;
    IEngineOps *m_pOps = nullptr;
    IEngineQuery *m_pQuery = nullptr;
    IEngineRecovery *m_pRecovery = nullptr;

    mutable QMutex m_cacheMutex;  // guards everything below
    std::vector<DiskGeometryInfo> m_geometry;
    std::vector<DiskPhysicalInfo> m_physical;
    quint32 m_infoList[256];
    std::vector<DiskIdEntry> m_diskIds;
    std::vector<PartitionInfo> m_partBuffer;
    int m_infoCount = 0;
    int m_diskCount = 0;
    QVector<int> m_partCountList;
    QVector<int> m_recordResults;  // what the engine answered to each disk's record count
    QVector<QVector<PartitionInfo>> m_diskPartList;
};

#endif // CGETDISKINFO_H
