// The engine behind InitVelnar: the binary interfaces over the disk set, the queue of pending
// operations and the commit. One lock guards the engine's state, so a worker thread and the GUI
// thread may call at once. The long calls (commit, check, searches) take it only to start and to
// finish: while they work the engine is "busy", answers the questions from the disks as the
// queue leaves them, and refuses (VE_EBUSY) whatever would change the queue or the disks. They
// call the sink on the calling thread.
#ifndef VELNAR_ENGINE_H
#define VELNAR_ENGINE_H

#include "DiskImage.h"
#include "DriveLetters.h"
#include "EngineInterface.h"
#include "FileSystemInfoAnswer.h"
#include "FoundPlacement.h"
#include "MbrCodec.h"
#include "Layout.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velnar {

class CommitContext;
class Journal;
class Operation;
class ProgressReporter;
namespace jobs {
class PrimaryRestore;
}

class Engine : public IEngine, public IEngineOps, public IEngineQuery, public IEngineRecovery {
public:
    // makeImage makes the object each image is opened through (tests hand in one that fails or
    // stops the process at a chosen write); by default a plain DiskImage.
    using ImageFactory = std::function<std::unique_ptr<DiskImage>()>;
    explicit Engine(const std::vector<std::string> &imagePaths, const ImageFactory &makeImage = {});
    virtual ~Engine();

    // IEngine
    int GetInfoList(int max, uint32_t *list, int *count) override;
    int Reserved1() override { return VE_ENOSYS; }
    int Reserved2() override { return VE_ENOSYS; }
    int Release() override;
    int GetOpsInterface(IEngineOps **ops) override;
    int GetQueryInterface(IEngineQuery **query) override;
    int GetRecoveryInterface(IEngineRecovery **recovery) override;

    // IEngineOps
    int QuerySupportActions(int disk, int part, uint32_t *mask) override;
    int SetNotifySink(INotifySink *sink) override;
    int OpAddMove(int disk, int part, uint64_t startPos, uint64_t endPos) override;
    int OpAddResize(int disk, int part, uint64_t StartPos, uint64_t EndPos) override;
    int OpAddRemove(int disk, int part, const RemovePartitionParam *param) override;
    int OpAddCreate(int disk, int part, const CreatePartitionParam *param) override;
    int OpAddSetActive(int disk, int part, uint8_t flag) override;
    int OpAddHide(int disk, int part, char letter, uint8_t hide) override;
    int OpAddFormat(int disk, int part, const FormatPartitionParam *param) override;
    int Reserved9() override { return VE_ENOSYS; }
    int Reserved10() override { return VE_ENOSYS; }
    int OpGetDiskCount(int *count) override;
    int OpGetDiskGeometry(DiskGeometryInfo *geometry, int count) override;
    int OpGetDiskIds(DiskIdEntry *ids, int count) override;
    int OpGetPartitionCount(int diskId, int *count) override;
    int OpGetPartitions(int diskId, PartitionInfo *records, int count) override;
    int QueryFileSystemInfo(int disk, IFileSystemInfo **info, int part) override;
    int OpUndo() override;
    int OpCommit() override;
    int OpGetDiskPhyscialInfo(int position, DiskPhysicalInfo *info) override;
    int QueryDiskSupportActions(int disk, uint32_t *mask) override;
    int OpAddCopy(int disk, int part, const CopyPartitionParam *param) override;
    int OpAddSetLabel(int disk, int part, const char16_t *label) override;
    int OpAddChangeLetter(int disk, int part, char letter) override;
    int OpAddConvert(int disk, int part, const ConvertPartitionParam *param) override;
    int OpCheckPartition(int disk, int part, int mode) override;
    int OpAddDeleteAll(int disk, const RemovePartitionParam *param) override;
    int OpCopyDisk(int sourceDisk, int destinationDisk, uint32_t letterMask) override;
    int OpGetPendingCount() override;
    int OpGetPendingOperation(IPendingOperation **item, int index) override;
    int OpDiscardAll() override;
    int OpRestart2Native(int mode) override;

    // IEngineQuery
    int OpGetSupportPartitionClass(int disk, int part, uint32_t *classMask) override;
    int OpGetFormatFilesystemType(uint64_t length, uint32_t *fsMask) override;
    int OpGetPartitionLimits(int disk, int part, uint64_t *minLength, uint64_t *maxLength) override;
    int OpGetAvailableClusterSectorsFAT16(uint64_t length, uint32_t *minimum, uint32_t *deflt, uint32_t *maximum) override;
    int OpGetAvailableClusterSectorsFAT32(uint64_t length, uint32_t *minimum, uint32_t *deflt, uint32_t *maximum) override;
    int OpGetAvailableClusterSectorsNTFS(uint64_t length, uint32_t *minimum, uint32_t *deflt, uint32_t *maximum) override;
    int OpGetAvailableDriveLetters(uint32_t *mask) override;

    // IEngineRecovery
    int OpAutoSearch(int reserved, INotifySink *sink) override;
    int OpCompleteSearch(int disk, int part, INotifySink *sink) override;
    int OpQuickSearch(int disk, int part, INotifySink *sink) override;
    int OpRecoverPartitions(const PartitionInfo *finds, int count) override;

    // The disks as the queue leaves them (what every answer reflects).
    const std::vector<Layout> &preview() const { return m_preview; }

private:
    struct Disk {
        std::string path;
        std::unique_ptr<DiskImage> image;
        std::unique_ptr<Journal> journal;
        // Another engine holds the image's lock: the disk is listed, never written.
        bool lockedElsewhere = false;
        // What else holds the image (a loop device, another process writing it); empty when
        // nothing does. Such a disk is listed, never written.
        std::string heldBy;
        // What opening the image answered; a disk that did not open is still listed, with no
        // bytes, and every question about it gets this code.
        int openResult = VE_OK;
        // Its journal holds work whose repair failed: nothing else is written to it until the
        // repair is done.
        bool repairPending = false;
        // Something that is no regular file (a FIFO, a folder) lies under the journal's name, so
        // no change can be journalled: the disk is listed, never written, until it is gone.
        bool journalBlocked = false;
    };

    void reload();
    // Looks again at what else holds each image, telling the log of a disk newly held.
    void refreshHolders();
    void refreshStaleHolders();
    // 0 when the disk may be changed; else why not: VE_EBUSY (another engine or process holds
    // it, or its journal cannot be made), VE_EROFS (opened read-only), or the code the disk's opening answered.
    int changeRefusal(int disk) const;
    // Repairs every disk this engine may write whose journal tells of unfinished work; false
    // when a repair could not be finished.
    bool recoverJournals();
    std::unique_ptr<CommitContext> commitContext(std::vector<Layout> &live, ProgressReporter &reporter);
    void rebuildPreview();
    int enqueue(std::unique_ptr<Operation> op);
    int limits(int disk, int part, uint64_t *minLength, uint64_t *maxLength);
    PartitionInfo record(const Layout &layout, const Region &region) const;
    const Layout *layoutOf(int disk) const;
    // The preview's regions, worked out once per change of the preview: every block of every
    // disk asks about its own region at start, and working them out per question made that
    // quadratic in the number of partitions.
    void previewChanged();
    bool findRegion(int disk, uint32_t part, Region &out) const;
    int clusterQuery(uint32_t fsType, uint64_t length, uint32_t *minimum, uint32_t *deflt, uint32_t *maximum);
    int search(int disk, int part, bool complete, INotifySink *sink);
    // Reports every find and ends the report; the result is the caller's to send, which may
    // know more than the regions it searched.
    int searchRegions(const std::vector<std::pair<int, Region>> &regions, bool complete, ProgressReporter &reporter);
    // Whether a find is a volume that may be given its partition back: whole where it stands and
    // accepted by its checker. 0, or the code the recovery answers.
    // faulty learns whether its checker reports faults, which Check repairs once it is back.
    int verifyFind(const PartitionInfo &find, bool &faulty);
    // Puts back the starts a recovery restored and the tables of the disks it changed, as they
    // were before it (before), for the restore entries[rejected] whose checker gave verdict.
    int putBackRestores(const std::vector<Layout> &before, const std::vector<bool> &changed,
                        const std::vector<PartitionInfo> &entries, const std::vector<jobs::PrimaryRestore> &restores,
                        size_t rejected, int verdict);
    // The MBR id a recovered volume gets: the id its entry had where that is still known, else
    // the one its kind calls for.
    uint8_t recoveredType(int disk, const PartitionInfo &find) const;
    // What the disk and this engine still know of the entry a find had: the EBR another tool
    // left behind for it, and its active mark.
    FoundPlacement::Remains remainsOf(int disk, const PartitionInfo &find) const;
    // The sector of the EBR left behind a track or a MiB before a find that still describes it
    // (0 when there is none), and that EBR's slot: one that starts where the volume does and is
    // no shorter than it.
    uint64_t lostEbrOf(int disk, const PartitionInfo &find, MbrSlot &slot) const;
    // A find as placement sees it (not yet wanted). 0, or the code a recovery of it answers.
    int placementOf(const PartitionInfo &find, FoundPlacement::Find &out) const;
    // Keeps what a search of regions found in place of what earlier searches found there.
    void rememberFinds(const std::vector<std::pair<int, Region>> &regions, const std::vector<PartitionInfo> &found);
    // Whether every find has its partition on its disk as the table now stands.
    bool inTable(const std::vector<PartitionInfo> &finds) const;
    // The PartitionSystemId of the file system an MBR id stands for.
    static uint32_t familyOf(uint32_t mbrType);
    // The partition that the preview's (disk, part) is on the disk as it stands, when the queue
    // leaves it untouched.
    const Partition *committedPartition(int disk, int part, int &rc) const;

    std::recursive_mutex m_lock;
    bool m_busy = false;            // a long call is working on the disks
    // A check that asked for the boot-time mode queued nothing, yet the check wizard answers a
    // declined restart with an undo: that undo must not take the user's own last operation.
    bool m_undoAfterCheck = false;
    std::recursive_mutex m_sinkLock; // held around every callback to the registered sink
    std::vector<Disk> m_disks;
    // When refreshHolders last looked: the masks look again when that is a while ago.
    std::chrono::steady_clock::time_point m_holdersSeen;
    std::vector<Layout> m_base;     // as on disk
    DriveLetters m_letters;         // across every disk, settled at each reload
    std::vector<DiskTable> m_tables; // each disk's table as read
    std::vector<Layout> m_preview;  // with the queue applied
    std::vector<std::vector<Region>> m_previewRegions;
    std::vector<std::unique_ptr<Operation>> m_queue;
    INotifySink *m_sink = nullptr;
    std::map<std::pair<int, int>, std::unique_ptr<FileSystemInfoAnswer>> m_fsAnswers;
    struct KnownEntry {
        uint64_t length = 0;
        uint8_t type = 0;
        bool active = false;
    };
    // (disk, first sector) of every entry this engine has seen.
    std::map<std::pair<int, uint64_t>, KnownEntry> m_knownTypes;
    // What the searches found, while it lies in free space: a recovery of some of the finds
    // (the wizard's of one at a time) is planned so that the others keep a place.
    std::vector<PartitionInfo> m_finds;
    // (disk, first sector) of a find the search judged from a copy it met, and where that copy
    // lies from the find's start (bytes): the recovery judges it from the same copy.
    std::map<std::pair<int, uint64_t>, uint64_t> m_copyAt;
};

} // namespace velnar

#endif // VELNAR_ENGINE_H
