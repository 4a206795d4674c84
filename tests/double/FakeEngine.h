#ifndef FAKEENGINE_H
#define FAKEENGINE_H

#include "EngineInterface.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// An in-process partitioning engine for tests: every interface of the engine library in one
// object, with scriptable disks, results and callbacks, a call log, and a queue of pending
// operations that behaves like the real one (successful requests add an item, undo drops the
// last, discard and a successful commit empty it).
//
//   FakeEngine engine;
//   engine.addDisk(0, 8ull << 30).records = {FakeEngine::record(0, 1, 2048, 4096, PSI_NTFS, 'E')};
//   CGetDiskInfo binding;
//   engine.installInto(binding);          // no library is loaded
//   QCOMPARE(binding.Init(), 0);
//
// Only one FakeEngine is installed at a time (the entry point is a plain function).
// Calls may come from several threads; scripting (the public fields, setResult, ...) is
// done before the calls.
class FakeEngine : public IEngine, public IEngineOps, public IEngineQuery, public IEngineRecovery
{
public:
    struct Disk {
        uint32_t id = 0;
        DiskGeometryInfo geometry{};
        DiskPhysicalInfo physical{};
        std::vector<PartitionInfo> records;
    };

    // One callback the engine makes during a long call (commit, check, searches).
    struct Callback {
        int state = 0;
        long a = 0;
        long b = 0;
        std::string text;           // state 6: passed as a zero-terminated text
        bool hasRecord = false;     // state 8: record passed by address
        PartitionInfo record{};
    };

    // One queued operation as IPendingOperation hands it out.
    struct Pending {
        int type = 0;
        int disk = 0;
        int sourceDisk = 0;
        PartitionInfo before{};
        PartitionInfo after{};
        PartitionInfo source{};
    };

    FakeEngine();
    ~FakeEngine();
    FakeEngine(const FakeEngine &) = delete;
    FakeEngine &operator=(const FakeEngine &) = delete;

    // The entry point that stands in for the library's InitVelnar.
    static int initVelnar(IEngine **engine);
    template <class Binding>
    void installInto(Binding &binding)
    {
        s_current = this;
        binding.setInitVelnar(&FakeEngine::initVelnar);
    }

    // --- scripting ---
    static PartitionInfo record(uint32_t disk, uint32_t part, uint64_t start, uint64_t length, uint32_t type,
                                char letter = 0, const std::u16string &label = std::u16string(),
                                int64_t freeSectors = 0, uint32_t partitionClass = PC_Primary,
                                uint8_t attributes = 0);
    Disk &addDisk(uint32_t id, uint64_t sizeBytes);
    // Result of an operation by its name ("OpAddCreate", "InitVelnar", "GetOpsInterface", ...);
    // 0 unless set.
    void setResult(const std::string &operation, int result) { m_results[operation] = result; }
    void setCallbacks(const std::string &operation, std::vector<Callback> callbacks) { m_scripts[operation] = std::move(callbacks); }
    void queueOperation(const Pending &item);

    uint32_t freeLetterMask = 0;
    uint32_t partitionClassMask = 0;
    uint32_t actionMask = 0;
    uint32_t diskActionMask = 0;
    uint32_t filesystemMask = 0;
    uint32_t clusterMinimum = 0, clusterDefault = 0, clusterMaximum = 0;
    uint64_t limitMinimum = 0, limitMaximum = 0;
    int sectorsPerCluster = 8;
    int checkAnswer = 0;  // OpCheckPartition's answer when its result is 0 (1 = errors found)
    bool handOutNullInterfaces = false;

    // --- observing ---
    std::vector<std::string> callLog() const;
    int callCount(const std::string &operation) const;
    std::vector<int> sinkAnswers() const;
    int releaseCount() const { return m_releaseCount; }
    size_t pendingCount() const
    {
        std::lock_guard<std::recursive_mutex> state(m_stateMutex);
        return m_queue.size();
    }
    INotifySink *registeredSink() const
    {
        std::lock_guard<std::recursive_mutex> state(m_stateMutex);
        return m_sink;
    }
    std::vector<Disk> disks;

    // --- IEngine ---
    int GetInfoList(int max, uint32_t *list, int *count) override;
    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    int Release() override;
    int GetOpsInterface(IEngineOps **ops) override;
    int GetQueryInterface(IEngineQuery **query) override;
    int GetRecoveryInterface(IEngineRecovery **recovery) override;

    // --- IEngineOps ---
    int QuerySupportActions(int disk, int part, uint32_t *mask) override;
    int SetNotifySink(INotifySink *sink) override;
    int OpAddMove(int disk, int part, uint64_t startPos, uint64_t endPos) override;
    int OpAddResize(int disk, int part, uint64_t StartPos, uint64_t EndPos) override;
    int OpAddRemove(int disk, int part, const RemovePartitionParam *param) override;
    int OpAddCreate(int disk, int part, const CreatePartitionParam *param) override;
    int OpAddSetActive(int disk, int part, uint8_t flag) override;
    int OpAddHide(int disk, int part, char letter, uint8_t hide) override;
    int OpAddFormat(int disk, int part, const FormatPartitionParam *param) override;
    int Reserved9() override { return 0; }
    int Reserved10() override { return 0; }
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

    // --- IEngineQuery ---
    int OpGetSupportPartitionClass(int disk, int part, uint32_t *classMask) override;
    int OpGetFormatFilesystemType(uint64_t length, uint32_t *fsMask) override;
    int OpGetPartitionLimits(int disk, int part, uint64_t *minLength, uint64_t *maxLength) override;
    int OpGetAvailableClusterSectorsFAT16(uint64_t length, uint32_t *minimum, uint32_t *deflt, uint32_t *maximum) override;
    int OpGetAvailableClusterSectorsFAT32(uint64_t length, uint32_t *minimum, uint32_t *deflt, uint32_t *maximum) override;
    int OpGetAvailableClusterSectorsNTFS(uint64_t length, uint32_t *minimum, uint32_t *deflt, uint32_t *maximum) override;
    int OpGetAvailableDriveLetters(uint32_t *mask) override;

    // --- IEngineRecovery ---
    int OpAutoSearch(int reserved, INotifySink *sink) override;
    int OpCompleteSearch(int disk, int part, INotifySink *sink) override;
    int OpQuickSearch(int disk, int part, INotifySink *sink) override;
    int OpRecoverPartitions(const PartitionInfo *finds, int count) override;

private:
    class PendingItem;
    class FileSystemInfo;

    int log(const std::string &operation, const std::string &arguments);
    int queueChange(const std::string &operation, const std::string &arguments, int type, int disk, int part);
    int runCallbacks(const std::string &operation, INotifySink *sink, int result);
    int clusterAnswer(const std::string &operation, uint64_t length, uint32_t *minimum, uint32_t *deflt, uint32_t *maximum);
    const PartitionInfo *findRecord(int disk, int part) const;

    static FakeEngine *s_current;

    std::map<std::string, int> m_results;
    std::map<std::string, std::vector<Callback>> m_scripts;
    std::vector<std::unique_ptr<PendingItem>> m_queue;
    std::unique_ptr<FileSystemInfo> m_fsInfo;
    INotifySink *m_sink = nullptr;
    int m_releaseCount = 0;

    // Worker threads of the code under test call in while the GUI thread asks too. Long calls
    // (commit, check, searches) run their callbacks unlocked; one long call at a time.
    mutable std::recursive_mutex m_stateMutex;
    mutable std::mutex m_logMutex;
    std::vector<std::string> m_calls;
    std::vector<int> m_sinkAnswers;

    // The engine passes texts and found records out of buffers of its own that it reuses as
    // soon as the callback returns; tests see that overwrite.
    char m_textBuffer[512] = {};
    PartitionInfo m_recordBuffer{};
};

#endif // FAKEENGINE_H
