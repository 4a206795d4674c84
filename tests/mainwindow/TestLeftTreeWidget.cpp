/*
 * Tests the operations panel on its own: which entries show for a selection, which window a click
 * opens, and what the panel asks or signals around it. A fixture describes two disks to a fake
 * engine, loads them and builds a panel whose windows are replaced by a recorder, so a click
 * leaves a line of text instead of a modal dialog. A test first gives the panel a selection, then
 * clicks, then compares the recorded lines, the message boxes seen and the signals sent. The
 * message-box result sits in a process-wide singleton, so it outlives each test and is reset
 * whenever a panel is built. Changes to the fake disks go before that build, because the build
 * loads them.
 */
#include "CCommFunction.h"
#include "CGetDiskInfo.h"
#include "CLeftTreeWidget.h"
#include "CPendActionNotifier.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"
#include "WindowStandIn.h"
#include "../widgets/EngineFixture.h"

#include <QHash>
#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The panel with every window it opens replaced by a note of the call. A window that queues
// leaves `leaveResult` as the message-box result, as a real dialog does after its
// pending-limit question.
class RecordingTree : public CLeftTreeWidget
{
public:
    // One line per window, in the order of opening. It grows until a test clears it, so a second
    // click shows up as a second line.
    QStringList opened;
    // MsgApply here makes the panel ask for an Apply after a queueing window; MsgCheck makes it
    // follow a copy with a partition check.
    int leaveResult = CCommFunction::MsgNone;
    // Returned as the dialog's result for the convert window only. With 1 the panel shows its
    // notice about queued conversions, with 0 it stays silent.
    int convertAnswer = 0;

private:
    // Turns an open request into a line of the form "call disk part flag" and returns what the
    // dialog would have returned. For example, SetActiveDialog on disk 1, part 0 with the flag set
    // gives "active 1 0 true".
    int note(const CWindowOpener::Request &r)
    {
        static const QHash<QString, QString> kCalls = {
            {"CResizePartitionDlg", "resize"},   {"CCreatePartitionDlg", "create"},
            {"CDeletePartitionDlg", "delete"},   {"CFormatPartitionDlg", "format"},
            {"ClonePartitionDlg", "clone"},      {"CPartitionCheckDialog", "check"},
            {"CDiskDeleteAllPartition", "deleteAll"}, {"CDiskCopy", "diskCopy"},
            {"CExploreFileDialog", "explore"},   {"CChangeLetterDialog", "label"},
            {"CChangeDriverDialog", "letter"},   {"CConvertTypeDialog", "convert"},
            {"SetActiveDialog", "active"},       {"CHidePartitionDialog", "hide"}};
        // A window class that is not in the table is recorded under its own name, so an unexpected
        // window fails the comparison instead of vanishing.
        const QString call = kCalls.value(r.windowClass, r.windowClass);
        QString line = call + QString(" %1").arg(r.disk);
        // A disk copy has no partition, so its line ends after the disk. Delete all keeps the part
        // and so shows the -1 of a disk selection, as in "deleteAll 1 -1".
        if (call != "diskCopy")
            line += QString(" %1").arg(r.part);
        // The flag is written for these two calls only. For "hide" it tells the direction: true
        // hides the partition, false unhides it.
        if (call == "active" || call == "hide")
            line += r.flag ? " true" : " false";
        if (call == "check") {
            // The check queues nothing and leaves the result alone.
            opened << line + (r.parent ? " parent" : " null");
            return 0;
        }
        opened << line;
        // Set before returning, because the panel reads the result as soon as the window has
        // closed. It also overwrites whatever result was there before the click.
        CCommFunction::instance()->setMsgBoxResult(leaveResult);
        return call == "convert" ? convertAnswer : 0;
    }

    // Declared after the fields that note() uses, so it is destroyed before them. The second
    // argument stays unused, which leaves the outcome entirely to note().
    WindowStandIn m_standIn{
        [this](const CWindowOpener::Request &r, const CWindowOpener::Window &) { return note(r); }};
};

// Disk 0, 4 GiB: the system volume C:, a data volume D: of 1,000,000 sectors and a free region
// of 2,000,000. Disk 1, 1 GiB: E: and a free region of 100,000 sectors.
struct TreeFixture {
    // Declared before the panel so that the panel is destroyed first, while the engine and its
    // binding still exist.
    EngineFixture f;
    std::unique_ptr<RecordingTree> panel;

    // Only describes the disks. Loading waits for build(), which lets a test edit a length, a size
    // or a drive letter in between.
    TreeFixture()
    {
        // Each record starts where the one before it ends: 63 + 2000000 = 2000063, and 2000063 +
        // 1000000 = 3000063. The ull suffix matters, since 4 << 30 does not fit a 32-bit int.
        f.engine.addDisk(0, 4ull << 30).records = {
            FakeEngine::record(0, 1, 63, 2000000, PSI_NTFS, 'C', u"System", 0, PC_Primary, PA_Active | PA_System | PA_Boot),
            FakeEngine::record(0, 2, 2000063, 1000000, PSI_NTFS, 'D', u"Data"),
            FakeEngine::record(0, 3, 3000063, 2000000, PSI_Unallocated)};
        // The free region is too short for D: (100,000 against 1,000,000 sectors), so by default a
        // copy of D: only fits in the free region of disk 0.
        f.engine.addDisk(1, 1ull << 30).records = {FakeEngine::record(1, 1, 63, 500000, PSI_FAT32, 'E'),
                                                   FakeEngine::record(1, 2, 500063, 100000, PSI_Unallocated)};
    }

    // Returns false if the engine data does not load, and the panel pointer is then still null.
    // Callers therefore wrap the call in QVERIFY before they touch the panel.
    bool build()
    {
        if (!f.load())
            return false;
        // An earlier test may have left MsgApply or MsgCheck behind, and the panel would act on it
        // after the first window.
        CCommFunction::instance()->setMsgBoxResult(CCommFunction::MsgNone);
        panel.reset(new RecordingTree);
        return true;
    }

    // Stores the selection without showing an entry, because "allowed" is false. The entries stay
    // hidden, which does not stop click() from opening them.
    void select(int disk, int part) { panel->showhideTreeOppartition(0, false, disk, part, 0, false); }
    // Calls the slot directly instead of sending a mouse event, so entries that are hidden, and a
    // panel that was never shown, can still be clicked.
    void click(CLeftTreeWidget::Entry entry) { panel->openDialog(panel->entryItem(entry), 0); }

    // The calls the main window makes for one selected record and the engine's mask.
    void applyMask(quint32 mask, int disk, int part)
    {
        // The ids are bit positions in the mask. Ids 0 to 18 make nineteen bits, which is why
        // 0x7ffff stands for "everything" in the tests.
        for (int id = 0; id <= 18; ++id) {
            // One entry serves both Hide and Unhide, so id 6 cannot be decided from a single bit
            // and is handled after the loop.
            if (id == 6)
                continue;
            const bool allowed = mask & (1u << id);
            panel->showhideTreeOppartition(id, allowed, disk, part, 0, id == 4 && allowed);
        }
        // Hide is tested first and wins when both bits are set. The fifth argument is the hide
        // state: 0 gives the text "Hide", 1 gives "Unhide", and 2 goes with neither bit.
        if (mask & AF_Hide)
            panel->showhideTreeOppartition(6, true, disk, part, 0, true);
        else if (mask & AF_Unhide)
            panel->showhideTreeOppartition(6, true, disk, part, 1, false);
        else
            panel->showhideTreeOppartition(6, false, disk, part, 2, false);
    }

    // Lists the texts in tree order, so a comparison checks the order as well as the set.
    // isHidden() reads the item's own flag and works without showing the panel.
    QStringList visibleEntries() const
    {
        QStringList texts;
        QTreeWidgetItem *group = panel->operationGroup();
        for (int i = 0; i < group->childCount(); ++i)
            if (!group->child(i)->isHidden())
                texts << group->child(i)->text(0);
        return texts;
    }
};

} // namespace

// Each test slot builds its own fixture, so the selection, entry texts and queue start fresh.
// Slots ending in _data supply the rows for the slot of the same name.
class TestLeftTreeWidget : public QObject
{
    Q_OBJECT
private slots:
    void construction();
    void entriesPerMask_data();
    void entriesPerMask();
    void hideEntryTextFollowsTheEngine();
    void diskEntriesAndHidingByKind();
    void refreshSignalsInOrder();
    void pendingListMirrorsTheQueue();
    void entryOpensItsWindow_data();
    void entryOpensItsWindow();
    void clickOnTheTreeOpens();
    void clicksThatOpenNothing();
    void systemVolumeAsksFirst_data();
    void systemVolumeAsksFirst();
    void systemDiskAsksFirst();
    void copyNeedsAFreeRegion_data();
    void copyNeedsAFreeRegion();
    void copyWhoseCheckFoundErrorsOpensTheCheck();
    void diskCopyNeedsALargeEnoughDisk_data();
    void diskCopyNeedsALargeEnoughDisk();
    void convertWaitsForAnEmptyQueue();
    void convertReportsWhatItQueued();
    void staleSelectionOpensNothing();
};

// Pins the state before any selection: all fifteen entries exist in a fixed order, each of them
// hidden, and the pending list is empty.
void TestLeftTreeWidget::construction()
{
    TreeFixture t;
    QVERIFY(t.build());
    CLeftTreeWidget &p = *t.panel;
    QCOMPARE(p.headerItem()->text(0), QString("Assignment"));
    QCOMPARE(p.header()->maximumHeight(), 22);
    QCOMPARE(p.width(), 213);
    QCOMPARE(p.topLevelItemCount(), 2);
    QCOMPARE(p.topLevelItem(0)->text(0), QString("Operation"));
    QCOMPARE(p.topLevelItem(1)->text(0), QString("Operation List"));
    QVERIFY(p.topLevelItem(0)->isExpanded() && p.topLevelItem(1)->isExpanded());
    QStringList texts;
    for (int i = 0; i < p.operationGroup()->childCount(); ++i) {
        texts << p.operationGroup()->child(i)->text(0);
        QVERIFY(p.operationGroup()->child(i)->isHidden());
    }
    QCOMPARE(texts, QStringList({"Resize Partition", "Create Partition", "Delete Partition", "Format Partition",
                                 "Copy Partition", "Delete all partitions", "Disk copy", "Recovery", "Explore",
                                 "Change Label", "Change Drive Letter", "Convert", "Set Active", "Check Partition",
                                 "Hide"}));
    QCOMPARE(p.pendActionGroup()->childCount(), 0);
    QCOMPARE(p.pendActionCount(), 0);
}

// The expected lists follow the order of the tree, not the order of the bits in the mask.
void TestLeftTreeWidget::entriesPerMask_data()
{
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<QStringList>("visible");
    QTest::newRow("free region") << quint32(AF_Create) << QStringList({"Create Partition"});
    QTest::newRow("data volume")
        << quint32(AF_Move | AF_Resize | AF_Delete | AF_Format | AF_CopyPartition | AF_Explore | AF_SetLabel
                   | AF_ChangeDriveLetter | AF_Check | AF_Hide)
        << QStringList({"Resize Partition", "Delete Partition", "Format Partition", "Copy Partition", "Explore",
                        "Change Label", "Change Drive Letter", "Check Partition", "Hide"});
    QTest::newRow("hidden volume") << quint32(AF_Delete | AF_Unhide) << QStringList({"Delete Partition", "Unhide"});
    QTest::newRow("FAT volume that may be converted and made active")
        << quint32(AF_Convert | AF_SetActive) << QStringList({"Convert", "Set Active"});
    // AF_Move alone shows nothing, so "Resize Partition" depends on AF_Resize. The two whole-disk
    // bits show nothing here either, because their entries are switched by showhideTreeOpDisk.
    QTest::newRow("bits without an entry")
        << quint32(AF_Move | AF_Unused20 | AF_Split | AF_Merge | AF_DeleteAllPartitions | AF_CopyDisk) << QStringList();
    // Twelve of the fifteen entries appear. Missing are the two disk entries and Recovery, which
    // no bit of this mask shows.
    QTest::newRow("everything, Hide before Unhide")
        << quint32(0x7ffff)
        << QStringList({"Resize Partition", "Create Partition", "Delete Partition", "Format Partition", "Copy Partition",
                        "Explore", "Change Label", "Change Drive Letter", "Convert", "Set Active", "Check Partition",
                        "Hide"});
}

void TestLeftTreeWidget::entriesPerMask()
{
    QFETCH(quint32, mask);
    QFETCH(QStringList, visible);
    TreeFixture t;
    QVERIFY(t.build());
    // A previous selection that showed everything must not leak into this one.
    t.applyMask(0x7ffff, 1, 0);
    t.applyMask(mask, 0, 2);
    QCOMPARE(t.visibleEntries(), visible);
    // The first mask was applied to disk 1, part 0, so 0 and 2 can only come from the second
    // selection.
    QCOMPARE(t.panel->diskIndex(), 0);
    QCOMPARE(t.panel->partIndex(), 2);
}

// The entry's text, its visibility and isHide() are separate pieces of state. This walks through
// the calls that change one and leave another alone.
void TestLeftTreeWidget::hideEntryTextFollowsTheEngine()
{
    TreeFixture t;
    QVERIFY(t.build());
    QTreeWidgetItem *hide = t.panel->entryItem(CLeftTreeWidget::HideEntry);

    t.applyMask(AF_Unhide, 0, 1);
    QCOMPARE(hide->text(0), QString("Unhide"));
    QVERIFY(!t.panel->isHide());
    t.click(CLeftTreeWidget::HideEntry);
    QCOMPARE(t.panel->opened, QStringList({"hide 0 1 false"}));

    // Hiding the entry by kind leaves its text; hiding it by id resets it.
    t.panel->hideAllTreeOp(0);
    QVERIFY(hide->isHidden());
    QCOMPARE(hide->text(0), QString("Unhide"));
    // The last argument is true, yet isHide() has to be false afterwards, because the entry is not
    // allowed.
    t.panel->showhideTreeOppartition(6, false, 0, 1, 2, true);
    QCOMPARE(hide->text(0), QString("Hide"));
    QVERIFY(!t.panel->isHide());

    // A hide state other than 0 or 1 shows the entry with the text it has.
    t.panel->showhideTreeOppartition(6, true, 0, 1, 1, false);
    // State 2 keeps the text "Unhide" while isHide() becomes true, so the text and the flag can
    // disagree. The flag is what the opened window receives.
    t.panel->showhideTreeOppartition(6, true, 0, 1, 2, true);
    QCOMPARE(hide->text(0), QString("Unhide"));
    QVERIFY(!hide->isHidden());
    QVERIFY(t.panel->isHide());

    t.applyMask(AF_Hide, 0, 1);
    QCOMPARE(hide->text(0), QString("Hide"));
    t.panel->opened.clear();
    t.click(CLeftTreeWidget::HideEntry);
    QCOMPARE(t.panel->opened, QStringList({"hide 0 1 true"}));
}

void TestLeftTreeWidget::diskEntriesAndHidingByKind()
{
    TreeFixture t;
    QVERIFY(t.build());
    t.applyMask(AF_Resize | AF_Delete, 0, 1);

    // Disk ids are numbered apart from partition ids: 0 is "Delete all partitions" and 1 is "Disk
    // copy". A part of -1 marks a selection of the whole disk.
    t.panel->showhideTreeOpDisk(0, true, 1, -1);
    t.panel->showhideTreeOpDisk(1, true, 1, -1);
    t.panel->showhideTreeOpDisk(2, true, 1, -1);  // the recover bit has no entry to show
    QCOMPARE(t.visibleEntries(),
             QStringList({"Resize Partition", "Delete Partition", "Delete all partitions", "Disk copy"}));
    QCOMPARE(t.panel->diskIndex(), 1);
    QCOMPARE(t.panel->partIndex(), -1);

    // Kind 0 hides the partition entries and kind 1 the disk entries. Showing disk entries does
    // not hide partition entries by itself, so both groups were visible until this call.
    t.panel->hideAllTreeOp(0);
    QCOMPARE(t.visibleEntries(), QStringList({"Delete all partitions", "Disk copy"}));
    t.panel->showhideTreeOpDisk(0, false, 1, -1);
    QCOMPARE(t.visibleEntries(), QStringList({"Disk copy"}));

    t.applyMask(AF_Create, 0, 2);
    // Shown by hand, since the disk call for id 2 leaves it hidden. Only then can the next call
    // prove that kind 1 covers Recovery too.
    t.panel->entryItem(CLeftTreeWidget::RecoveryEntry)->setHidden(false);
    t.panel->hideAllTreeOp(1);
    QCOMPARE(t.visibleEntries(), QStringList({"Create Partition"}));
}

void TestLeftTreeWidget::refreshSignalsInOrder()
{
    TreeFixture t;
    QVERIFY(t.build());
    QStringList order;
    // Both lambdas run directly at the moment of the emit, so the list holds the true order of the
    // two signals.
    QObject::connect(t.panel.get(), &CLeftTreeWidget::sendIsApply, [&] { order << "sendIsApply"; });
    QObject::connect(t.panel.get(), &CLeftTreeWidget::signalHiddenToolbar, [&] { order << "signalHiddenToolbar"; });
    t.panel->notifyPendActionChanged();
    QCOMPARE(order, QStringList({"sendIsApply", "signalHiddenToolbar"}));

    // Through the binding's seam, as the main window connects it: one refresh per queue change.
    order.clear();
    // The direct connection runs the slot inside OpAddResize, so the result can be compared at
    // once without an event loop.
    QObject::connect(t.f.binding->pendActionNotifier(), &CPendActionNotifier::sendPendActionChanged, t.panel.get(),
                     &CLeftTreeWidget::notifyPendActionChanged, Qt::DirectConnection);
    t.f.binding->OpAddResize(0, 2, 2000063, 2500063);
    QCOMPARE(order, QStringList({"sendIsApply", "signalHiddenToolbar"}));
}

void TestLeftTreeWidget::pendingListMirrorsTheQueue()
{
    TreeFixture t;
    QVERIFY(t.build());
    FakeEngine::Pending wipe;
    wipe.type = AF_DeleteAllPartitions;
    // Each operation gets its own disk number, so the text of a row tells which queue position it
    // came from. They go straight into the fake engine, which has only two disks.
    for (int disk = 0; disk < 25; ++disk) {
        wipe.disk = disk;
        t.f.engine.queueOperation(wipe);
    }
    QTreeWidgetItem *list = t.panel->pendActionGroup();

    // The argument is how many operations to list from the front of the queue. Twenty-five are
    // waiting, but only the first two appear.
    t.panel->addPendAction(2);
    QCOMPARE(list->childCount(), 2);
    QCOMPARE(t.panel->pendActionCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QString expected;
        QCOMPARE(t.f.binding->getPendActionText(i, &expected), 0);
        QVERIFY(expected.endsWith(QString(" on Disk %1").arg(i)));
        QCOMPARE(list->child(i)->text(0), expected);
        QCOMPARE(list->child(i)->toolTip(0), expected);
    }

    // The list is rebuilt, not extended: after 2 and then 1 it holds one row, not three.
    t.panel->addPendAction(1);
    QCOMPARE(list->childCount(), 1);
    QVERIFY(list->child(0)->text(0).endsWith(" on Disk 0"));

    // More than the engine's limit: every operation is listed and nothing is written past the
    // panel's twenty slots.
    t.panel->addPendAction(25);
    QCOMPARE(list->childCount(), 25);
    QVERIFY(list->child(24)->text(0).endsWith(" on Disk 24"));

    t.panel->addPendAction(0);
    QCOMPARE(list->childCount(), 0);
    QCOMPARE(t.panel->pendActionCount(), 0);
}

void TestLeftTreeWidget::entryOpensItsWindow_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("disk");
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("queues");  // the Apply check follows
    using E = CLeftTreeWidget;
    // The rows avoid the cases that ask or refuse: D: and disk 1 are not system, D: fits a free
    // region, and nothing is pending. The window must therefore open without a box.
    QTest::newRow("resize") << int(E::ResizeEntry) << 0 << 1 << "resize 0 1" << true;
    QTest::newRow("create") << int(E::CreateEntry) << 0 << 2 << "create 0 2" << true;
    QTest::newRow("delete a data volume") << int(E::DeleteEntry) << 0 << 1 << "delete 0 1" << true;
    QTest::newRow("format a data volume") << int(E::FormatEntry) << 0 << 1 << "format 0 1" << true;
    QTest::newRow("copy") << int(E::CopyEntry) << 0 << 1 << "clone 0 1" << true;
    QTest::newRow("delete all on a data disk") << int(E::DeleteAllEntry) << 1 << -1 << "deleteAll 1 -1" << true;
    // Disk 1 has 1 GiB and disk 0 has 4 GiB, so the copy has a target that is large enough.
    QTest::newRow("disk copy of the smaller disk") << int(E::DiskCopyEntry) << 1 << -1 << "diskCopy 1" << true;
    QTest::newRow("label") << int(E::LabelEntry) << 0 << 1 << "label 0 1" << true;
    QTest::newRow("drive letter") << int(E::DriveLetterEntry) << 0 << 1 << "letter 0 1" << true;
    QTest::newRow("convert with nothing pending") << int(E::ConvertEntry) << 1 << 0 << "convert 1 0" << true;
    QTest::newRow("set active") << int(E::SetActiveEntry) << 1 << 0 << "active 1 0 true" << true;
    // The flag is false because select() never passes a hide request, so isHide() keeps its
    // initial value.
    QTest::newRow("hide") << int(E::HideEntry) << 0 << 1 << "hide 0 1 false" << true;
    QTest::newRow("explore reads no result") << int(E::ExploreEntry) << 0 << 1 << "explore 0 1" << false;
    QTest::newRow("check reads no result") << int(E::CheckEntry) << 0 << 1 << "check 0 1 null" << false;
}

void TestLeftTreeWidget::entryOpensItsWindow()
{
    QFETCH(int, entry);
    QFETCH(int, disk);
    QFETCH(int, part);
    QFETCH(QString, call);
    QFETCH(bool, queues);
    TreeFixture t;
    QVERIFY(t.build());
    QSignalSpy apply(t.panel.get(), &CLeftTreeWidget::sendToApply);
    ModalAnswerer answerer;
    answerer.answer("");  // no box may show

    // Answered with Apply at the pending limit: one Apply request, and the result is used up.
    t.select(disk, part);
    t.panel->leaveResult = CCommFunction::MsgApply;
    // Matters for the check entry, whose recorded call leaves the result alone. If the panel
    // wrongly read an answer there, it would find this Apply and send a signal.
    CCommFunction::instance()->setMsgBoxResult(CCommFunction::MsgApply);
    t.click(CLeftTreeWidget::Entry(entry));
    QCOMPARE(t.panel->opened, QStringList({call}));
    QCOMPARE(apply.size(), queues ? 1 : 0);
    // 2 is the value of MsgApply and 0 means the panel has used the result up. Explore and check
    // must leave the 2 in place.
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), queues ? 0 : 2);

    // Queued normally: no Apply.
    CCommFunction::instance()->setMsgBoxResult(CCommFunction::MsgNone);
    t.panel->leaveResult = CCommFunction::MsgNone;
    apply.clear();
    t.click(CLeftTreeWidget::Entry(entry));
    // The record was not cleared, so two lines mean that the second click opened the window again.
    QCOMPARE(t.panel->opened.size(), 2);
    QCOMPARE(apply.size(), 0);
    QVERIFY(answerer.seen().isEmpty());
}

void TestLeftTreeWidget::clickOnTheTreeOpens()
{
    TreeFixture t;
    QVERIFY(t.build());
    t.panel->resize(213, 500);
    t.panel->show();
    // The tree has to be laid out on screen before an item rectangle and a mouse position mean
    // anything.
    QVERIFY(QTest::qWaitForWindowExposed(t.panel.get()));
    t.applyMask(AF_Resize | AF_Delete, 0, 1);
    // A hidden item has no valid rectangle, so this test needs applyMask(), which shows the entry,
    // where select() would not do.
    const QRect rect = t.panel->visualItemRect(t.panel->entryItem(CLeftTreeWidget::ResizeEntry));
    QVERIFY(rect.isValid());
    // Sent to the viewport because visualItemRect() gives viewport coordinates.
    QTest::mouseClick(t.panel->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(t.panel->opened, QStringList({"resize 0 1"}));
}

void TestLeftTreeWidget::clicksThatOpenNothing()
{
    TreeFixture t;
    QVERIFY(t.build());
    // One queued operation gives the pending list a child row to click on.
    t.f.pend(1);
    t.panel->addPendAction(1);
    t.applyMask(0x7ffff, 0, 1);
    QTreeWidgetItem *recovery = t.panel->entryItem(CLeftTreeWidget::RecoveryEntry);
    recovery->setHidden(false);
    QTreeWidgetItem *resize = t.panel->entryItem(CLeftTreeWidget::ResizeEntry);
    resize->setDisabled(true);
    // Acts as a tripwire: a click that wrongly went on to read the answer would send sendToApply
    // or reset the value.
    CCommFunction::instance()->setMsgBoxResult(CCommFunction::MsgApply);
    QSignalSpy apply(t.panel.get(), &CLeftTreeWidget::sendToApply);

    for (QTreeWidgetItem *item : {t.panel->operationGroup(), t.panel->pendActionGroup(),
                                  t.panel->pendActionGroup()->child(0), recovery, resize})
        t.panel->openDialog(item, 0);
    t.panel->openDialog(nullptr, 0);
    QVERIFY(t.panel->opened.isEmpty());
    QCOMPARE(apply.size(), 0);
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), 2);
    // The singleton outlives this test, so the Apply is taken back here.
    CCommFunction::instance()->setMsgBoxResult(CCommFunction::MsgNone);
}

void TestLeftTreeWidget::systemVolumeAsksFirst_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("hasLetter");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("opens");
    // %1 takes the drive letter with its parentheses. Without a letter the whole "(C)" drops out
    // and nothing is left in its place.
    const QString del = "You are about to delete system volume%1;your computer may no longer boot or work properly.";
    const QString fmt = "You are about to format system volume%1;your computer may no longer boot or work properly.";
    using E = CLeftTreeWidget;
    QTest::newRow("delete, confirmed") << int(E::DeleteEntry) << "Delete" << true << "Delete Partition" << del.arg("(C)") << true;
    QTest::newRow("delete, cancelled") << int(E::DeleteEntry) << "Cancel" << true << "Delete Partition" << del.arg("(C)") << false;
    // Closing the box counts as a refusal, the same as Cancel.
    QTest::newRow("delete, box closed") << int(E::DeleteEntry) << "" << true << "Delete Partition" << del.arg("(C)") << false;
    QTest::newRow("format, confirmed") << int(E::FormatEntry) << "Format" << true << "Format Partition" << fmt.arg("(C)") << true;
    QTest::newRow("format, cancelled") << int(E::FormatEntry) << "Cancel" << true << "Format Partition" << fmt.arg("(C)") << false;
    QTest::newRow("no drive letter") << int(E::FormatEntry) << "Format" << false << "Format Partition" << fmt.arg("") << true;
}

void TestLeftTreeWidget::systemVolumeAsksFirst()
{
    QFETCH(int, entry);
    QFETCH(QString, answer);
    QFETCH(bool, hasLetter);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, opens);
    TreeFixture t;
    if (!hasLetter)
        t.f.engine.disks[0].records[0].DriveLetter[0] = 0;
    QVERIFY(t.build());
    ModalAnswerer answerer;
    // Queued before the click, because the box is modal and the click does not return until it has
    // been answered.
    answerer.answer(answer);
    t.select(0, 0);
    t.click(CLeftTreeWidget::Entry(entry));

    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Box &box = answerer.seen().at(0);
    QCOMPARE(box.title, title);
    QVERIFY2(box.texts.contains(text), qPrintable(box.texts.join('|')));
    // The first button differs between the rows (Delete or Format), so only the number of buttons
    // and Cancel are checked.
    QCOMPARE(box.buttons.size(), 2);
    QVERIFY(box.buttons.contains("Cancel"));
    QCOMPARE(t.panel->opened.size(), opens ? 1 : 0);
}

void TestLeftTreeWidget::systemDiskAsksFirst()
{
    TreeFixture t;
    QVERIFY(t.build());
    ModalAnswerer answerer;
    // Answers are used in the order given: the first click is cancelled and opens nothing, the
    // second is confirmed.
    answerer.answer("Cancel");
    answerer.answer("Delete");
    // Disk 0 holds C:, whose record carries PA_System, so the panel asks first. Disk 1 has no such
    // record and opens without a question.
    t.panel->showhideTreeOpDisk(0, true, 0, -1);
    t.click(CLeftTreeWidget::DeleteAllEntry);
    QVERIFY(t.panel->opened.isEmpty());
    t.click(CLeftTreeWidget::DeleteAllEntry);
    QCOMPARE(t.panel->opened, QStringList({"deleteAll 0 -1"}));

    QCOMPARE(answerer.seen().size(), 2);
    const ModalAnswerer::Box &box = answerer.seen().at(0);
    QCOMPARE(box.title, QString("Delete disk"));
    QVERIFY(box.texts.contains("You are about to delete system disk;your computer may no longer boot or work properly."));
    QCOMPARE(box.buttons, QStringList({"Delete", "Cancel"}));
}

void TestLeftTreeWidget::copyNeedsAFreeRegion_data()
{
    QTest::addColumn<quint64>("sourceLength");
    QTest::addColumn<quint64>("otherDiskFree");
    QTest::addColumn<bool>("passes");
    // The free region of disk 0 holds 2,000,000 sectors.
    QTest::newRow("only the same disk has room") << quint64(1000000) << quint64(100000) << true;
    // The boundary case: 2,000,000 sectors fit a region of exactly 2,000,000.
    QTest::newRow("exactly as long as the region") << quint64(2000000) << quint64(100000) << true;
    // Too long for the 2,000,000 sectors on disk 0, but exactly as long as the region on disk 1.
    // One region that fits, on either disk, is enough.
    QTest::newRow("room only on the other disk") << quint64(2500000) << quint64(2500000) << true;
    // 2,000,001 sectors against 2,000,000 in both regions, so the copy is refused.
    QTest::newRow("one sector too long everywhere") << quint64(2000001) << quint64(2000000) << false;
}

void TestLeftTreeWidget::copyNeedsAFreeRegion()
{
    QFETCH(quint64, sourceLength);
    QFETCH(quint64, otherDiskFree);
    QFETCH(bool, passes);
    TreeFixture t;
    t.f.engine.disks[0].records[1].PartitionLength = sourceLength;
    t.f.engine.disks[1].records[1].PartitionLength = otherDiskFree;
    QVERIFY(t.build());
    ModalAnswerer answerer;
    // In the rows that pass, this answer is never used, and the empty list of seen boxes confirms
    // it.
    answerer.answer("Close");
    t.select(0, 1);
    t.click(CLeftTreeWidget::CopyEntry);

    QCOMPARE(t.panel->opened, passes ? QStringList({"clone 0 1"}) : QStringList());
    QCOMPARE(answerer.seen().size(), passes ? 0 : 1);
    if (!passes) {
        const ModalAnswerer::Box &box = answerer.seen().at(0);
        QCOMPARE(box.title, QString("Copy Partition"));
        QVERIFY(box.texts.contains("Sorry, Copy Partition cannot continue."));
        QVERIFY(box.texts.contains(
            "Unable to copy partition due to no enough space to make a copy, please click Close to exit."));
        QCOMPARE(box.buttons, QStringList({"Close"}));
    }
}

void TestLeftTreeWidget::copyWhoseCheckFoundErrorsOpensTheCheck()
{
    TreeFixture t;
    QVERIFY(t.build());
    QSignalSpy apply(t.panel.get(), &CLeftTreeWidget::sendToApply);
    // The recorded clone window leaves this result, while the recorded check leaves the result
    // alone. The 0 afterwards therefore has to come from the panel.
    t.panel->leaveResult = CCommFunction::MsgCheck;

    t.select(0, 1);
    t.click(CLeftTreeWidget::CopyEntry);
    QCOMPARE(t.panel->opened, QStringList({"clone 0 1", "check 0 1 null"}));
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), 0);

    // The disk copy checks the partition the wizard stored, with no parent.
    t.panel->opened.clear();
    // A disk selection has part -1 and names no partition to check, so the disk and part come from
    // CCommFunction: 1 and 0 give "check 1 0 null".
    CCommFunction::instance()->setCheckDiskNum(1);
    CCommFunction::instance()->setCheckPartNum(0);
    t.panel->showhideTreeOpDisk(1, true, 1, -1);
    t.click(CLeftTreeWidget::DiskCopyEntry);
    QCOMPARE(t.panel->opened, QStringList({"diskCopy 1", "check 1 0 null"}));
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), 0);
    QCOMPARE(apply.size(), 0);
}

void TestLeftTreeWidget::diskCopyNeedsALargeEnoughDisk_data()
{
    QTest::addColumn<int>("disks");
    QTest::addColumn<int>("source");
    // This is the size of disk 1 in each two-disk row, even in the row where disk 1 is the source.
    QTest::addColumn<quint64>("otherSize");
    QTest::addColumn<bool>("passes");
    // Disk 0 holds 4 GiB.
    QTest::newRow("a single disk") << 1 << 0 << quint64(0) << false;
    QTest::newRow("the other disk is smaller") << 2 << 0 << quint64(1ull << 30) << false;
    // Equal size is enough, 4 GiB onto 4 GiB.
    QTest::newRow("the other disk is as large") << 2 << 0 << quint64(4ull << 30) << true;
    // The source is the 1 GiB disk, and disk 0 with 4 GiB can take it.
    QTest::newRow("copying the smaller disk") << 2 << 1 << quint64(1ull << 30) << true;
}

void TestLeftTreeWidget::diskCopyNeedsALargeEnoughDisk()
{
    QFETCH(int, disks);
    QFETCH(int, source);
    QFETCH(quint64, otherSize);
    QFETCH(bool, passes);
    TreeFixture t;
    // The single-disk row drops disk 1 altogether, which leaves the source alone. A disk does not
    // count as a target for itself.
    if (disks == 1)
        t.f.engine.disks.pop_back();
    else
        t.f.engine.disks[1].geometry.DiskSize = otherSize;
    QVERIFY(t.build());
    ModalAnswerer answerer;
    answerer.answer("Close");
    t.panel->showhideTreeOpDisk(1, true, source, -1);
    t.click(CLeftTreeWidget::DiskCopyEntry);

    QCOMPARE(t.panel->opened, passes ? QStringList({QString("diskCopy %1").arg(source)}) : QStringList());
    QCOMPARE(answerer.seen().size(), passes ? 0 : 1);
    if (!passes) {
        const ModalAnswerer::Box &box = answerer.seen().at(0);
        QCOMPARE(box.title, QString("Copy Disk"));
        QVERIFY(box.texts.contains("Sorry, Copy Disk cannot continue."));
        QVERIFY(box.texts.contains("There is no hard disk that is large enough to create a copy of the source "
                                   "disk.Please click Close to exit."));
    }
}

void TestLeftTreeWidget::convertWaitsForAnEmptyQueue()
{
    TreeFixture t;
    QVERIFY(t.build());
    // One waiting operation is enough to block the conversion.
    t.f.pend(1);
    QSignalSpy apply(t.panel.get(), &CLeftTreeWidget::sendToApply);
    ModalAnswerer answerer;
    answerer.answer("Cancel");
    answerer.answer("Apply");
    t.select(0, 1);

    t.click(CLeftTreeWidget::ConvertEntry);
    QCOMPARE(apply.size(), 0);
    t.click(CLeftTreeWidget::ConvertEntry);
    // Choosing Apply sends one request but does not go on to open the convert window, as the empty
    // record shows. The result is back at 0, so a later window does not trigger another Apply.
    QCOMPARE(apply.size(), 1);
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), 0);
    QVERIFY(t.panel->opened.isEmpty());

    QCOMPARE(answerer.seen().size(), 2);
    const ModalAnswerer::Box &box = answerer.seen().at(0);
    QCOMPARE(box.title, QString("Apply Operations"));
    QVERIFY(box.texts.contains("Please apply the pending operations now!"));
    QVERIFY(box.texts.contains("Please apply all pending apply pending operations before converting the file "
                               "system.  Apply all pending operations now?"));
    QCOMPARE(box.buttons, QStringList({"Apply", "Cancel"}));
}

void TestLeftTreeWidget::convertReportsWhatItQueued()
{
    TreeFixture t;
    QVERIFY(t.build());
    ModalAnswerer answerer;
    answerer.answer("Close");
    t.select(1, 0);
    // Makes the recorded convert window return 1, which the panel takes as a conversion having
    // been queued. The notice follows once the window has closed.
    t.panel->convertAnswer = 1;
    t.click(CLeftTreeWidget::ConvertEntry);
    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Box &box = answerer.seen().at(0);
    QCOMPARE(box.title, QString("Convert"));
    QVERIFY(box.texts.contains("Pending convert operations success!"));
    QVERIFY(box.texts.contains("Please apply the pending operations now!"));
    QCOMPARE(box.buttons, QStringList({"Close"}));

    // Cancelled or refused: no notice.
    t.panel->convertAnswer = 0;
    // Would close a notice if one came up. The count of seen boxes staying at 1 proves that none
    // did.
    answerer.answer("");
    t.click(CLeftTreeWidget::ConvertEntry);
    QCOMPARE(answerer.seen().size(), 1);
    // Both clicks opened the window, so the missing notice is due to the return value and not to a
    // click that failed.
    QCOMPARE(t.panel->opened.size(), 2);
}

void TestLeftTreeWidget::staleSelectionOpensNothing()
{
    // The queue changed under the selection and the record is no longer in the cache.
    TreeFixture t;
    QVERIFY(t.build());
    ModalAnswerer answerer;
    answerer.answer("");
    for (CLeftTreeWidget::Entry entry :
         {CLeftTreeWidget::DeleteEntry, CLeftTreeWidget::FormatEntry, CLeftTreeWidget::CopyEntry}) {
        // Disk 0 has three records, so part 7 does not exist, and there is no disk 5. Both lookups
        // have to fail quietly, with no window and no box.
        t.select(0, 7);
        t.click(entry);
        t.select(5, 0);
        t.click(entry);
    }
    // The same for a whole disk: whether it is a system disk cannot be found out for disk 5, so
    // Delete all neither asks nor opens.
    t.panel->showhideTreeOpDisk(0, true, 5, -1);
    t.click(CLeftTreeWidget::DeleteAllEntry);
    QVERIFY(t.panel->opened.isEmpty());
    QVERIFY(answerer.seen().isEmpty());
}

TESSARY_TEST_CLASS(TestLeftTreeWidget)
#include "TestLeftTreeWidget.moc"
