/*
 * Drives the copy wizard through its pages with QtTest and checks what it shows, what it asks and
 * what it sends to the engine. Most tests put a scripted engine behind the disk binding, so a
 * fixture is filled and loaded before a wizard is built on it; the last two copy real images and
 * let outside tools judge the result. The page ids are 0 welcome, 1 source, 2 check, 3
 * destination, 4 properties, 5 confirmation, 6 progress and 7 finish. A copy of a whole disk goes
 * from 3 straight to 5. Checks and commits run on worker threads, so the tests poll with the QTRY
 * macros, which keep the event loop turning.
 */
#include "WizardSteps.h"
#include "../widgets/EngineFixture.h"
#include "../dialogs/DialogFixtureWidgets.h"
#include "CCommFunction.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskWidget.h"
#include "CWizardCopyPartition.h"
#include "CWizardThread.h"
#include "ModalAnswerer.h"
#include "Globals.h"
#include "ImageFixture.h"
#include "TestRegistry.h"
#include "checkDiskPageWizard.h"
#include "checkPartThread.h"
#include "confirmCopyWizard.h"
#include "partitionTypeCopyWizard.h"
#include "progressCopyWizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

// Keeps the request block of the last partition copy. Optionally offers no check of free
// space, as the engine does, and holds each check until the test opens the gate.
class CopyEngine : public FakeEngine
{
public:
    // The block is copied before the base class answers, so a test can read it after the wizard
    // and its own block are gone, and also when the scripted result is a refusal.
    int OpAddCopy(int disk, int part, const CopyPartitionParam *param) override
    {
        if (param)
            lastCopy = *param;
        return FakeEngine::OpAddCopy(disk, part, param);
    }
    // The base class fills the mask first and the check bit is then taken out for free records.
    // The match is on the engine's own disk and partition numbers, not on list positions, so it
    // also holds after renumber().
    int QuerySupportActions(int disk, int part, uint32_t *mask) override
    {
        const int r = FakeEngine::QuerySupportActions(disk, part, mask);
        if (freeSpaceUncheckable && mask) {
            for (const Disk &d : disks) {
                for (const PartitionInfo &p : d.records) {
                    if (int(p.disk_num) == disk && int(p.part_num) == part && p.PartitionType == PSI_Unallocated)
                        *mask &= ~uint32_t(AF_Check);
                }
            }
        }
        return r;
    }
    // The base call comes before the wait, so the call is already logged and its scripted
    // notifications are delivered while the caller is held. That lets a test look at the page in
    // the middle of a check. Each pass through the gate uses up one release; with a null gate
    // nothing waits.
    int OpCheckPartition(int disk, int part, int mode) override
    {
        const int r = FakeEngine::OpCheckPartition(disk, part, mode);
        if (checkGate)
            checkGate->acquire();
        return r;
    }
    CopyPartitionParam lastCopy{};
    // Off by default, which leaves AF_Check on free records whenever actionMask has it.
    bool freeSpaceUncheckable = false;
    // Not owned; the semaphore belongs to the test and must outlive any check that may still be
    // waiting on it.
    QSemaphore *checkGate = nullptr;
};

// Disk 0 (10,000,000 sectors): C: NTFS, 3,000,000 free, FAT32 without a letter, the free rest.
// Disk 1 (4,000,063 sectors): E: FAT16 filling it. Disk 2 (12,000,000 sectors): all free.
// The copy wizard with the frame's progress sum in view, which the check must leave alone for
// the copy's bars.
class ProgressProbe : public CWizardCopyPartition
{
public:
    using CWizardFrame::m_progressSum;
};

// The engine is declared before the binding that uses it. Members are destroyed in reverse order,
// so the binding goes while the engine still exists; swapping the two would break that.
struct CopyFixture {
    CopyEngine engine;
    std::unique_ptr<CGetDiskInfo> binding{new CGetDiskInfo};

    explicit CopyFixture(bool threeDisks = true)
    {
        engine.installInto(*binding);
        // The arguments are disk, partition, start, length, type, letter and label. Records must
        // join without gaps: 63 + 2,000,000 = 2,000,063, then 5,000,063, then 6,000,063, and
        // 6,000,063 + 3,999,937 ends at the disk's 10,000,000 sectors. Several expected values
        // below rest on these sums.
        engine.addDisk(0, 10000000ull * 512).records = {
            FakeEngine::record(0, 1, 63, 2000000, PSI_NTFS, 'C', u"System"),
            FakeEngine::record(0, 2, 2000063, 3000000, PSI_Unallocated),
            FakeEngine::record(0, 3, 5000063, 1000000, PSI_FAT32, 0, u"DATA"),
            FakeEngine::record(0, 4, 6000063, 3999937, PSI_Unallocated)};
        engine.addDisk(1, 4000063ull * 512).records = {FakeEngine::record(1, 1, 63, 4000000, PSI_FAT16, 'E', u"FILES")};
        if (threeDisks)
            engine.addDisk(2, 12000000ull * 512).records = {FakeEngine::record(2, 1, 63, 11999937, PSI_Unallocated)};
        // These masks are the answers for the whole engine, whichever partition is asked about.
        // Tests replace them, in some cases after load().
        engine.actionMask = AF_CopyPartition | AF_Check | AF_Delete;
        engine.partitionClassMask = PC_Primary | PC_Logical;
        // Bit 0 stands for A:, so bits 5 and 6 are F: and G:.
        engine.freeLetterMask = (1u << 5) | (1u << 6);  // F: and G:
    }
    ~CopyFixture()
    {
        // The global is cleared before the binding it points to is destroyed, and only if it still
        // points to this one.
        if (G_PVL == binding.get())
            G_PVL = nullptr;
    }
    // Runs the three loading steps in order and stops at the first that fails; the global is set
    // only when all have passed. Tests that change disks or records do so before this call, and
    // build their wizard after it.
    bool load()
    {
        if (binding->Init() != 0 || binding->getDisk_PartInfo() != 0 || binding->OpGetDiskPhyscialInfo() != 0)
            return false;
        G_PVL = binding.get();
        return true;
    }
};

// The engine numbers disks 4, 5, 6 and disk 1's partition 9, unlike the wizard's indexes.
void renumber(CopyFixture &fx)
{
    // A disk's id and the disk_num of its records have to change together, or the records would
    // belong to a disk that is not there. Disk index 0 becomes 4, 1 becomes 5 and 2 becomes 6.
    for (size_t i = 0; i < fx.engine.disks.size(); ++i) {
        fx.engine.disks[i].id = uint32_t(4 + i);
        for (PartitionInfo &p : fx.engine.disks[i].records)
            p.disk_num = uint32_t(4 + i);
    }
    // The partition number now differs from the record's index 0 as well as from its usual number
    // 1, so passing either of those to the engine shows up in the call log.
    fx.engine.disks[1].records[0].part_num = 9;
}

// Gives the logged calls of one operation in the order they were made. The name must be the whole
// entry or be followed by a space, so "OpCheck" would not pick up "OpCheckPartition 4 3 0".
QStringList callsOf(const FakeEngine &engine, const QString &operation)
{
    QStringList found;
    for (const std::string &call : engine.callLog()) {
        const QString c = QString::fromStdString(call);
        if (c == operation || c.startsWith(operation + " "))
            found << c;
    }
    return found;
}

// Selects the block through its own method instead of a mouse event, so the block's size and
// position on the bar do not matter. QVERIFY2 returns from this helper only; the calling test runs
// on after a failure here.
void clickBlock(CDiskBar *bar, int record)
{
    CDiskWidget *w = blockOf(bar, record);
    QVERIFY2(w, "the record has a block");
    w->selectWidget();
}

// A click on the caption chooses the disk as a whole, where a click on a block chooses one
// partition or region.
void clickCaption(CDiskBar *bar)
{
    QTest::mouseClick(bar->m_label, Qt::LeftButton);
}

// Clicking the button instead of calling QWizard::next() keeps the gate in force: a disabled
// button ignores click(), so the page stays where it is.
void next(QWizard &wizard)
{
    wizard.button(QWizard::NextButton)->click();
}

bool nextEnabled(QWizard &wizard)
{
    return wizard.button(QWizard::NextButton)->isEnabled();
}

// Empty lines are dropped, so sizes and indexes in the tests count only lines with text.
QStringList summaryLines(QTextEdit *box)
{
    return box->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Next on the source page; the source's check (page 2) runs on a worker before the wizard
// moves on by itself.
void nextFromSource(CWizardCopyPartition &wizard)
{
    next(wizard);
    // A source without a check skips page 2, and the condition then holds at once. Otherwise the
    // macro keeps processing events, which the worker's result needs in order to reach the wizard.
    QTRY_VERIFY_WITH_TIMEOUT(wizard.currentId() != 2, 30000);
}

// Welcome, then the source; a caption (record < 0) or a block; Next to the destination page.
void chooseSource(CWizardCopyPartition &wizard, int disk, int record)
{
    // Expects a shown wizard on its welcome page, so it serves for the first choice only. After
    // going back, tests click the source and call nextFromSource() themselves.
    next(wizard);
    if (record < 0)
        clickCaption(wizard.m_sourceBars.at(disk));
    else
        clickBlock(wizard.m_sourceBars.at(disk), record);
    nextFromSource(wizard);
}

// The partitions sfdisk lists: "start size type" each.
QStringList partitions(const QString &dump)
{
    QStringList found;
    // Takes the three values from each partition line and leaves the rest: "start=        2048,
    // size=       41088, type=6" becomes "2048 41088 6". Header lines do not match, so an empty
    // table gives an empty list.
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("start=\\s*(\\d+), size=\\s*(\\d+), type=(\\w+)")).globalMatch(dump);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        found << m.captured(1) + " " + m.captured(2) + " " + m.captured(3);
    }
    return found;
}

// What a bar shows: the record behind each of its blocks, left to right.
QVector<PartitionInfo> shownRecords(CDiskBar *bar)
{
    // The records are copied out, so they stay as they were when the bar changes later. A null bar
    // gives an empty list, which makes a size comparison fail instead of crashing the run.
    QVector<PartitionInfo> records;
    if (!bar)
        return records;
    for (CDiskWidget *block : qAsConst(bar->m_widgets))
        records << *block->getPartitionInfo();
    return records;
}

} // namespace

// QtTest calls the private slots by name: a slot ending in _data fills the rows for the slot of
// the same name without the ending, which runs once for each row. The tests build their own
// fixture and wizard, so none needs another to have run first.
class TestWizardCopyPartition : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test and each data row. Both values live for the whole
    // process, so a mode or an answer left by one test would otherwise reach the next.
    void init() { G_WinPEMode = 0; CCommFunction::instance()->setMsgBoxResult(0); }

    void windowAndPages();
    void cancelAsksWhileChoicesWouldBeLost();
    void sourceChoice_data();
    void sourceChoice();
    void checkPageChecksForwardAndIsPassedBack_data();
    void checkPageChecksForwardAndIsPassedBack();
    void checkRunsOnTheSourceByEngineNumbers_data();
    void checkRunsOnTheSourceByEngineNumbers();
    void checkHoldsThePageUntilItsResult();
    void errorsFoundAskToCheck_data();
    void errorsFoundAskToCheck();
    void destinationPageOffersOnlyDisksThatFit();
    void destinationGate_data();
    void destinationGate();
    void partitionCopyLayout_data();
    void partitionCopyLayout();
    void diskCopyLayout_data();
    void diskCopyLayout();
    void propertiesOfTheCopy_data();
    void propertiesOfTheCopy();
    void typedLabelSurvivesBackAndNext();
    void partitionCopyQueuesCommitsAndFinishes();
    void hiddenSourceKeepsItsFileSystemBit();
    void diskCopyQueuesCommitsAndFinishes();
    void failureBox_data();
    void failureBox();
    void restartQuestionHoldsTheFinishPage();
    void copiesOnTheEngineStandIn_data();
    void copiesOnTheEngineStandIn();
    void copiesWithEveryDefaultOnTheEngineStandIn_data();
    void copiesWithEveryDefaultOnTheEngineStandIn();
};

void TestWizardCopyPartition::windowAndPages()
{
    CopyFixture fx;
    QVERIFY(fx.load());
    CWizardCopyPartition wizard;
    QCOMPARE(wizard.windowTitle(), QString("Copy Partition Wizard"));
    QCOMPARE(wizard.size(), QSize(633, 449));
    QCOMPARE(wizard.pageIds(), QList<int>({0, 1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(wizard.page(0)->title(), QString("Welcome to the Copy Disk/Partition Wizard!"));
    QCOMPARE(wizard.page(1)->title(), QString("What to Copy"));
    QCOMPARE(wizard.page(3)->title(), QString("Where to Create a Copy"));
    QCOMPARE(wizard.page(5)->buttonText(QWizard::NextButton), QString("Copy now"));
    QCOMPARE(wizard.m_sourceBars.size(), 3);
    // The size comes from 4,000,063 sectors of 512 bytes: 2,048,032,256 bytes divided by
    // 1,073,741,824 is 1.907, shown as 1.91.
    QCOMPARE(wizard.m_sourceBars.at(1)->m_label->text(), QString("  Disk1  1.91 GB"));
    QCOMPARE(wizard.m_sourceHolders.at(0)->size(), QSize(575, 78));
    QCOMPARE(wizard.m_destBars.size(), 3);
    // Source and destination need bars of their own, because a widget has one parent and the two
    // pages show the same disks. The destination's bar is also moved to the confirmation page
    // later.
    QVERIFY(wizard.m_sourceBars.at(0) != wizard.m_destBars.at(0));
    // Before a source is chosen the request carries no length.
    QCOMPARE(wizard.copyRequest().PartitionLenght, 0ull);

    // The first way forward through the check page checks the source.
    wizard.setModal(false);
    wizard.show();
    chooseSource(wizard, 0, 0);
    QCOMPARE(wizard.currentId(), 3);
    QCOMPARE(fx.engine.callCount("OpCheckPartition"), 1);
}

void TestWizardCopyPartition::cancelAsksWhileChoicesWouldBeLost()
{
    CopyFixture fx;
    QVERIFY(fx.load());
    {
        // With nothing chosen yet there is nothing to lose: Cancel closes the wizard without a
        // question, and the result is still Accepted.
        CWizardCopyPartition wizard;
        wizard.setModal(false);
        wizard.show();
        ModalAnswerer answerer;
        wizard.button(QWizard::CancelButton)->click();
        QVERIFY(!wizard.isVisible());
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QVERIFY(answerer.seen().isEmpty());
    }
    CWizardCopyPartition wizard;
    wizard.setModal(false);
    wizard.show();
    chooseSource(wizard, 0, 0);
    // A free region on the destination, then two Next clicks, bring the wizard to the confirmation
    // page with nothing sent to the engine yet.
    clickBlock(wizard.m_destBars.at(2), 0);
    next(wizard);
    next(wizard);
    QCOMPARE(wizard.currentId(), 5);
    ModalAnswerer answerer;
    // The answer is queued before close() because the question is modal and holds that call until
    // it is answered. "Cancel" here means staying, so close() returns false.
    answerer.answer("Cancel");
    QVERIFY(!wizard.close());
    answerer.answer("Exit");
    wizard.button(QWizard::CancelButton)->click();
    QVERIFY(!wizard.isVisible());
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    // One box for close() and one for the Cancel button: both ways out ask the same question.
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen().at(0).title, QString("Copy Partition Wizard"));
    QVERIFY(answerer.seen().at(0).texts.contains("Are you sure you want to exit the wizard?"));
    QCOMPARE(fx.engine.callCount("OpAddCopy"), 0);
}

void TestWizardCopyPartition::sourceChoice_data()
{
    QTest::addColumn<bool>("threeDisks");
    QTest::addColumn<int>("disk");
    QTest::addColumn<int>("record");  // -1: the caption
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("box"); // the message of a refusal box, empty for none

    // Room is judged over all disks, the source included. With two disks, E: has 4,000,000 sectors
    // and the largest free region 3,999,937, so it misses by 63 and is refused. FAT32's 1,000,000
    // sectors fit the free space on its own disk. Disk 2 is the largest, so no other disk can take
    // it whole. A free block is no source at all: Next stays off, but without a box.
    QTest::newRow("disk with a larger disk elsewhere") << true << 1 << -1 << true << QString();
    QTest::newRow("largest disk has no target") << true << 2 << -1 << false << QString("Sorry, Copy Disk cannot continue.");
    QTest::newRow("partition with a region large enough") << true << 0 << 0 << true << QString();
    QTest::newRow("room only on the source disk itself") << false << 0 << 2 << true << QString();
    QTest::newRow("no region large enough anywhere") << false << 1 << 0 << false
                                                     << QString("Sorry, Copy Partition cannot continue .");
    QTest::newRow("unallocated block") << true << 0 << 1 << false << QString();
}

void TestWizardCopyPartition::sourceChoice()
{
    QFETCH(bool, threeDisks);
    QFETCH(int, disk);
    QFETCH(int, record);
    QFETCH(bool, enabled);
    QFETCH(QString, box);
    CopyFixture fx(threeDisks);
    QVERIFY(fx.load());
    CWizardCopyPartition wizard;
    wizard.setModal(false);
    wizard.show();
    next(wizard);
    QVERIFY(!nextEnabled(wizard));

    ModalAnswerer answerer;
    // Queued before the click, since the refusal box opens during it.
    if (!box.isEmpty())
        answerer.answer("Close");
    if (record < 0)
        clickCaption(wizard.m_sourceBars.at(disk));
    else
        clickBlock(wizard.m_sourceBars.at(disk), record);

    QCOMPARE(nextEnabled(wizard), enabled);
    // Mode and source disk follow the click even when the choice is refused; only the Next button
    // tells whether it counts.
    QCOMPARE(wizard.mode(), record < 0 ? int(CWizardCopyPartition::DiskCopy) : int(CWizardCopyPartition::PartitionCopy));
    QCOMPARE(wizard.sourceDisk(), disk);
    if (box.isEmpty()) {
        QVERIFY(answerer.seen().isEmpty());
    } else {
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QString("Copy Partition Wizard"));
        QVERIFY(answerer.seen().at(0).texts.contains(box));
        // A refused block loses its mark again. The check polls because this may happen after the
        // click has returned.
        if (record >= 0)
            QTRY_VERIFY(!blockOf(wizard.m_sourceBars.at(disk), record)->m_selected);
    }
    if (record >= 0) {
        // These are the list indexes of disk and record, counted from 0, not the engine's numbers:
        // record 0 is partition 1 to the engine.
        QCOMPARE(CCommFunction::instance()->getCheckDiskNum(), disk);
        QCOMPARE(CCommFunction::instance()->getCheckPartNum(), record);
    }
}

void TestWizardCopyPartition::checkPageChecksForwardAndIsPassedBack_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<quint32>("actions");
    QTest::newRow("disk copy") << -1 << quint32(AF_Check);
    QTest::newRow("checkable partition") << 0 << quint32(AF_Check | AF_CopyPartition);
    QTest::newRow("partition without a check") << 0 << quint32(AF_CopyPartition);
}

void TestWizardCopyPartition::checkPageChecksForwardAndIsPassedBack()
{
    QFETCH(int, record);
    QFETCH(quint32, actions);
    CopyFixture fx;
    QVERIFY(fx.load());
    // Set after load(), and the rows still differ in whether page 2 appears, so the supported
    // actions are asked of the engine afterwards.
    fx.engine.actionMask = actions;
    CWizardCopyPartition wizard;
    wizard.setModal(false);
    wizard.show();
    QList<int> shown;
    connect(&wizard, &QWizard::currentIdChanged, [&](int id) { shown << id; });

    // The disk copy uses disk 1 because it has a single partition, so one check is expected in
    // that row just as for a partition copy.
    chooseSource(wizard, record < 0 ? 1 : 0, record);
    QCOMPARE(wizard.currentId(), 3);
    // A disk copy goes through the check page in any case; a partition copy only when the engine
    // offers AF_Check for that partition.
    const bool checked = record < 0 || (actions & AF_Check) != 0;
    QCOMPARE(shown.contains(2), checked);
    QVERIFY(!nextEnabled(wizard));
    QVERIFY(wizard.button(QWizard::BackButton)->isEnabled());
    QVERIFY(wizard.button(QWizard::CancelButton)->isEnabled());
    QCOMPARE(fx.engine.callCount("OpCheckPartition"), checked ? 1 : 0);

    // Back passes the check page without checking again.
    wizard.back();
    // Going back lands on the source page with Next off, so the source has to be chosen again
    // before the wizard moves on.
    QCOMPARE(wizard.currentId(), 1);
    QVERIFY(!nextEnabled(wizard));
    QCOMPARE(fx.engine.callCount("OpCheckPartition"), checked ? 1 : 0);

    // Whatever the first way was, the second choice is checked and goes forward again.
    fx.engine.actionMask = AF_Check | AF_CopyPartition;
    clickCaption(wizard.m_sourceBars.at(1));
    QVERIFY(nextEnabled(wizard));
    nextFromSource(wizard);
    QCOMPARE(wizard.currentId(), 3);
    QCOMPARE(wizard.mode(), int(CWizardCopyPartition::DiskCopy));
    // The second source adds exactly one check: 1 + 1 after a checked first way, 0 + 1 after one
    // that skipped the page.
    QCOMPARE(fx.engine.callCount("OpCheckPartition"), checked ? 2 : 1);
}

void TestWizardCopyPartition::checkRunsOnTheSourceByEngineNumbers_data()
{
    QTest::addColumn<int>("disk");
    QTest::addColumn<int>("record");  // -1: the caption
    QTest::addColumn<QStringList>("checks");
    QTest::addColumn<QString>("text");  // page 2 afterwards

    const QString clean = "Volume is clean";
    // In the expected calls the numbers are disk, partition and mode. Record 2 on disk index 0
    // must arrive as disk 4, partition 3.
    QTest::newRow("partition copy checks the source only")
        << 0 << 2 << QStringList({"OpCheckPartition 4 3 0"}) << clean;
    // Free records get a line of text instead of a check. That line counts records from 0, so the
    // engine's partitions 2 and 4 appear as 1 and 3, and the lines keep disk order.
    QTest::newRow("disk copy checks every partition, free space is named")
        << 0 << -1 << QStringList({"OpCheckPartition 4 1 0", "OpCheckPartition 4 3 0"})
        << QStringList({clean, "Partititon 1 no driver letter ,can not be check", clean,
                        "Partititon 3 no driver letter ,can not be check"})
               .join('\n');
    QTest::newRow("disk copy of a one-partition disk") << 1 << -1 << QStringList({"OpCheckPartition 5 9 0"}) << clean;
    // Nothing to check still answers, or the page would wait for ever.
    QTest::newRow("disk copy of a disk without records") << 1 << -1 << QStringList() << QString();
}

void TestWizardCopyPartition::checkRunsOnTheSourceByEngineNumbers()
{
    QFETCH(int, disk);
    QFETCH(int, record);
    QFETCH(QStringList, checks);
    QFETCH(QString, text);
    CopyFixture fx;
    renumber(fx);
    // A row without expected checks is the one for a disk without records, so its records are
    // removed before loading.
    if (checks.isEmpty())
        fx.engine.disks[1].records.clear();
    fx.engine.freeSpaceUncheckable = true;
    // The script stops at 2 of 4 steps before its end notice, yet the bar is expected at 100
    // afterwards: finishing a check fills the bar, whatever the last step was. With no records
    // nothing runs and it stays at 0.
    fx.engine.setCallbacks("OpCheckPartition", {{Nt_OpBegin, AF_Check}, {Nt_OpInitProgress, 4}, {Nt_OpProgress, 2},
                                                {Nt_TextInfo, 0, 0, "Volume is clean"}, {Nt_OpEnd}});
    QVERIFY(fx.load());
    ProgressProbe wizard;
    wizard.setModal(false);
    wizard.show();
    ModalAnswerer answerer;
    chooseSource(wizard, disk, record);
    QCOMPARE(wizard.currentId(), 3);
    QVERIFY(answerer.seen().isEmpty());
    QCOMPARE(callsOf(fx.engine, "OpCheckPartition"), checks);
    QCOMPARE(wizard.m_checkPage->m_text->toPlainText(), text);
    QCOMPARE(wizard.m_checkPage->m_totalBar->value(), checks.isEmpty() ? 0 : 100);
    // The wizard may have left the page before the thread is done, so the thread is awaited before
    // the log is read for the sink's removal.
    QVERIFY(wizard.m_checkThread->wait(5000));
    // The sink is set once and taken away once for the whole run, also when two partitions are
    // checked.
    QCOMPARE(callsOf(fx.engine, "SetNotifySink"), QStringList({"SetNotifySink sink", "SetNotifySink null"}));
    // The copy's progress starts from nothing after the check.
    QCOMPARE(wizard.m_progressSum, 0.0);
}

void TestWizardCopyPartition::checkHoldsThePageUntilItsResult()
{
    CopyFixture fx;
    QSemaphore gate;
    // The gate starts with no permits, so the first check stops as soon as its notifications are
    // out.
    fx.engine.checkGate = &gate;
    // There is no end notice, so the page stays in the middle of a check: 1 of 4 steps is 25
    // percent.
    fx.engine.setCallbacks("OpCheckPartition", {{Nt_OpBegin, AF_Check}, {Nt_OpInitProgress, 4}, {Nt_OpProgress, 1},
                                                {Nt_TextInfo, 0, 0, "Checking the file system"}});
    QVERIFY(fx.load());
    // On the heap, because the test deletes it at a moment of its own choosing while a check is
    // running.
    auto *wizard = new CWizardCopyPartition;
    wizard->setModal(false);
    wizard->show();
    next(*wizard);
    clickBlock(wizard->m_sourceBars.at(0), 0);
    // Plain next() is used here, as nextFromSource() would wait for the page to be left, and the
    // closed gate prevents that.
    next(*wizard);
    QCOMPARE(wizard->currentId(), 2);
    QTRY_COMPARE(wizard->m_checkPage->m_text->toPlainText(), QString("Checking the file system"));
    QCOMPARE(wizard->m_checkPage->m_totalBar->value(), 25);
    for (QWizard::WizardButton b : {QWizard::BackButton, QWizard::NextButton, QWizard::CancelButton})
        QVERIFY(!wizard->button(b)->isEnabled());
    // Neither close() nor Escape may take the wizard away while the worker is inside the engine.
    QVERIFY(!wizard->close());
    QTest::keyClick(wizard, Qt::Key_Escape);
    QVERIFY(wizard->isVisible());

    gate.release();
    QTRY_COMPARE(wizard->currentId(), 3);

    // A second run, and the wizard destroyed while the engine is still inside it: the
    // engine must end up without the sink that goes with the wizard.
    wizard->back();
    QCOMPARE(wizard->currentId(), 1);
    clickBlock(wizard->m_sourceBars.at(0), 2);
    next(*wizard);
    QCOMPARE(wizard->currentId(), 2);
    // The count reaches 2 once the worker has entered the engine again, so the delete below really
    // meets a running check.
    QTRY_COMPARE(fx.engine.callCount("OpCheckPartition"), 2);
    QVERIFY(fx.engine.registeredSink());
    // The gate opens before the delete: a destructor that waits for its worker could not return
    // while the engine was still held.
    gate.release();
    delete wizard;
    QVERIFY(!fx.engine.registeredSink());
}

void TestWizardCopyPartition::errorsFoundAskToCheck_data()
{
    QTest::addColumn<int>("record");  // -1: the caption of disk 0
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("checkPart");  // the record the opener is to check
    QTest::newRow("partition copy, Check") << 2 << "Check" << 2;
    QTest::newRow("partition copy, Close") << 2 << "Close" << 2;
    // The first partition of the disk reports the errors; the run stops there.
    QTest::newRow("disk copy, Check") << -1 << "Check" << 0;
    QTest::newRow("disk copy, Close") << -1 << "Close" << 0;
}

void TestWizardCopyPartition::errorsFoundAskToCheck()
{
    QFETCH(int, record);
    QFETCH(QString, press);
    QFETCH(int, checkPart);
    CopyFixture fx;
    // This makes the check itself answer that errors were found, as opposed to failing to run.
    fx.engine.checkAnswer = 1;
    QVERIFY(fx.load());
    CCommFunction *comm = CCommFunction::instance();
    // The expected disk is 0, so both values start at -1; a wizard that never set them would
    // otherwise pass.
    comm->setCheckDiskNum(-1);
    comm->setCheckPartNum(-1);
    // An answer left from an earlier box must not pass for this one.
    comm->setMsgBoxResult(CCommFunction::MsgCheck);
    {
        CWizardCopyPartition wizard;
        wizard.setModal(false);
        wizard.show();
        QList<int> shown;
        connect(&wizard, &QWizard::currentIdChanged, [&](int id) { shown << id; });
        ModalAnswerer answerer;
        answerer.answer(press);
        next(wizard);
        if (record < 0)
            clickCaption(wizard.m_sourceBars.at(0));
        else
            clickBlock(wizard.m_sourceBars.at(0), record);
        // The box opens on page 2 and the wizard closes from there, so the test waits for the
        // window to go and not for the next page.
        next(wizard);
        QTRY_VERIFY(!wizard.isVisible());
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(answerer.seen().size(), 1);
        const ModalAnswerer::Box &box = answerer.seen().at(0);
        QCOMPARE(box.title, QString("Copy Partition Wizard"));
        QVERIFY(box.texts.contains("Sorry, Copy Partition cannot continue."));
        QVERIFY(box.texts.contains(
            "Unable to copy partition due to errors found in the file system. Please click Check to repair the "
            "partition with Windows system components, and run the wizard again after the partition is repaired "
            "successfully; or click Close to exit."));
        QCOMPARE(box.buttons, QStringList({"Check", "Close"}));
        QVERIFY(!shown.contains(3));
        // Disk 0 has four records and the engine offers a check for all of them here, so a single
        // call shows that the run ends at the first one with errors.
        QCOMPARE(fx.engine.callCount("OpCheckPartition"), 1);
    }
    // Read after the wizard is destroyed, when the opener would act on it. Close has to replace
    // the stale MsgCheck with MsgNone, or the opener would start a check nobody asked for.
    QCOMPARE(comm->getMsgBoxResult(), press == "Check" ? int(CCommFunction::MsgCheck) : int(CCommFunction::MsgNone));
    QCOMPARE(comm->getCheckDiskNum(), 0);
    QCOMPARE(comm->getCheckPartNum(), checkPart);
    QCOMPARE(fx.engine.callCount("OpAddCopy") + fx.engine.callCount("OpCopyDisk"), 0);
    QVERIFY(!fx.engine.registeredSink());
}

void TestWizardCopyPartition::destinationPageOffersOnlyDisksThatFit()
{
    CopyFixture fx;
    QVERIFY(fx.load());
    CWizardCopyPartition wizard;
    wizard.setModal(false);
    wizard.show();
    // isHidden() tells whether a widget was hidden itself, whatever its parents' state, so the
    // answer does not depend on the page being on screen. A disk counts as offered only when both
    // its holder and its bar are not hidden.
    auto offered = [&] {
        QList<int> disks;
        for (int i = 0; i < wizard.m_destHolders.size(); ++i) {
            if (!wizard.m_destHolders.at(i)->isHidden() && !wizard.m_destBars.at(i)->isHidden())
                disks << i;
        }
        return disks;
    };

    // Disk 0 as a whole: only the larger disk 2 can take it.
    chooseSource(wizard, 0, -1);
    QCOMPARE(wizard.currentId(), 3);
    QCOMPARE(offered(), QList<int>({2}));
    QVERIFY(!wizard.m_destWarning->isHidden());
    QCOMPARE(wizard.m_destHint->text(), QString("Click Next to review the changes, or click Cancel to exit."));
    QCOMPARE(wizard.page(3)->subTitle(),
             QString("Here you can indicate the location where you want to create a copy of the hard disk."));

    // Its 1,000,000-sector FAT32 partition fits into free space on disk 0 itself and on disk 2.
    wizard.back();
    QCOMPARE(wizard.currentId(), 1);
    clickBlock(wizard.m_sourceBars.at(0), 2);
    nextFromSource(wizard);
    QCOMPARE(wizard.currentId(), 3);
    QCOMPARE(offered(), QList<int>({0, 2}));
    QVERIFY(wizard.m_destWarning->isHidden());
    QCOMPARE(wizard.page(3)->subTitle(),
             QString("Here you can indicate the location where you want to create a copy of selected partition."));

    // Disk 1 as a whole: both other disks are larger.
    wizard.back();
    clickCaption(wizard.m_sourceBars.at(1));
    nextFromSource(wizard);
    QCOMPARE(offered(), QList<int>({0, 2}));
    clickCaption(wizard.m_destBars.at(2));
    QVERIFY(nextEnabled(wizard));
    next(wizard);
    // A whole disk has no label, letter or class to choose, so page 4 is passed over.
    QCOMPARE(wizard.currentId(), 5);
    QCOMPARE(summaryLines(wizard.m_confirmPage->m_summary),
             QStringList({"Hard Disk Drive: Disk1-->Hard Disk Drive: Disk2"}));
}

void TestWizardCopyPartition::destinationGate_data()
{
    QTest::addColumn<quint64>("regionLength");
    QTest::addColumn<quint32>("classes");
    QTest::addColumn<bool>("occupied");  // the NTFS block after the region is clicked instead
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("offered");  // the class list of the properties page
    const QStringList both{"Logical", "Primary"};
    // C: has 2,000,000 sectors and a logical needs 63 more. A region of 2,000,000 therefore takes
    // a primary only, 2,000,063 is the smallest that takes a logical, and 1,999,999 takes neither.
    // The offered list must drop a class that does not fit, even when the engine allows it.
    QTest::newRow("region longer than the partition") << 3000000ull << quint32(PC_Primary | PC_Logical) << false << true << both;
    QTest::newRow("region exactly as long") << 2000000ull << quint32(PC_Primary | PC_Logical) << false << true
                                            << QStringList{"Primary"};
    // A logical takes its EBR's track on top of the copy.
    QTest::newRow("only a logical, region exactly as long") << 2000000ull << quint32(PC_Logical) << false << false << QStringList();
    QTest::newRow("only a logical, region a track longer") << 2000063ull << quint32(PC_Logical) << false << true
                                                           << QStringList{"Logical"};
    QTest::newRow("region one sector short") << 1999999ull << quint32(PC_Primary) << false << false << QStringList();
    QTest::newRow("no class for a new partition") << 3000000ull << 0u << false << false << QStringList();
    QTest::newRow("an occupied block") << 3000000ull << quint32(PC_Primary) << true << false << QStringList();
}

void TestWizardCopyPartition::destinationGate()
{
    QFETCH(quint64, regionLength);
    QFETCH(quint32, classes);
    QFETCH(bool, occupied);
    QFETCH(bool, enabled);
    QFETCH(QStringList, offered);
    CopyFixture fx;
    // The NTFS record starts where the region ends, so the region's length alone decides what
    // fits; there is no free space after it to borrow.
    fx.engine.disks[2].records = {FakeEngine::record(2, 1, 63, regionLength, PSI_Unallocated),
                                  FakeEngine::record(2, 2, 63 + regionLength, 4000000, PSI_NTFS, 'H')};
    QVERIFY(fx.load());
    fx.engine.partitionClassMask = classes;
    CWizardCopyPartition wizard;
    wizard.setModal(false);
    wizard.show();
    chooseSource(wizard, 0, 0);  // C:, 2,000,000 sectors
    QCOMPARE(wizard.currentId(), 3);
    // A first click on another disk: its mark goes when the next disk is chosen.
    clickBlock(wizard.m_destBars.at(0), 1);
    QVERIFY(blockOf(wizard.m_destBars.at(0), 1)->m_selected);
    clickBlock(wizard.m_destBars.at(2), occupied ? 1 : 0);
    QCOMPARE(nextEnabled(wizard), enabled);
    QVERIFY(!blockOf(wizard.m_destBars.at(0), 1)->m_selected);
    // The request has the source's length as soon as the source is chosen, whatever is clicked
    // here and even when it is refused.
    QCOMPARE(wizard.copyRequest().PartitionLenght, 2000000ull);
    // With Next off there is no properties page to look at.
    if (!enabled)
        return;
    next(wizard);
    QCOMPARE(wizard.currentId(), 4);
    QStringList items;
    for (int i = 0; i < wizard.m_propertiesPage->m_classBox->count(); ++i)
        items << wizard.m_propertiesPage->m_classBox->itemText(i);
    QCOMPARE(items, offered);
}

void TestWizardCopyPartition::partitionCopyLayout_data()
{
    QTest::addColumn<quint64>("regionLength");
    QTest::addColumn<int>("records");  // the destination disk's records after the copy
    // A cylinder is 255 x 63 = 16,065 sectors. A region of 2,016,066 leaves 16,066 after the copy,
    // which stays as a free record; 2,016,065 leaves exactly 16,065, which is not shown.
    QTest::newRow("rest longer than a cylinder stays free") << 2016066ull << 3;
    QTest::newRow("rest of exactly one cylinder is dropped") << 2016065ull << 2;
    QTest::newRow("region exactly as long") << 2000000ull << 2;
}

void TestWizardCopyPartition::partitionCopyLayout()
{
    QFETCH(quint64, regionLength);
    QFETCH(int, records);
    CopyFixture fx;
    fx.engine.disks[2].records = {FakeEngine::record(2, 1, 63, regionLength, PSI_Unallocated),
                                  FakeEngine::record(2, 2, 63 + regionLength, 4000000, PSI_NTFS, 'H')};
    QVERIFY(fx.load());
    CWizardCopyPartition wizard;
    wizard.setModal(false);
    wizard.show();
    chooseSource(wizard, 0, 0);
    clickBlock(wizard.m_destBars.at(2), 0);
    QVERIFY(nextEnabled(wizard));
    next(wizard);
    QCOMPARE(wizard.currentId(), 4);

    // The bar's blocks are read, not an internal list, so this is the layout the user sees. The
    // copy comes first, at the start of the region.
    const QVector<PartitionInfo> after = shownRecords(wizard.m_propertiesAfterBar);
    QCOMPARE(after.size(), records);
    QCOMPARE(quint64(after.at(0).StartingOffset), 63ull);
    QCOMPARE(quint64(after.at(0).PartitionLength), 2000000ull);
    QCOMPARE(quint32(after.at(0).PartitionType), quint32(PSI_NTFS));
    QCOMPARE(QString::fromLatin1(after.at(0).DriveLetter), QString("F:"));  // the first free letter
    QCOMPARE(requestLabel(after.at(0).VolumeLabel, 130), QString("Copy of C"));
    if (records == 3) {
        QCOMPARE(quint64(after.at(1).StartingOffset), 2000063ull);
        QCOMPARE(quint64(after.at(1).PartitionLength), regionLength - 2000000);
        QCOMPARE(quint32(after.at(1).PartitionType), quint32(PSI_Unallocated));
    }
    // The partition behind the region must not move, whether or not a free rest lies before it.
    QCOMPARE(quint64(after.last().StartingOffset), 63 + regionLength);
    // The after-bar shows that layout on the properties page.
    QVERIFY(wizard.m_propertiesAfterBar);
    QVERIFY(!wizard.m_propertiesAfterBar->isEnabled());
    QCOMPARE(wizard.m_propertiesAfterBar->parentWidget(), wizard.m_propertiesPage->m_barHolder);
}

void TestWizardCopyPartition::diskCopyLayout_data()
{
    QTest::addColumn<int>("sourceDisk");
    QTest::addColumn<int>("destDisk");
    QTest::addColumn<quint64>("destSectors");
    QTest::addColumn<QList<quint64>>("lengths");
    // Disk 1 (one FAT16 partition) onto a disk of the same size: the layout is disk 1's.
    QTest::newRow("same size") << 1 << 2 << 4000063ull << QList<quint64>{4000000};
    QTest::newRow("less than a cylinder larger") << 1 << 2 << 4016127ull << QList<quint64>{4000000};
    QTest::newRow("larger, last record occupied") << 1 << 2 << 6000063ull << QList<quint64>{4000000, 2000000};
    // Disk 0 ends in free space: that region grows by the difference.
    QTest::newRow("larger, last record free") << 0 << 2 << 12000000ull
                                              << QList<quint64>{2000000, 3000000, 1000000, 5999937};
}

void TestWizardCopyPartition::diskCopyLayout()
{
    QFETCH(int, sourceDisk);
    QFETCH(int, destDisk);
    QFETCH(quint64, destSectors);
    QFETCH(QList<quint64>, lengths);
    CopyFixture fx;
    // Disk size and free record are changed together, so the record still runs from sector 63 to
    // the end of the disk.
    fx.engine.disks[2].geometry.DiskSize = destSectors * 512;
    fx.engine.disks[2].records = {FakeEngine::record(2, 1, 63, destSectors - 63, PSI_Unallocated)};
    QVERIFY(fx.load());
    CWizardCopyPartition wizard;
    wizard.setModal(false);
    wizard.show();
    ModalAnswerer answerer;
    chooseSource(wizard, sourceDisk, -1);
    QCOMPARE(wizard.currentId(), 3);
    clickCaption(wizard.m_destBars.at(destDisk));
    QVERIFY(nextEnabled(wizard));
    next(wizard);
    QCOMPARE(wizard.currentId(), 5);
    const QVector<PartitionInfo> after = shownRecords(wizard.m_confirmPage->m_afterHolder->findChild<CDiskBar *>());
    QList<quint64> got;
    for (const PartitionInfo &r : after)
        got << r.PartitionLength;
    QCOMPARE(got, lengths);
    // Only the row with an added free record has two lengths; it starts where the source's last
    // partition ends, at 63 + 4,000,000.
    if (lengths.size() == 2) {
        QCOMPARE(quint64(after.at(1).StartingOffset), 4000063ull);
        QCOMPARE(quint32(after.at(1).PartitionType), quint32(PSI_Unallocated));
    }
    // The destination's own bar is the before view; going back returns it, enabled.
    CDiskBar *destBar = wizard.m_destBars.at(destDisk);
    // The bar is lent to the confirmation page, not copied. If it were not handed back, the
    // destination page would have nothing to click after Back.
    QCOMPARE(destBar->parentWidget(), wizard.m_confirmPage->m_beforeHolder);
    QVERIFY(!destBar->isEnabled());
    wizard.back();
    QCOMPARE(destBar->parentWidget(), wizard.m_destHolders.at(destDisk));
    QVERIFY(destBar->isEnabled());
    QVERIFY(answerer.seen().isEmpty());
}

void TestWizardCopyPartition::propertiesOfTheCopy_data()
{
    QTest::addColumn<int>("disk");
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QStringList>("letters");
    QTest::addColumn<bool>("lettersEnabled");
    QTest::addColumn<QString>("fileSystem");
    // The suggested label is "Copy of " and the source's letter, so a source without a letter
    // leaves the bare prefix, and it gets no letter to choose either. The length limit is 32
    // characters for NTFS and 11 for FAT. Free letters come from the engine's mask, here F: and
    // G:.
    QTest::newRow("NTFS with a letter") << 0 << 0 << "Copy of C" << 32 << QStringList{"None", "F:", "G:"} << true
                                        << "NTFS";
    QTest::newRow("FAT32 without a letter") << 0 << 2 << "Copy of " << 11 << QStringList{"None"} << false << "FAT32";
    QTest::newRow("FAT16 with a letter") << 1 << 0 << "Copy of E" << 11 << QStringList{"None", "F:", "G:"} << true
                                         << "FAT16";
}

void TestWizardCopyPartition::propertiesOfTheCopy()
{
    QFETCH(int, disk);
    QFETCH(int, record);
    QFETCH(QString, label);
    QFETCH(int, maxLength);
    QFETCH(QStringList, letters);
    QFETCH(bool, lettersEnabled);
    QFETCH(QString, fileSystem);
    CopyFixture fx;
    QVERIFY(fx.load());
    fx.engine.partitionClassMask = PC_Primary | PC_Logical;
    CWizardCopyPartition wizard;
    wizard.setModal(false);
    wizard.show();
    chooseSource(wizard, disk, record);
    clickBlock(wizard.m_destBars.at(2), 0);
    next(wizard);
    QCOMPARE(wizard.currentId(), 4);
    partitionTypeCopyWizard *page = wizard.m_propertiesPage;
    QCOMPARE(page->m_labelEdit->text(), label);
    QCOMPARE(page->m_labelEdit->maxLength(), maxLength);
    QStringList items;
    for (int i = 0; i < page->m_letterBox->count(); ++i)
        items << page->m_letterBox->itemText(i);
    QCOMPARE(items, letters);
    QCOMPARE(page->m_letterBox->isEnabled(), lettersEnabled);
    // Index 0 is "None", so a copy that may have a letter starts out with the first free one.
    QCOMPARE(page->m_letterBox->currentIndex(), lettersEnabled ? 1 : 0);
    QCOMPARE(page->m_fileSystemBox->currentText(), fileSystem);
    QVERIFY(!page->m_fileSystemBox->isEnabled());
    QCOMPARE(page->m_classBox->count(), 2);
    QCOMPARE(page->m_classBox->itemText(0), QString("Logical"));
    QCOMPARE(page->m_clusterBox->currentText(), QString("4K"));
    // The findings are joined into one string so that a failure prints them; polling gives the
    // layout time to settle.
    QTRY_COMPARE(squeezed(page).join(" | "), QString());

    // The preview block follows the label and the letter; "None" gives it no letter.
    page->m_labelEdit->setText("Backup");
    page->m_letterBox->setCurrentIndex(0);
    CDiskWidget *block = blockOf(wizard.m_propertiesAfterBar, 0);
    QCOMPARE(block->nameText(), QString("Backup"));
    QCOMPARE(block->getStart(), 63);
    if (lettersEnabled) {
        // Index 2 is G:, not the default F:, so the request below shows that the user's choice is
        // sent.
        page->m_letterBox->setCurrentIndex(2);
        QCOMPARE(block->nameText(), QString("Backup(G:)"));
    }

    // "Logical" is at index 0, so index 1 picks the primary.
    page->m_classBox->setCurrentIndex(1);
    next(wizard);
    QCOMPARE(wizard.currentId(), 5);
    // The preview bar itself moves to the confirmation page as the after view, and back again
    // below.
    QCOMPARE(wizard.m_propertiesAfterBar->parentWidget(), wizard.m_confirmPage->m_afterHolder);
    const CopyPartitionParam copy = wizard.copyRequest();
    QCOMPARE(requestLabel(copy.PartitionVolume), QString("Backup"));
    // No letter is sent as a zero character, not as text such as "None".
    QCOMPARE(QLatin1Char(copy.PartitionDriver), lettersEnabled ? QLatin1Char('G') : QLatin1Char('\0'));
    QCOMPARE(copy.PartitionClass, quint32(PC_Primary));
    const QStringList lines = summaryLines(wizard.m_confirmPage->m_summary);
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.at(0), "Partition Type: " + fileSystem);
    QCOMPARE(lines.at(1), QString("Hard Disk Drive: Disk%1-->Hard Disk Drive: Disk2").arg(disk));
    QCOMPARE(lines.at(3), lettersEnabled ? QString("Drive Letter: G:") : QString("Drive Letter: None"));
    QCOMPARE(lines.at(4), QString("Volume: Backup"));
    QCOMPARE(lines.at(5), QString("File Type: Primary"));
    QTRY_COMPARE(squeezed(wizard.currentPage()).join(" | "), QString());

    // Back twice: the preview is gone with the properties, the destination waits for a click.
    wizard.back();
    QCOMPARE(wizard.m_propertiesAfterBar->parentWidget(), page->m_barHolder);
    // Still a picture: a drag in it would change nothing that is sent.
    QVERIFY(!wizard.m_propertiesAfterBar->isEnabled());
    wizard.back();
    QCOMPARE(wizard.currentId(), 3);
    // Off the properties page their boxes no longer reach the preview.
    page->m_labelEdit->setText("Elsewhere");
    for (const PartitionInfo &r : shownRecords(wizard.m_propertiesAfterBar))
        QVERIFY(requestLabel(r.VolumeLabel, 130) != "Elsewhere");
    QVERIFY(!nextEnabled(wizard));
}

// Going back to choose the destination again must not throw away the label the user typed.
void TestWizardCopyPartition::typedLabelSurvivesBackAndNext()
{
    CopyFixture fx;
    QVERIFY(fx.load());
    fx.engine.partitionClassMask = PC_Primary | PC_Logical;
    CWizardCopyPartition wizard;
    wizard.setModal(false);
    wizard.show();
    chooseSource(wizard, 0, 0);
    clickBlock(wizard.m_destBars.at(2), 0);
    next(wizard);
    QCOMPARE(wizard.currentId(), 4);
    QLineEdit *label = wizard.m_propertiesPage->m_labelEdit;
    QCOMPARE(label->text(), QString("Copy of C"));
    // Key events go to the focus widget, and a widget gets the focus only in the active window, so
    // the window is activated before the keys are sent.
    QApplication::setActiveWindow(&wizard);
    label->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(label));
    // Typed instead of set with setText(), because QLineEdit emits textEdited only for changes the
    // user makes. A page that tells its own suggestions from the user's text that way sees the
    // difference only here.
    typeOver(QStringLiteral("Mine"));
    QCOMPARE(label->text(), QString("Mine"));

    wizard.back();
    QCOMPARE(wizard.currentId(), 3);
    clickBlock(wizard.m_destBars.at(2), 0);
    next(wizard);
    QCOMPARE(wizard.currentId(), 4);
    QCOMPARE(label->text(), QString("Mine"));
    next(wizard);
    QCOMPARE(wizard.currentId(), 5);
    QCOMPARE(requestLabel(wizard.copyRequest().PartitionVolume), QString("Mine"));
}

void TestWizardCopyPartition::partitionCopyQueuesCommitsAndFinishes()
{
    CopyFixture fx;
    QVERIFY(fx.load());
    // The script stops at 2 of 4 steps and sends no end notice, so the bar is still at 50 when the
    // finish page has come.
    fx.engine.setCallbacks("OpCommit", {{Nt_OpBegin, 1}, {Nt_OpInitProgress, 4}, {Nt_OpProgress, 2}});
    CWizardCopyPartition wizard;
    wizard.setModal(false);
    wizard.show();
    chooseSource(wizard, 0, 0);
    clickBlock(wizard.m_destBars.at(0), 1);  // the free region on the source disk itself
    next(wizard);
    wizard.m_propertiesPage->m_labelEdit->setText("Backup");
    next(wizard);
    // This Next is the "Copy now" button: leaving page 5 is what starts the worker.
    next(wizard);
    QCOMPARE(wizard.currentId(), 6);
    QVERIFY(!wizard.button(QWizard::CancelButton)->isEnabled());
    QTRY_COMPARE(wizard.currentId(), 7);
    QCOMPARE(wizard.m_progressPage->m_totalBar->value(), 50);
    QCOMPARE(summaryLines(wizard.m_progressPage->m_summary).size(), 6);
    QCOMPARE(wizard.page(7)->title(), QString("Copy Partition Finished"));
    // The finish page has no button of its own; Cancel takes that part under another text.
    QCOMPARE(wizard.button(QWizard::CancelButton)->text(), QString("Finish"));

    QCOMPARE(fx.engine.callCount("OpAddCopy"), 1);
    QCOMPARE(fx.engine.callCount("OpCommit"), 1);
    QVERIFY(!fx.engine.registeredSink());
    const CopyPartitionParam &sent = fx.engine.lastCopy;
    QCOMPARE(sent.DestinationDisk, 0u);
    // The destination goes out by the engine's partition number: the free region at index 1 is
    // partition 2.
    QCOMPARE(sent.DestinationPart, 2u);
    QCOMPARE(sent.StartOffSet, 2000063ull);
    // The length is the source's 2,000,000 sectors, not the region's 3,000,000.
    QCOMPARE(sent.PartitionLenght, 2000000ull);
    QCOMPARE(sent.PartitionType, 4u);  // the NTFS bit
    QCOMPARE(sent.PartitionClass, quint32(PC_Logical));  // the first class offered
    QCOMPARE(requestLabel(sent.PartitionVolume), QString("Backup"));
    QCOMPARE(sent.PartitionDriver, 'F');
    // The second half of the 260 places must stay zero, so nothing left over in memory is sent
    // after the label.
    for (int i = 130; i < 260; ++i)
        QCOMPARE(int(sent.PartitionVolume[i]), 0);

    wizard.button(QWizard::CancelButton)->click();
    QVERIFY(!wizard.isVisible());
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
}

void TestWizardCopyPartition::hiddenSourceKeepsItsFileSystemBit()
{
    CopyFixture fx;
    // Changed before load(), so the binding reads the record as hidden from the start.
    fx.engine.disks[0].records[2].PartitionType = PSI_HiddenFAT32;
    QVERIFY(fx.load());
    CWizardCopyPartition wizard;
    wizard.setModal(false);
    wizard.show();
    chooseSource(wizard, 0, 2);
    clickBlock(wizard.m_destBars.at(2), 0);
    next(wizard);
    QCOMPARE(wizard.m_propertiesPage->m_fileSystemBox->currentText(), QString("FAT32(Hidden)"));
    next(wizard);
    next(wizard);
    QTRY_COMPARE(wizard.currentId(), 7);
    QCOMPARE(fx.engine.lastCopy.PartitionType, 16u);  // the hidden-FAT32 bit, not "no file system"
    QCOMPARE(fx.engine.lastCopy.PartitionDriver, '\0');
}

void TestWizardCopyPartition::diskCopyQueuesCommitsAndFinishes()
{
    CopyFixture fx;
    QVERIFY(fx.load());
    CWizardCopyPartition wizard;
    wizard.setModal(false);
    wizard.show();
    chooseSource(wizard, 1, -1);
    clickCaption(wizard.m_destBars.at(0));
    next(wizard);
    QCOMPARE(wizard.currentId(), 5);
    next(wizard);
    QTRY_COMPARE(wizard.currentId(), 7);
    QStringList copies;
    // Only the first two numbers are compared, source disk 1 and destination disk 0; the prefix
    // leaves the last argument open.
    for (const std::string &call : fx.engine.callLog()) {
        if (QString::fromStdString(call).startsWith("OpCopyDisk"))
            copies << QString::fromStdString(call);
    }
    QCOMPARE(copies.size(), 1);
    QVERIFY2(copies.at(0).startsWith("OpCopyDisk 1 0 "), qPrintable(copies.at(0)));
    QCOMPARE(fx.engine.callCount("OpAddCopy"), 0);
    QCOMPARE(wizard.page(7)->title(), QString("Copy Disk Finished"));
}

void TestWizardCopyPartition::failureBox_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("commits");
    // A refused request must stop the run before the commit, hence 0; when the commit itself fails
    // it has been called once.
    QTest::newRow("queuing refused") << "OpAddCopy" << 0;
    QTest::newRow("commit failed") << "OpCommit" << 1;
}

void TestWizardCopyPartition::failureBox()
{
    QFETCH(QString, failing);
    QFETCH(int, commits);
    CopyFixture fx;
    QVERIFY(fx.load());
    // From now on the named operation answers -5, and the box must show the text that belongs to
    // this code.
    fx.engine.setResult(failing.toStdString(), -5);
    CWizardCopyPartition wizard;
    wizard.setModal(false);
    wizard.show();
    chooseSource(wizard, 0, 0);
    clickBlock(wizard.m_destBars.at(2), 0);
    next(wizard);
    next(wizard);
    ModalAnswerer answerer;
    answerer.answer("Close");
    next(wizard);
    QTRY_VERIFY(!wizard.isVisible());
    // A failed copy ends as Rejected, unlike leaving through Cancel or Finish, which both end as
    // Accepted.
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QString("Copy Partition Wizard"));
    QVERIFY(answerer.seen().at(0).texts.contains("Failed to create a copy!"));
    QVERIFY(answerer.seen().at(0).texts.contains(
        QString("Failed to create a copy %1. Please click Close to exit.").arg(GetErrorText(-5))));
    QCOMPARE(fx.engine.callCount("OpCommit"), commits);
    QVERIFY(!fx.engine.registeredSink());
}

void TestWizardCopyPartition::restartQuestionHoldsTheFinishPage()
{
    CopyFixture fx;
    QVERIFY(fx.load());
    // The commit does nothing but ask for a restart, so the question is the only thing between the
    // worker's end and the finish page.
    fx.engine.setCallbacks("OpCommit", {{Nt_Restart2Native}});
    fx.engine.setResult("OpRestart2Native", 0);
    CWizardCopyPartition wizard;
    wizard.setModal(false);
    wizard.show();
    chooseSource(wizard, 0, 0);
    clickBlock(wizard.m_destBars.at(2), 0);
    next(wizard);
    next(wizard);
    ModalAnswerer answerer;
    answerer.answer("Restart");
    next(wizard);
    QTRY_VERIFY(wizard.worker()->isFinished());
    QTRY_COMPARE(answerer.seen().size(), 1);
    // Delivers what the worker still has queued, so the signal sent by hand below is the last one
    // to arrive.
    QCoreApplication::processEvents();
    // The finish waits for the restart: a late report of it does not leave the progress page.
    emit wizard.worker()->signalShowFinishPage();
    QCOMPARE(wizard.currentId(), 6);
    QCOMPARE(fx.engine.callCount("OpRestart2Native"), 1);
}

void TestWizardCopyPartition::copiesOnTheEngineStandIn_data()
{
    QTest::addColumn<bool>("wholeDisk");
    QTest::newRow("partition into the other disk's free space") << false;
    QTest::newRow("disk onto a disk of the same size") << true;
}

// The wizard queues and commits on the engine library the program ships; the images are then
// judged by sfdisk, blkid, fsck.fat and mtools.
void TestWizardCopyPartition::copiesOnTheEngineStandIn()
{
    QFETCH(bool, wholeDisk);
    // Must agree with the size in the sfdisk script below, since the format and the later checks
    // are given this value.
    const quint64 length = 41088;
    ImageFixture image;
    QVERIFY(image.isValid());
    QVERIFY2(image.make("start=2048, size=41088, type=6\n", 64ll << 20), "sfdisk is one of the build's packages");
    QVERIFY(image.makeFat16(2048, length, "SOURCE"));
    const QByteArray sum = image.putRandomFile(2048, "DATA.BIN", 3000000);
    QVERIFY(!sum.isEmpty());
    // The second disk has the same 64 MiB and an empty script, so its table has no partitions. The
    // last argument is the disk's index; without it the calls mean disk 0.
    QVERIFY(image.make("", 64ll << 20, 1));

    QVERIFY(image.load());
    CGetDiskInfo &binding = image.binding;
    quint64 copyStart = 2048;
    {
        // The wizard lives in a block of its own so that it is gone before the image is unloaded
        // below.
        CWizardCopyPartition wizard;
        wizard.setModal(false);
        wizard.show();
        const QVector<QVector<PartitionInfo>> disks = binding.getDiskPartList();
        QCOMPARE(disks.size(), 2);
        if (wholeDisk) {
            chooseSource(wizard, 0, -1);
            clickCaption(wizard.m_destBars.at(1));
            QVERIFY(nextEnabled(wizard));
            next(wizard);
        } else {
            // The record is looked up by its start sector because the index depends on how the
            // engine lists free space. The last argument asks for a free region when true and for
            // a partition when false; a negative index means there is none.
            chooseSource(wizard, 0, recordStartingAt(disks.at(0), 2048, false));
            QCOMPARE(wizard.currentId(), 3);
            const int region = recordStartingAt(disks.at(1), disks.at(1).value(0).StartingOffset, true);
            QVERIFY(region >= 0);
            clickBlock(wizard.m_destBars.at(1), region);
            QVERIFY(nextEnabled(wizard));
            next(wizard);
            QCOMPARE(wizard.currentId(), 4);
            QComboBox *classes = wizard.m_propertiesPage->m_classBox;
            // Chosen by text, as "Logical" comes first. A primary starts at the region's first
            // sector, while a logical would lie a track further on.
            classes->setCurrentIndex(classes->findText("Primary"));
            wizard.m_propertiesPage->m_labelEdit->setText("COPY");
            next(wizard);
            // Read before the copy starts, because the records are loaded anew after the commit.
            copyStart = wizard.destinationRecord().StartingOffset;
        }
        QCOMPARE(wizard.currentId(), 5);
        ModalAnswerer answerer;
        next(wizard);
        QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), 7, 60000);
        QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.seen().value(0).texts.join('|')));
        // The page changes before the thread has fully ended; the pending count and the records
        // are read only after that.
        QVERIFY(wizard.worker()->wait(10000));
        QCOMPARE(binding.OpGetPendingCount(), 0);
        // The cache was reloaded after the commit: the copy is there.
        QVERIFY(recordStartingAt(binding.getDiskPartList().value(1), copyStart, false) >= 0);
    }
    // The image is released before other programs read it, so they see what was written.
    image.unload();

    QCOMPARE(partitions(image.sfdiskDump(1)), QStringList({QString("%1 41088 6").arg(copyStart)}));
    QCOMPARE(image.blkidValue(copyStart, "TYPE", 1), QString("vfat"));
    // A disk copy brings the source's label along, while a partition copy gets the label typed on
    // the properties page.
    QCOMPARE(image.blkidValue(copyStart, "LABEL", 1), wholeDisk ? QString("SOURCE") : QString("COPY"));
    QVERIFY(image.fatIsClean(copyStart, length, 1));
    // Equal checksums of a 3,000,000-byte random file show that its contents arrived, which the
    // table and a consistent file system alone would not.
    QCOMPARE(image.fileSum(copyStart, "DATA.BIN", 1), sum);
    // The source is read, never written.
    QCOMPARE(partitions(image.sfdiskDump()), QStringList({"2048 41088 6"}));
    QCOMPARE(image.fileSum(2048, "DATA.BIN"), sum);
    QCOMPARE(image.blkidValue(2048, "LABEL"), QString("SOURCE"));
}

void TestWizardCopyPartition::copiesWithEveryDefaultOnTheEngineStandIn_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<QByteArray>("target");   // the destination disk's sfdisk script
    QTest::addColumn<quint64>("regionStart"); // where its free region begins
    const QByteArray empty = "";
    // The container runs to the end of the disk: 2,048 + 260,096 = 262,144 sectors, which is 128
    // MiB. The free region inside it begins where it does, at 2048, and an empty disk's region
    // begins at 63.
    const QByteArray container = "start=2048, size=260096, type=f\n";
    QTest::newRow("FAT32 to an empty disk") << "vfat" << empty << quint64(63);
    QTest::newRow("NTFS to an empty disk") << "ntfs" << empty << quint64(63);
    QTest::newRow("FAT32 into an empty extended partition") << "vfat" << container << quint64(2048);
    QTest::newRow("NTFS into an empty extended partition") << "ntfs" << container << quint64(2048);
}

// Next, Next, ... without touching a choice: the class list offers "Logical" first and the
// request carries the source's exact length, so the engine must find the EBR's track itself.
void TestWizardCopyPartition::copiesWithEveryDefaultOnTheEngineStandIn()
{
    QFETCH(QString, fileSystem);
    QFETCH(QByteArray, target);
    QFETCH(quint64, regionStart);
    const bool ntfs = fileSystem == "ntfs";
    // Both sources lie on one disk: the FAT32 partition at 2048 with 81,920 sectors, and the NTFS
    // one right behind it at 2,048 + 81,920 = 83,968. These values have to follow the script
    // below. Only the partition under test is formatted.
    const quint64 start = ntfs ? 83968 : 2048;
    const quint64 length = ntfs ? 32768 : 81920;
    ImageFixture image;
    QVERIFY(image.isValid());
    QVERIFY2(image.make("start=2048, size=81920, type=c\nstart=83968, size=32768, type=7\n", 128ll << 20),
             "sfdisk is one of the build's packages");
    QByteArray sum;
    if (ntfs) {
        sum = image.makeNtfsWithFile(start, length, "SOURCE", "DATA.BIN", 3000000);
    } else {
        QVERIFY(image.makeFat32(start, length, "SOURCE"));
        sum = image.putRandomFile(start, "DATA.BIN", 3000000);
    }
    QVERIFY(!sum.isEmpty());
    QVERIFY(image.make(target, 128ll << 20, 1));

    QVERIFY(image.load());
    CGetDiskInfo &binding = image.binding;
    {
        CWizardCopyPartition wizard;
        wizard.setModal(false);
        wizard.show();
        const QVector<QVector<PartitionInfo>> disks = binding.getDiskPartList();
        chooseSource(wizard, 0, recordStartingAt(disks.at(0), start, false));
        QCOMPARE(wizard.currentId(), 3);
        const int region = recordStartingAt(disks.at(1), regionStart, true);
        QVERIFY(region >= 0);
        clickBlock(wizard.m_destBars.at(1), region);
        QVERIFY(nextEnabled(wizard));
        next(wizard);
        // Makes sure the row really tests the default: if "Primary" came first, the copy would not
        // need an EBR at all.
        QCOMPARE(wizard.m_propertiesPage->m_classBox->currentText(), QString("Logical"));
        next(wizard);
        QCOMPARE(wizard.currentId(), 5);
        // A box (the failure box) is closed and shown here rather than left to block the run.
        ModalAnswerer answerer;
        answerer.answer("");
        next(wizard);
        // Waits for either outcome, so a failure ends the wait at once with the box's text and not
        // after a minute with a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT(wizard.currentId() == 7 || !answerer.seen().isEmpty(), 60000);
        QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.seen().value(0).texts.join('|')));
        QVERIFY(wizard.worker()->wait(10000));
    }
    image.unload();

    // A logical behind its EBR's track, in a container that starts at the region.
    const QString type = ntfs ? "7" : "c";
    const QString dump = image.sfdiskDump(1);
    const QStringList found = partitions(dump);
    // The copy lies one track behind the region's start: 63 + 63 = 126 on the empty disk, 2,048 +
    // 63 = 2,111 in the container. Its length must be the source's to the sector.
    QVERIFY2(found.contains(QString("%1 %2 %3").arg(regionStart + 63).arg(length).arg(type)), qPrintable(dump));
    // The extended partition comes first in the list and starts with the region, whether it was
    // there before or made for the copy.
    QVERIFY2(found.first().startsWith(QString("%1 ").arg(regionStart)) && found.first().endsWith(" f"), qPrintable(dump));
    const quint64 copy = regionStart + 63;
    QCOMPARE(image.blkidValue(copy, "TYPE", 1), fileSystem);
    if (ntfs) {
        QVERIFY(image.ntfsIsClean(copy, length, 1));
        QCOMPARE(image.ntfsFileSum(copy, length, "DATA.BIN", 1), sum);
        // The source's file is summed again, which shows that the copy left it as it was.
        QCOMPARE(image.ntfsFileSum(start, length, "DATA.BIN"), sum);
    } else {
        QVERIFY(image.fatIsClean(copy, length, 1));
        QCOMPARE(image.fileSum(copy, "DATA.BIN", 1), sum);
        QCOMPARE(image.fileSum(start, "DATA.BIN"), sum);
    }
}

// Because the Q_OBJECT class is defined in a .cpp, the moc output is included at the very end,
// after the class is complete.
TESSARY_TEST_CLASS(TestWizardCopyPartition)
#include "TestWizardCopyPartition.moc"
