/*
 * Drives a CGetDiskInfo through a FakeEngine and checks what the binding caches, what it passes
 * on, what it returns and when it announces a change. Most tests take the same path: describe
 * disks in the fake, install it into the binding, call Init, load the cache with getDisk_PartInfo,
 * then compare the getters with what the fake holds. The fake records its calls by name and can be
 * told to fail a named one, which is how order and failure are checked. The fake is declared
 * before the binding, so it is destroyed after it and still exists when the binding's destructor
 * releases the engine.
 */
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "CPendActionNotifier.h"
#include "FakeEngine.h"
#include "TestRegistry.h"

#include <QFile>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>

using BindingCall = std::function<int(CGetDiskInfo &)>;
// The metatypes let a test table carry a callable and a queued operation as columns, so one test
// body can run many wrappers or many kinds of operation.
Q_DECLARE_METATYPE(BindingCall)
Q_DECLARE_METATYPE(FakeEngine::Pending)

// The binding is the program's only road to the engine: its cache feeds every window, and
// every queue change must be followed by a reload and a refresh of the operation panel.
class TestEngineBinding : public QObject
{
    Q_OBJECT
private slots:
    void reloadClampsFreeSectors_data();
    void reloadClampsFreeSectors();
    void reloadKeepsDisksWithoutRecordsAndAddressesByDiskId();
    void reloadWithNoDisks();
    void physicalRecordsAreReadByCachePosition();

    void queueWrappersReloadThenRefresh_data();
    void queueWrappersReloadThenRefresh();
    void otherWrappersLeaveCacheAlone_data();
    void otherWrappersLeaveCacheAlone();
    void copyDiskPassesFreeLetterMask_data();
    void copyDiskPassesFreeLetterMask();
    void sectorsPerCluster();
    void setLabelHandsEngineFullBuffer();

    void pendActionText_data();
    void pendActionText();
    void pendActionTextBeyondQueue();

    void loadDllFailures();
    void initSteps_data();
    void initSteps();
    void wrappersWithoutEngineFail();

    void guiReadsWhileWorkerReloads();

private:
    // The third argument to record grows with the partition number, 4096 for part 1 and 6144 for
    // part 2, so the records of one disk differ in it. Mind the order at the end: this helper
    // takes the free sectors before the label, while FakeEngine::record takes the label first.
    static PartitionInfo rec(uint32_t disk, uint32_t part, uint64_t length, uint32_t type = PSI_NTFS,
                             char letter = 0, int64_t freeSectors = 0, const std::u16string &label = {})
    {
        return FakeEngine::record(disk, part, 2048 * (part + 1), length, type, letter, label, freeSectors);
    }
};

// The rows are for a partition of 1000 sectors, so 1000 is the largest count that can be kept and
// 1001 the first that cannot. A count outside 0 to 1000 becomes 0; it is not cut down to the
// length.
void TestEngineBinding::reloadClampsFreeSectors_data()
{
    QTest::addColumn<qint64>("engineFree");
    QTest::addColumn<qint64>("cachedFree");
    QTest::newRow("unknown (-1) becomes 0") << qint64(-1) << qint64(0);
    QTest::newRow("very negative becomes 0") << qint64(-5000) << qint64(0);
    QTest::newRow("above the length becomes 0") << qint64(1001) << qint64(0);
    QTest::newRow("equal to the length is kept") << qint64(1000) << qint64(1000);
    QTest::newRow("inside the length is kept") << qint64(400) << qint64(400);
    QTest::newRow("zero is kept") << qint64(0) << qint64(0);
}

void TestEngineBinding::reloadClampsFreeSectors()
{
    QFETCH(qint64, engineFree);
    QFETCH(qint64, cachedFree);
    FakeEngine engine;
    // The free count goes in as the engine would report it, unclamped, so the value compared below
    // is the work of the reload.
    engine.addDisk(0, 1ull << 30).records = {rec(0, 1, 1000, PSI_NTFS, 'E', engineFree)};
    CGetDiskInfo binding;
    engine.installInto(binding);
    QCOMPARE(binding.Init(), 0);
    QCOMPARE(binding.getDisk_PartInfo(), 0);
    const auto cache = binding.getDiskPartList();
    QCOMPARE(cache.size(), 1);
    QCOMPARE(cache.at(0).size(), 1);
    // The cast copies the field out of the packed record and gives both sides of QCOMPARE the same
    // type, which it requires.
    QCOMPARE(qint64(cache.at(0).at(0).FreeSectors), cachedFree);
    // Clamping must touch the free count alone; the length that served as its limit stays at 1000.
    QCOMPARE(quint64(cache.at(0).at(0).PartitionLength), quint64(1000));
}

// Positions 0, 1 and 2 hold the disks numbered 7, 3 and 9. The getters take the position, and
// getDiskId turns it back into the engine's number, so mixing the two up would give a wrong answer
// in this setup instead of passing by luck.
void TestEngineBinding::reloadKeepsDisksWithoutRecordsAndAddressesByDiskId()
{
    FakeEngine engine;
    // Engine numbers deliberately differ from cache positions.
    FakeEngine::Disk &first = engine.addDisk(7, 80ull << 30);
    // The record types are mixed on purpose of the count: unallocated space is a record like the
    // others and is included in the 3 expected below.
    first.records = {rec(7, 1, 100), rec(7, 2, 200, PSI_Unallocated), rec(7, 3, 300, PSI_FAT32)};
    first.geometry.BytesPerSector = 4096;
    engine.addDisk(3, 2ull << 30);  // no records at all
    // The only record of this disk has partition number 4 yet is found at index 0 below, so the
    // inner index is also a position and not a partition number.
    engine.addDisk(9, 4ull << 30).records = {rec(9, 4, 400)};
    CGetDiskInfo binding;
    engine.installInto(binding);
    QCOMPARE(binding.Init(), 0);
    QCOMPARE(binding.getDisk_PartInfo(), 0);

    QCOMPARE(binding.getDiskCount(), 3);
    // The disk without records keeps its place with a count of 0. If it were dropped, disk 9 would
    // move from position 2 to position 1 and later lookups by position would reach the wrong disk.
    QCOMPARE(binding.getPartCountList(), QVector<int>({3, 0, 1}));
    const auto cache = binding.getDiskPartList();
    QCOMPARE(cache.size(), 3);
    QVERIFY(cache.at(1).isEmpty());
    QCOMPARE(quint64(cache.at(0).at(2).PartitionLength), quint64(300));
    QCOMPARE(quint64(cache.at(2).at(0).PartitionLength), quint64(400));
    // Position 0 leads to engine number 7 and position 2 to 9; wrappers that take an engine number
    // need this step first.
    QCOMPARE(binding.getDiskId(0), 7);
    QCOMPARE(binding.getDiskId(2), 9);
    // Position 1 has no partitions, so its size has to come from the disk itself and not from
    // adding up records.
    QCOMPARE(binding.getDiskSize(1), quint64(2ull << 30));
    QCOMPARE(binding.getDiskTotalBytes(1), quint64(2ull << 30));
    QCOMPARE(binding.getDiskTotalSize(2), quint64(4ull << 30));
    QCOMPARE(binding.getBytesPerSector(0), quint32(4096));
    // Only the product is checked, 255 times 63 or 16065 sectors per cylinder, so this does not
    // pin down which getter returns which factor.
    QCOMPARE(binding.getTracksPerCylinder(0) * binding.getSectorsPerTrack(0), quint32(255 * 63));
    // Out of range reads nothing rather than memory past the cache.
    QCOMPARE(binding.getDiskSize(3), quint64(0));
    // A position outside the cache gives 0, which is also a number a disk can have, so the result
    // alone does not tell a caller that the position was wrong.
    QCOMPARE(binding.getDiskId(-1), 0);

    // A copy handed out earlier does not change when the cache is reloaded.
    engine.disks.pop_back();
    // The reload is finished when refreshAll returns: the count drops to 2 at once, while the list
    // fetched earlier still has its 3 disks.
    binding.refreshAll();
    QCOMPARE(binding.getDiskCount(), 2);
    QCOMPARE(cache.size(), 3);
}

// Having no disks is a valid state and not an error. The load returns 0 and the lists come back
// empty.
void TestEngineBinding::reloadWithNoDisks()
{
    FakeEngine engine;
    CGetDiskInfo binding;
    engine.installInto(binding);
    QCOMPARE(binding.Init(), 0);
    QCOMPARE(binding.getDisk_PartInfo(), 0);
    QCOMPARE(binding.getDiskCount(), 0);
    QVERIFY(binding.getPartCountList().isEmpty());
    QVERIFY(binding.getDiskPartList().isEmpty());
    // With no disk to ask about, the reload must not ask for partition counts at all.
    QCOMPARE(engine.callCount("OpGetPartitionCount"), 0);
    // The physical reading goes over the cached disks, so with none it has nothing to do and
    // reports success.
    QCOMPARE(binding.OpGetDiskPhyscialInfo(), 0);

    // A disk count the engine could not give leaves an empty cache, not the previous one.
    engine.addDisk(0, 1ull << 30).records = {rec(0, 1, 10)};
    // The cache is filled first so that the emptying below can be seen; starting from an empty
    // cache, the failure would change nothing.
    binding.refreshAll();
    QCOMPARE(binding.getDiskCount(), 1);
    // From here the fake answers the disk count with an error although it still holds one disk.
    // Keeping the old entry would show a disk that the engine can no longer confirm.
    engine.setResult("OpGetDiskCount", VE_READ_DISK);
    binding.refreshAll();
    QCOMPARE(binding.getDiskCount(), 0);
    QVERIFY(binding.getDiskPartList().isEmpty());
}

// This engine call takes the position in the disk list, unlike calls that take the disk number.
// The disks are numbered 5 and 9 so that the logged arguments 0 and 1 can only be positions.
void TestEngineBinding::physicalRecordsAreReadByCachePosition()
{
    FakeEngine engine;
    engine.addDisk(5, 1ull << 30);
    engine.addDisk(9, 1ull << 30);
    CGetDiskInfo binding;
    engine.installInto(binding);
    QCOMPARE(binding.Init(), 0);
    binding.getDisk_PartInfo();
    QCOMPARE(binding.OpGetDiskPhyscialInfo(), 0);
    const auto log = engine.callLog();
    // The log is searched and not compared as a whole, because Init and the load have put their
    // own calls in it.
    QVERIFY(std::find(log.begin(), log.end(), "OpGetDiskPhyscialInfo 0") != log.end());
    QVERIFY(std::find(log.begin(), log.end(), "OpGetDiskPhyscialInfo 1") != log.end());
    DiskPhysicalInfo info{};
    binding.getDiskPhysicalInfo(&info, 1);
    // Position 1 is the disk numbered 9, so the stored records follow the same order as the cache.
    QCOMPARE(QByteArray(info.Model), QByteArray("Fake disk 9"));

    engine.setResult("OpGetDiskPhyscialInfo", VE_OPEN_DISK);
    QCOMPARE(binding.OpGetDiskPhyscialInfo(), int(VE_OPEN_DISK));
    // The good pass made two calls, one for each disk, and the failing pass one more, which gives
    // 3. A loop that went on after the error would give 4.
    QCOMPARE(engine.callCount("OpGetDiskPhyscialInfo"), 3);  // stopped at the first failure
}

// Lists the wrappers that must reload and notify. The first column is the name under which the
// fake counts the call and can be told to fail it; the row for refreshAll leaves it empty, since
// no single engine operation stands behind it.
void TestEngineBinding::queueWrappersReloadThenRefresh_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<BindingCall>("call");
    // These parameters are static because the lambdas run later, after this function has returned,
    // and hold on to their addresses without capturing them.
    static const RemovePartitionParam remove{1, L_MID};
    static const CreatePartitionParam create{};
    static const FormatPartitionParam format{};
    static const CopyPartitionParam copy{};
    static const ConvertPartitionParam convert{};
    static const PartitionInfo found = FakeEngine::record(0, 9, 9000, 100, PSI_FAT32);
    QTest::newRow("move") << "OpAddMove" << BindingCall([](CGetDiskInfo &b) { return b.OpAddMove(0, 1, 10, 20); });
    QTest::newRow("resize") << "OpAddResize" << BindingCall([](CGetDiskInfo &b) { return b.OpAddResize(0, 1, 10, 20); });
    QTest::newRow("remove") << "OpAddRemove" << BindingCall([](CGetDiskInfo &b) { return b.OpAddRemove(0, 1, &remove); });
    QTest::newRow("create") << "OpAddCreate" << BindingCall([](CGetDiskInfo &b) { return b.OpAddCreate(0, 2, &create); });
    QTest::newRow("set active") << "OpAddSetActive" << BindingCall([](CGetDiskInfo &b) { return b.OpAddSetActive(0, 1, 1); });
    QTest::newRow("hide") << "OpAddHide" << BindingCall([](CGetDiskInfo &b) { return b.OpAddHide(0, 1, 0, 1); });
    QTest::newRow("format") << "OpAddFormat" << BindingCall([](CGetDiskInfo &b) { return b.OpAddFormat(0, 1, &format); });
    QTest::newRow("undo") << "OpUndo" << BindingCall([](CGetDiskInfo &b) { return b.OpUndo(); });
    QTest::newRow("copy") << "OpAddCopy" << BindingCall([](CGetDiskInfo &b) { return b.OpAddCopy(0, 1, &copy); });
    QTest::newRow("set label") << "OpAddSetLabel" << BindingCall([](CGetDiskInfo &b) { return b.OpAddSetLabel(0, 1, u"NEW"); });
    QTest::newRow("change letter") << "OpAddChangeLetter" << BindingCall([](CGetDiskInfo &b) { return b.OpAddChangeLetter(0, 1, 'F'); });
    QTest::newRow("convert") << "OpAddConvert" << BindingCall([](CGetDiskInfo &b) { return b.OpAddConvert(0, 1, &convert); });
    QTest::newRow("delete all") << "OpAddDeleteAll" << BindingCall([](CGetDiskInfo &b) { return b.OpAddDeleteAll(0, &remove); });
    QTest::newRow("copy disk") << "OpCopyDisk" << BindingCall([](CGetDiskInfo &b) { return b.OpCopyDisk(0, 1); });
    QTest::newRow("discard all") << "OpDiscardAll" << BindingCall([](CGetDiskInfo &b) { return b.OpDiscardAll(); });
    QTest::newRow("recover") << "OpRecoverPartitions" << BindingCall([](CGetDiskInfo &b) { return b.OpRecoverPartitions(&found, 1); });
    // refreshAll returns nothing, so the lambda supplies the 0 that the common comparison expects.
    QTest::newRow("refresh all") << "" << BindingCall([](CGetDiskInfo &b) { b.refreshAll(); return 0; });
}

// Each wrapper runs once with the engine accepting the operation and once with it refusing. Both
// times the engine's result must come back unchanged and be preceded by one reload and one
// refresh, so windows show the engine's real state after a refusal too.
void TestEngineBinding::queueWrappersReloadThenRefresh()
{
    QFETCH(QString, operation);
    QFETCH(BindingCall, call);
    for (const int engineResult : {0, int(VE_INVALID_PARTITION_LENGTH)}) {
        // refreshAll has no result to pass on, so the failing round does not apply to it.
        if (operation.isEmpty() && engineResult != 0)
            continue;
        // A new fake and binding for each round keep the call counts and the cache of the first
        // round out of the second.
        FakeEngine engine;
        engine.addDisk(0, 1ull << 30).records = {rec(0, 1, 100, PSI_NTFS, 'E'), rec(0, 2, 900, PSI_Unallocated)};
        engine.addDisk(1, 1ull << 30);
        CGetDiskInfo binding;
        engine.installInto(binding);
        QCOMPARE(binding.Init(), 0);
        // This load puts two records for disk 0 in the cache, which is the starting point for the
        // counts below.
        binding.getDisk_PartInfo();
        if (!operation.isEmpty())
            engine.setResult(operation.toStdString(), engineResult);

        // What the engine reports after the call; the panel must already see it when told.
        engine.disks[0].records.push_back(rec(0, 3, 50, PSI_FAT16));
        // Stays at -1 if the signal never arrives, or if the list is empty when it does.
        int recordsSeenAtRefresh = -1;
        // The handler reads the binding from inside the signal, as a window would. If the signal
        // were sent before the reload, it would record the old count of 2.
        QObject::connect(binding.pendActionNotifier(), &CPendActionNotifier::sendPendActionChanged, [&] {
            recordsSeenAtRefresh = binding.getPartCountList().value(0, -1);
        });
        QSignalSpy refreshed(binding.pendActionNotifier(), &CPendActionNotifier::sendPendActionChanged);

        QCOMPARE(call(binding), engineResult);
        // One call means one signal; a second would make the panel rebuild itself for nothing.
        QCOMPARE(refreshed.count(), 1);
        // Disk 0 was loaded with 2 records and gained 1 behind the binding's back, so a reload
        // shows 3. A successful recovery adds the partition it was given, which makes 4; a refused
        // one adds nothing.
        QCOMPARE(recordsSeenAtRefresh, operation == "OpRecoverPartitions" && engineResult == 0 ? 4 : 3);
        if (!operation.isEmpty())
            QCOMPARE(engine.callCount(operation.toStdString()), 1);
    }
}

// These calls neither change the queue through the binding's reload path nor announce anything.
// Commit is among them, so code that commits has to call for a reload itself when it wants the new
// state.
void TestEngineBinding::otherWrappersLeaveCacheAlone_data()
{
    QTest::addColumn<BindingCall>("call");
    QTest::newRow("commit") << BindingCall([](CGetDiskInfo &b) { return b.OpCommit(); });
    QTest::newRow("check") << BindingCall([](CGetDiskInfo &b) { return b.OpCheckPartition(0, 1, 1); });
    QTest::newRow("support actions") << BindingCall([](CGetDiskInfo &b) { quint32 m = 0; return b.QuerySupportActions(0, 1, &m); });
    QTest::newRow("pending count") << BindingCall([](CGetDiskInfo &b) { return b.OpGetPendingCount(); });
    QTest::newRow("restart") << BindingCall([](CGetDiskInfo &b) { return b.OpRestart2Native(1); });
    QTest::newRow("quick search") << BindingCall([](CGetDiskInfo &b) { return b.OpQuickSearch(0, 2, nullptr); });
    QTest::newRow("drive letters") << BindingCall([](CGetDiskInfo &b) { quint32 m = 0; return b.OpGetAvailableDriveLetters(&m); });
}

// The results are ignored here; what counts is that neither the cache nor the panel is touched.
void TestEngineBinding::otherWrappersLeaveCacheAlone()
{
    QFETCH(BindingCall, call);
    FakeEngine engine;
    engine.addDisk(0, 1ull << 30).records = {rec(0, 1, 100)};
    CGetDiskInfo binding;
    engine.installInto(binding);
    QCOMPARE(binding.Init(), 0);
    binding.getDisk_PartInfo();
    // The engine now has two records and the cache still one, so an unwanted reload would turn the
    // expected {1} into {2}.
    engine.disks[0].records.push_back(rec(0, 2, 50));
    QSignalSpy refreshed(binding.pendActionNotifier(), &CPendActionNotifier::sendPendActionChanged);
    call(binding);
    QCOMPARE(refreshed.count(), 0);
    QCOMPARE(binding.getPartCountList(), QVector<int>({1}));
}

// The mask has one bit for each letter, starting with A at bit 0. Letters E and G are bits 4 and
// 6, so 16 + 64 makes 80, or 0x50, and the fake logs its arguments in decimal.
void TestEngineBinding::copyDiskPassesFreeLetterMask_data()
{
    QTest::addColumn<quint32>("freeLetters");
    QTest::addColumn<int>("letterQueryResult");
    QTest::addColumn<QString>("expectedCall");
    QTest::newRow("free letters E and G") << quint32(0x50) << 0 << "OpCopyDisk 2 5 80";
    QTest::newRow("no free letters") << quint32(0) << 0 << "OpCopyDisk 2 5 0";
    // The fake still holds 0x50 here, but a failed query must count as no free letters, so the
    // copy gets 0 and not a mask that was never confirmed.
    QTest::newRow("letter query fails: none") << quint32(0x50) << int(VE_EIO) << "OpCopyDisk 2 5 0";
}

// The caller names just the two disks; the binding asks for the free letters itself and adds them
// as the third argument.
void TestEngineBinding::copyDiskPassesFreeLetterMask()
{
    QFETCH(quint32, freeLetters);
    QFETCH(int, letterQueryResult);
    QFETCH(QString, expectedCall);
    FakeEngine engine;
    engine.freeLetterMask = freeLetters;
    engine.setResult("OpGetAvailableDriveLetters", letterQueryResult);
    CGetDiskInfo binding;
    engine.installInto(binding);
    QCOMPARE(binding.Init(), 0);
    // The copy returns 0 in the row with the failing letter query as well, so that failure is not
    // passed on and does not stop the copy.
    QCOMPARE(binding.OpCopyDisk(2, 5), 0);
    const auto log = engine.callLog();
    QVERIFY(std::find(log.begin(), log.end(), expectedCall.toStdString()) != log.end());
}

// The value comes from the engine's file system query. On failure the caller gets -1 and not the
// engine's error code, so -1 must be ruled out before calculating with the result.
void TestEngineBinding::sectorsPerCluster()
{
    FakeEngine engine;
    engine.sectorsPerCluster = 16;
    CGetDiskInfo binding;
    engine.installInto(binding);
    QCOMPARE(binding.Init(), 0);
    QCOMPARE(binding.getSectorsPerCluster(0, 1), 16);
    engine.setResult("QueryFileSystemInfo", VE_INVALID_FILESYSTEM);
    QCOMPARE(binding.getSectorsPerCluster(0, 1), -1);
}

void TestEngineBinding::setLabelHandsEngineFullBuffer()
{
    // The engine reads 260 characters; a short label must arrive zero-padded, a label without
    // an end inside that size must be cut rather than read past.
    struct LabelEngine : FakeEngine {
        std::u16string seen;
        bool paddedWithZeros = true;
        int OpAddSetLabel(int disk, int part, const char16_t *label) override
        {
            // Copying stops at the first zero, so it depends on the binding having ended the text.
            seen.assign(label);
            // Reads on to index 259 as the real consumer would. For DATA that covers indexes 4 to
            // 259, which the caller's own five-character literal does not have, so passing its
            // pointer straight through would not do.
            for (size_t i = seen.size(); i < 260; ++i)
                paddedWithZeros = paddedWithZeros && label[i] == 0;
            return FakeEngine::OpAddSetLabel(disk, part, label);
        }
    } engine;
    CGetDiskInfo binding;
    engine.installInto(binding);
    QCOMPARE(binding.Init(), 0);
    QCOMPARE(binding.OpAddSetLabel(0, 1, u"DATA"), 0);
    QVERIFY(engine.seen == u"DATA");
    QVERIFY(engine.paddedWithZeros);
    const std::u16string endless(400, u'L');
    QCOMPARE(binding.OpAddSetLabel(0, 1, endless.c_str()), 0);
    // Of the 400 letters 259 arrive, since the last of the 260 places is kept for the closing
    // zero.
    QCOMPARE(int(engine.seen.size()), 259);
}

// Pairs a queued operation with the line shown for it. The letters before and after often differ
// so that the expected line reveals which record the text is taken from.
void TestEngineBinding::pendActionText_data()
{
    QTest::addColumn<FakeEngine::Pending>("item");
    QTest::addColumn<QString>("line");
    // Builds an operation whose two records are alike except for letter and label. A letter of 0
    // means none and is shown as (None).
    auto item = [](int type, int disk, char beforeLetter, char afterLetter, std::u16string beforeLabel = {},
                   std::u16string afterLabel = {}) {
        FakeEngine::Pending p;
        p.type = type;
        p.disk = disk;
        p.before = FakeEngine::record(uint32_t(disk), 1, 2048, 100, PSI_NTFS, beforeLetter, beforeLabel);
        p.after = FakeEngine::record(uint32_t(disk), 1, 2048, 100, PSI_NTFS, afterLetter, afterLabel);
        return p;
    };
    QTest::newRow("move") << item(AF_Move, 0, 'D', 'D') << "Move (D:) on Disk 0";
    QTest::newRow("resize") << item(AF_Resize, 1, 'E', 'E') << "Resize (E:) on Disk 1";
    QTest::newRow("delete") << item(AF_Delete, 0, 'D', 0) << "Delete (D:) on Disk 0";
    // A new partition is named by the record after the operation: the Z before it must not appear.
    QTest::newRow("create without a letter") << item(AF_Create, 1, 'Z', 0) << "Create (None) on Disk 1";
    QTest::newRow("create with a letter") << item(AF_Create, 1, 0, 'G') << "Create (G:) on Disk 1";
    QTest::newRow("set active") << item(AF_SetActive, 0, 'C', 'C') << "Set Active (C:) on Disk 0";
    QTest::newRow("hide") << item(AF_Hide, 0, 'E', 0) << "Hide (E:) on Disk 0";
    // The letter H exists only after the operation, and the line says (None), so this text uses
    // the record before it, unlike the one for create.
    QTest::newRow("unhide without a letter yet") << item(AF_Unhide, 2, 0, 'H') << "Unhide (None) on Disk 2";
    QTest::newRow("format") << item(AF_Format, 0, 'E', 'E') << "Format (E:) on Disk 0";
    // Neither record has a letter here, so the C in the line can only come from the source record,
    // while the disk number is that of the target.
    FakeEngine::Pending copy = item(AF_CopyPartition, 1, 0, 0);
    copy.source = FakeEngine::record(0, 3, 2048, 100, PSI_FAT32, 'C');
    QTest::newRow("copy partition names its source") << copy << "Copy (C:) to Disk 1";
    QTest::newRow("set label") << item(AF_SetLabel, 0, 'E', 'E', u"DATA", u"NEW") << "Set Label for (E:) DATA to NEW";
    // The empty old label leaves its place between two spaces; the text is not closed up.
    QTest::newRow("set label from empty") << item(AF_SetLabel, 0, 'E', 'E', u"", u"NEW") << "Set Label for (E:)  to NEW";
    QTest::newRow("change drive letter") << item(AF_ChangeDriveLetter, 0, 'E', 'F') << "Change Drive Letter (E:) to (F:)";
    QTest::newRow("remove drive letter") << item(AF_ChangeDriveLetter, 0, 'E', 0) << "Change Drive Letter (E:) to (None)";
    QTest::newRow("convert") << item(AF_Convert, 0, 'E', 'E') << "Convert (E:) as NTFS";
    QTest::newRow("delete all partitions") << item(AF_DeleteAllPartitions, 2, 0, 0) << "Delete All Partitions on Disk 2";
    // The operation's own disk is the target, 1, and the source is kept separately in sourceDisk.
    FakeEngine::Pending copyDisk = item(AF_CopyDisk, 1, 0, 0);
    copyDisk.sourceDisk = 0;
    QTest::newRow("copy disk") << copyDisk << "Copy Disk 0 to Disk 1";
    // A type without a text of its own is not an error: the call succeeds and delivers an empty
    // line.
    QTest::newRow("split has no line") << item(AF_Split, 0, 'E', 'E') << "";
    QTest::newRow("unknown type has no line") << item(0x20, 0, 'E', 'E') << "";
}

// Asks for index 1 of a queue of two, so a binding that ignored the index would describe the
// default operation in front of it.
void TestEngineBinding::pendActionText()
{
    QFETCH(FakeEngine::Pending, item);
    QFETCH(QString, line);
    FakeEngine engine;
    engine.queueOperation(FakeEngine::Pending{});  // the item under test is not the first
    engine.queueOperation(item);
    CGetDiskInfo binding;
    engine.installInto(binding);
    QCOMPARE(binding.Init(), 0);
    // The old content shows that the text is replaced and not added to, also in the rows where the
    // new line is empty.
    QString text = QStringLiteral("previous");
    QCOMPARE(binding.getPendActionText(1, &text), 0);
    QCOMPARE(text, line);
}

// With one operation queued, index 1 is the first past the end. The call must return an error and
// leave the caller's text alone, which differs from a known operation without a line, where the
// text is emptied.
void TestEngineBinding::pendActionTextBeyondQueue()
{
    FakeEngine engine;
    engine.queueOperation(FakeEngine::Pending{AF_Delete, 0, 0, {}, {}, {}});
    CGetDiskInfo binding;
    engine.installInto(binding);
    QCOMPARE(binding.Init(), 0);
    QString text = QStringLiteral("unchanged");
    QCOMPARE(binding.getPendActionText(1, &text), int(VE_EINVAL));
    QCOMPARE(text, QStringLiteral("unchanged"));
}

// A failed load leaves the object usable: it can try another library, and Init answers -1 where
// there is no engine to start.
void TestEngineBinding::loadDllFailures()
{
    CGetDiskInfo binding;
    // A library that is not there, and one that loads but has no entry point.
    QCOMPARE(binding.LoadDll(QDir::current().filePath(QStringLiteral("missing/libVelnarLib.so"))), -1);
    QCOMPARE(binding.LoadDll(QStringLiteral(TESSARY_UPDATE_RECORDER)), -1);
    QCOMPARE(binding.Init(), -1);

    // The default looks beside the program under this platform's library name, and says where.
    CGetDiskInfo beside;
    // The result is not looked at, because whether a library lies beside the test program does not
    // matter here; the path that was tried is read from the log.
    beside.LoadDll();
    QFile log(CLogInfo::logFilePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString expected = QStringLiteral("CGetDiskInfo::LoadDll() [%1/libVelnarLib.so]").arg(QCoreApplication::applicationDirPath());
    // Searching for the line, and not comparing the whole file, allows for whatever else has been
    // logged. The expected path is the failure message, so a mismatch shows what was looked for.
    QVERIFY2(QString::fromUtf8(log.readAll()).contains(expected), qPrintable(expected));
}

// Init goes through the entry point, the information list and then the operations, query and
// recovery interfaces. Each failing row expects its own step to be the last call, so nothing after
// a failure is tried. Once the entry point has succeeded, one release is owed, however far the
// rest got.
void TestEngineBinding::initSteps_data()
{
    QTest::addColumn<QString>("failingStep");
    QTest::addColumn<bool>("nullInterfaces");
    QTest::addColumn<int>("releasesAtEnd");
    QTest::addColumn<QString>("lastCall");
    QTest::newRow("all succeed") << "" << false << 1 << "GetRecoveryInterface";
    QTest::newRow("entry point fails: nothing to release") << "InitVelnar" << false << 0 << "InitVelnar";
    QTest::newRow("info list fails") << "GetInfoList" << false << 1 << "GetInfoList 255";
    QTest::newRow("operations interface fails") << "GetOpsInterface" << false << 1 << "GetOpsInterface";
    QTest::newRow("query interface fails") << "GetQueryInterface" << false << 1 << "GetQueryInterface";
    QTest::newRow("recovery interface fails") << "GetRecoveryInterface" << false << 1 << "GetRecoveryInterface";
    // Here the calls report success but hand out null pointers. Init has to stop at the first of
    // them, the operations interface, and return an error.
    QTest::newRow("success without an interface") << "" << true << 1 << "GetOpsInterface";
}

// Follows one Init from its result through to the release of the engine.
void TestEngineBinding::initSteps()
{
    QFETCH(QString, failingStep);
    QFETCH(bool, nullInterfaces);
    QFETCH(int, releasesAtEnd);
    QFETCH(QString, lastCall);
    FakeEngine engine;
    engine.handOutNullInterfaces = nullInterfaces;
    if (!failingStep.isEmpty())
        engine.setResult(failingStep.toStdString(), VE_ALLOC_MEMORY);
    {
        // The binding lives in an inner block so that its destructor has run before the releases
        // are counted.
        CGetDiskInfo binding;
        engine.installInto(binding);
        const int r = binding.Init();
        if (failingStep.isEmpty() && !nullInterfaces)
            QCOMPARE(r, 0);
        else if (nullInterfaces)
            QVERIFY(r != 0);
        else
            QCOMPARE(r, int(VE_ALLOC_MEMORY));
        // Read straight after Init, so the end of the log is the last step that Init tried.
        QCOMPARE(QString::fromStdString(engine.callLog().back()), lastCall);
        // A failing Init does not release by itself; that is left to Release or the destructor.
        QCOMPARE(engine.releaseCount(), 0);
        // Release is safe to call before the destructor does it again.
        binding.Release();
    }
    // Both the call to Release and the destructor have run, yet at most one release reaches the
    // engine, so Release has to note that its work is done.
    QCOMPARE(engine.releaseCount(), releasesAtEnd);
}

// Without an engine the wrappers must return and not call through a missing pointer. Operations
// and texts report a negative value, while the pending count gives 0, which reads as an empty
// queue, so it cannot be used to find out whether an engine is there.
void TestEngineBinding::wrappersWithoutEngineFail()
{
    CGetDiskInfo binding;  // never loaded
    static const CreatePartitionParam create{};
    QVERIFY(binding.OpAddCreate(0, 1, &create) < 0);
    QVERIFY(binding.OpCommit() < 0);
    QCOMPARE(binding.OpGetPendingCount(), 0);
    QCOMPARE(binding.getSectorsPerCluster(0, 1), -1);
    QString text = QStringLiteral("unchanged");
    QVERIFY(binding.getPendActionText(0, &text) < 0);
    QCOMPARE(text, QStringLiteral("unchanged"));
    // The load reports an error and leaves the cache empty, unlike the load of a working engine
    // without disks, which returns 0.
    QVERIFY(binding.getDisk_PartInfo() != 0);
    QCOMPARE(binding.getDiskCount(), 0);
}

// One thread rebuilds the cache up to 2000 times while this one keeps reading it. The fake's disks
// do not change meanwhile, so any reading other than 2 disks with 3 and 1 records comes from an
// unfinished reload.
void TestEngineBinding::guiReadsWhileWorkerReloads()
{
    FakeEngine engine;
    engine.addDisk(0, 1ull << 30).records = {rec(0, 1, 100), rec(0, 2, 200), rec(0, 3, 300)};
    engine.addDisk(1, 1ull << 30).records = {rec(1, 1, 400)};
    CGetDiskInfo binding;
    engine.installInto(binding);
    QCOMPARE(binding.Init(), 0);
    binding.getDisk_PartInfo();

    std::atomic<bool> stop{false};
    // The lambda refers to local variables of this function, so the thread has to end before they
    // go out of scope.
    QThread *worker = QThread::create([&] {
        for (int i = 0; i < 2000 && !stop; ++i)
            binding.refreshAll();
    });
    worker->start();
    // Bad readings are counted and checked at the end. A failing QVERIFY inside the loop would
    // return at once, with the worker still using the binding.
    int torn = 0;
    while (!worker->isFinished()) {
        // The two lists come from separate calls and may belong to different reloads. That does no
        // harm here because every reload gives the same content, but code that needs them to match
        // cannot count on it.
        const auto cache = binding.getDiskPartList();
        const auto counts = binding.getPartCountList();
        // A reader must never see a cache that is half rebuilt.
        if (cache.size() != 2 || cache.at(0).size() != 3 || cache.at(1).size() != 1 || counts != QVector<int>({3, 1})
            || binding.getDiskCount() != 2)
            ++torn;
    }
    stop = true;
    worker->wait();
    // QThread::create leaves the object to its caller, and it may be deleted only once the thread
    // has ended, hence the wait before it.
    delete worker;
    QCOMPARE(torn, 0);
}

// The moc file is included after this because the Q_OBJECT class is defined in a source file and
// its generated code needs to see that definition.
TESSARY_TEST_CLASS(TestEngineBinding)
#include "TestEngineBinding.moc"
