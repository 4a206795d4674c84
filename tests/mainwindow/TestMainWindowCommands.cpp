/*
 * Triggers the main window's commands while a handler in CWindowOpener records the dialogs and
 * wizards they ask for. BoxAnswerer supplies queued answers to message boxes and remembers the
 * boxes it saw. A test prepares the engine's disks and masks, pending operations and selection,
 * queues the answers and triggers an action, then compares windows, boxes and pending or committed
 * operations. Opened windows answer through the message-box result in CCommFunction, so a hook
 * that sets it steers what the command does next. After a test changes the engine's disks it calls
 * reload() and then select(), so that the command works on the new data.
 */
#include "BoxAnswerer.h"
#include "CApplyOpDlg.h"
#include "CCommFunction.h"
#include "CCustomSplashScreen.h"
#include "CDiskInfoTableView.h"
#include "CMainWindow.h"
#include "MainWindowBench.h"
#include "TestRegistry.h"
#include "../dialogs/WindowChild.h"

#include <QAction>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

// Stands in for the windows the commands open: records each (class, and "class disk part" in
// `opens`); a hook may play the window's part (the answer it leaves in the message-box
// result), and `result` is what its exec() returns.
struct Opened : QObject {
    // Class names in the order of the requests; an empty list shows that a command was refused.
    QStringList classes;
    QStringList opens;
    // For a dialog, 0 is the value of QDialog::Rejected and 1 that of QDialog::Accepted. The
    // default therefore plays a cancelled window.
    int result = 0;
    // Runs while the command is still waiting for exec() to return, so whatever it sets is in
    // place when the command goes on. It receives the class name because one command can open
    // several windows.
    std::function<void(const QString &)> hook;

    // The handler captures this object, so it must be alive for as long as commands are triggered.
    // The tests create it as a local before they trigger anything.
    Opened()
    {
        CWindowOpener::setHandler([this](const CWindowOpener::Request &r, const CWindowOpener::Window &) {
            classes << r.windowClass;
            // For example "CFormatPartitionDlg 0 1" for the second partition of the first disk. A
            // disk row gives a part of -1.
            opens << QString("%1 %2 %3").arg(r.windowClass).arg(r.disk).arg(r.part);
            // Calling an empty std::function throws, and most tests set no hook.
            if (hook)
                hook(r.windowClass);
            return result;
        });
    }
    // Puts the bench's quiet handler back; otherwise the next window opened would call through a
    // pointer to a destroyed object.
    ~Opened() override { CWindowOpener::setHandler(MainWindowBench::quietStandIn()); }
};

// Builds one notification for a scripted engine call. Fields other than the two given keep their
// defaults.
FakeEngine::Callback callback(int state, long a = 0)
{
    FakeEngine::Callback c;
    c.state = state;
    c.a = a;
    return c;
}

} // namespace

// The command slots: the checks that run before a dialog or wizard opens, which one opens,
// and what happens with the answer it leaves behind.
class TestMainWindowCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void dialogCommands_data();
    void dialogCommands();
    void systemVolumeQuestion_data();
    void systemVolumeQuestion();
    void deleteAllAsksOnSystemDisk_data();
    void deleteAllAsksOnSystemDisk();
    void diskCopyNeedsAnotherLargeDisk_data();
    void diskCopyNeedsAnotherLargeDisk();
    void partitionCopyNeedsALargerFreeRegion_data();
    void partitionCopyNeedsALargerFreeRegion();
    void checkChosenAfterACopy_data();
    void checkChosenAfterACopy();
    void toolbarCopyFollowsTheSelection();
    void exploreOnlyWhenAllowed();
    void convertWaitsForPendingOperations_data();
    void convertWaitsForPendingOperations();
    void wizardRefusedWithoutFreeSpace_data();
    void wizardRefusedWithoutFreeSpace();
    void wizardSettlesPendingFirst_data();
    void wizardSettlesPendingFirst();
    void wizardAfterPromptedCommit_data();
    void wizardAfterPromptedCommit();
    void wizardModeWritesStartMode_data();
    void wizardModeWritesStartMode();
    void mergeAndSplitWizardsRefuseWhilePending_data();
    void mergeAndSplitWizardsRefuseWhilePending();

private:
    // Refreshed by init() before each test and each data row, and not owned here.
    MainWindowBench *b = nullptr;
};

void TestMainWindowCommands::init()
{
    b = MainWindowBench::get();
    if (!b)
        QSKIP("this process made its main window over another engine");
    b->reset();
    // Sets the 19 lowest bits of the partition mask and 3 bits of the disk mask, so tests begin
    // with broad permissions and a refusal comes from the check under test.
    // exploreOnlyWhenAllowed() narrows the partition mask itself.
    b->engine.actionMask = 0x7FFFF;
    b->engine.diskActionMask = 7;
}

// Each row pairs an action and a selection with the one window it must open. The last column tells
// whether a result of MsgApply left by that window brings up the list of operations to apply.
// Where it is false the command leaves the result as it is.
void TestMainWindowCommands::dialogCommands_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("disk");
    QTest::addColumn<int>("part");  // -1: the disk row
    QTest::addColumn<QString>("opens");  // the class and the disk and part it is built for
    QTest::addColumn<bool>("appliesIfAsked");

    QTest::newRow("create") << "createAction" << 0 << 2 << "CCreatePartitionDlg 0 2" << true;
    // Menu and tool bar have separate actions, so the same command is tried through both.
    QTest::newRow("create, tool bar") << "toolbarCreate" << 0 << 2 << "CCreatePartitionDlg 0 2" << true;
    QTest::newRow("format") << "formatAction" << 0 << 1 << "CFormatPartitionDlg 0 1" << true;
    QTest::newRow("delete, tool bar") << "toolbarDelete" << 0 << 1 << "CDeletePartitionDlg 0 1" << true;
    QTest::newRow("resize") << "resizeAction" << 0 << 1 << "CResizePartitionDlg 0 1" << true;
    // Disk and part have different values here and the other way round from most rows, so passing
    // them in the wrong order would show.
    QTest::newRow("resize, tool bar") << "toolbarResize" << 1 << 0 << "CResizePartitionDlg 1 0" << true;
    QTest::newRow("copy partition") << "copyPartitionAction" << 0 << 1 << "ClonePartitionDlg 0 1" << true;
    QTest::newRow("label") << "changeLabelAction" << 0 << 1 << "CChangeLetterDialog 0 1" << true;
    QTest::newRow("drive letter") << "changeDriveLetterAction" << 0 << 1 << "CChangeDriverDialog 0 1" << true;
    QTest::newRow("set active") << "setActiveAction" << 0 << 1 << "SetActiveDialog 0 1" << true;
    QTest::newRow("hide") << "hideAction" << 0 << 1 << "CHidePartitionDialog 0 1" << true;
    QTest::newRow("delete all") << "deleteAllAction" << 1 << -1 << "CDiskDeleteAllPartition 1 -1" << true;
    QTest::newRow("copy disk") << "diskCopyAction" << 1 << -1 << "CDiskCopy 1 -1" << true;
    QTest::newRow("check") << "checkAction" << 0 << 1 << "CPartitionCheckDialog 0 1" << false;
    QTest::newRow("explore") << "exploreAction" << 0 << 1 << "CExploreFileDialog 0 1" << false;
    // Split and merge are requested with no disk or part, although a partition is selected, hence
    // -1 for both.
    QTest::newRow("split") << "splitAction" << 0 << 1 << "SplitPartitionDlg -1 -1" << false;
    QTest::newRow("merge") << "mergeAction" << 0 << 1 << "MergePartitionDlg -1 -1" << false;
}

// Follows one command from trigger to aftermath: the window it opens, what it does with the answer
// MsgApply, and whether the selection is still there for the next command.
void TestMainWindowCommands::dialogCommands()
{
    QFETCH(QString, action);
    QFETCH(int, disk);
    QFETCH(int, part);
    QFETCH(QString, opens);
    QFETCH(bool, appliesIfAsked);

    // One pending operation gives the list of Apply Operations something to show.
    b->queue(1);
    b->select(disk, part);
    Opened opened;
    // The dialog's own pending-limit question was answered with Apply.
    opened.hook = [](const QString &) { CCommFunction::instance()->setMsgBoxResult(CCommFunction::MsgApply); };
    BoxAnswerer answerer;
    // Cancel closes the list without a commit. The remaining rows queue no answer because no box
    // is expected.
    if (appliesIfAsked)
        answerer.answer("Cancel");

    // Triggering a disabled action does nothing, so this check tells a disabled action apart from
    // a command that opened nothing.
    QVERIFY(b->action(action.toLatin1())->isEnabled());
    b->action(action.toLatin1())->trigger();

    QCOMPARE(opened.opens, QStringList{opens});
    if (appliesIfAsked) {
        // Apply Operations' list came up; the result was reset before it.
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).className, QString("CApplyOpTipDlg"));
        QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), 0);
    } else {
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), int(CCommFunction::MsgApply));
    }
    // The selection outlives the command: the next one acts on the same row.
    CCommFunction::instance()->setMsgBoxResult(0);
    // The hide command serves as a probe because its request carries the current disk and part.
    // Calling the slot directly also works for the disk rows, where the part is -1. The result was
    // cleared first because rows without appliesIfAsked still hold MsgApply.
    const CWindowOpener::Request next = MainWindowBench::opens(b->window, &CMainWindow::slotSetPartitionHide);
    QCOMPARE(next.disk, disk);
    QCOMPARE(next.part, part);
}

// Record 0 of disk 0 is the system volume and record 1 holds data. Only the first brings a
// question, and only its Cancel keeps the dialog from opening. An empty "opens" means that no
// window may appear.
void TestMainWindowCommands::systemVolumeQuestion_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("answer");  // empty: no question expected
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opens");

    const QString del = "You are about to delete system volume(C); your computer may no longer boot or work properly.";
    const QString fmt = "You are about to format system volume(C); your computer may no longer boot or work properly.";
    QTest::newRow("delete system, Delete") << "deleteAction" << 0 << "Delete" << "Delete Partition" << del << "CDeletePartitionDlg";
    QTest::newRow("delete system, Cancel") << "deleteAction" << 0 << "Cancel" << "Delete Partition" << del << QString();
    QTest::newRow("format system, Format") << "toolbarFormat" << 0 << "Format" << "Format Partition" << fmt << "CFormatPartitionDlg";
    QTest::newRow("format system, Cancel") << "formatAction" << 0 << "Cancel" << "Format Partition" << fmt << QString();
    QTest::newRow("delete data: no question") << "deleteAction" << 1 << QString() << QString() << QString() << "CDeletePartitionDlg";
    QTest::newRow("format data: no question") << "formatAction" << 1 << QString() << QString() << QString() << "CFormatPartitionDlg";
}

// Checks both directions: the question appears for the system volume with the right wording, and
// stays away for a data volume.
void TestMainWindowCommands::systemVolumeQuestion()
{
    QFETCH(QString, action);
    QFETCH(int, part);
    QFETCH(QString, answer);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, opens);

    b->select(0, part);
    Opened opened;
    BoxAnswerer answerer;
    // An answer is queued only where a question is expected.
    if (!answer.isEmpty())
        answerer.answer(answer);
    b->action(action.toLatin1())->trigger();

    QCOMPARE(opened.classes, opens.isEmpty() ? QStringList() : QStringList{opens});
    QCOMPARE(answerer.seen().size(), answer.isEmpty() ? 0 : 1);
    // Without a question there is no box to look at, and at(0) on the empty list would be out of
    // range.
    if (answer.isEmpty())
        return;
    const BoxAnswerer::Box &box = answerer.seen().at(0);
    QCOMPARE(box.className, QString("CConfirmDialog"));
    QCOMPARE(box.title, title);
    QVERIFY2(box.texts.contains(text), qPrintable(box.texts.join('|')));
    // The row names only the button pressed. When that is Cancel, the other button follows from
    // the title: "Delete Partition" must offer Delete and "Format Partition" must offer Format.
    // Otherwise the answer itself must be among the buttons.
    QVERIFY(box.buttons.contains(answer == "Cancel" ? (title.startsWith("Delete") ? "Delete" : "Format") : answer));
    QVERIFY(box.buttons.contains("Cancel"));
}

// Disk 0 is the system disk. Disk 1 goes straight to the dialog.
void TestMainWindowCommands::deleteAllAsksOnSystemDisk_data()
{
    QTest::addColumn<int>("disk");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("opens");

    QTest::newRow("system disk, Delete") << 0 << "Delete" << true;
    QTest::newRow("system disk, Cancel") << 0 << "Cancel" << false;
    QTest::newRow("other disk: no question") << 1 << QString() << true;
}

void TestMainWindowCommands::deleteAllAsksOnSystemDisk()
{
    QFETCH(int, disk);
    QFETCH(QString, answer);
    QFETCH(bool, opens);

    // A part of -1 selects the disk's own row, which the disk commands work on.
    b->select(disk, -1);
    Opened opened;
    BoxAnswerer answerer;
    if (!answer.isEmpty())
        answerer.answer(answer);
    b->action("deleteAllAction")->trigger();

    QCOMPARE(opened.classes, opens ? QStringList{"CDiskDeleteAllPartition"} : QStringList());
    QCOMPARE(answerer.seen().size(), answer.isEmpty() ? 0 : 1);
    // The title and text exist only in the rows with a question; for the other disk the box count
    // of 0 has already been checked.
    if (!answer.isEmpty()) {
        QCOMPARE(answerer.seen().at(0).title, QString("Delete Disk"));
        QVERIFY(answerer.seen().at(0).texts.contains(
            "You are about to delete system disk;your computer may no longer boot or work properly."));
    }
}

// A target of equal size is enough. Disk 0 needs 64 x 2^30 = 68719476736 bytes on the other disk:
// exactly that opens the copy, and one byte less is refused.
void TestMainWindowCommands::diskCopyNeedsAnotherLargeDisk_data()
{
    QTest::addColumn<int>("disk");
    QTest::addColumn<quint64>("otherSize");
    QTest::addColumn<bool>("opens");

    QTest::newRow("the other disk is smaller") << 0 << (32ull << 30) << false;
    QTest::newRow("the other disk is as large") << 0 << (64ull << 30) << true;
    QTest::newRow("the other disk is larger") << 1 << (64ull << 30) << true;
    QTest::newRow("a byte short") << 0 << ((64ull << 30) - 1) << false;
}

void TestMainWindowCommands::diskCopyNeedsAnotherLargeDisk()
{
    QFETCH(int, disk);
    QFETCH(quint64, otherSize);
    QFETCH(bool, opens);

    // With two disks, 1 - disk is the other one: 0 gives 1 and 1 gives 0. Only the possible target
    // is resized, and the source keeps its size.
    b->engine.disks[size_t(1 - disk)].geometry.DiskSize = otherSize;
    // Brings the changed size into the window before the row is selected and the command runs.
    b->reload();
    b->select(disk, -1);
    Opened opened;
    BoxAnswerer answerer;
    // A refusal shows an error box, which needs Close before the command can return.
    if (!opens)
        answerer.answer("Close");
    b->action("diskCopyAction")->trigger();

    QCOMPARE(opened.classes, opens ? QStringList{"CDiskCopy"} : QStringList());
    QCOMPARE(answerer.seen().size(), opens ? 0 : 1);
    if (!opens) {
        const BoxAnswerer::Box &box = answerer.seen().at(0);
        QCOMPARE(box.className, QString("CErrorDialog"));
        QCOMPARE(box.title, QString("Copy Disk"));
        QVERIFY(box.texts.contains("Sorry, Copy Disk cannot continue."));
        QVERIFY(box.texts.contains("There is no hard disk that is large enough to create a copy of the source disk."
                                   "Please click Close to exit."));
    }
}

// One free region on either disk is enough, but it must be strictly longer than the source:
// 41943041 passes and 41943040 does not. The disk copy, by contrast, accepts an equal size.
void TestMainWindowCommands::partitionCopyNeedsALargerFreeRegion_data()
{
    QTest::addColumn<quint64>("free0");  // the free region on the partition's own disk
    QTest::addColumn<quint64>("free1");  // the free region on the other disk
    QTest::addColumn<bool>("opens");

    const quint64 data = 41943040;  // the length of D:
    QTest::newRow("larger on the same disk") << data + 1 << quint64(8) << true;
    QTest::newRow("larger on the other disk") << quint64(8) << data + 1 << true;
    QTest::newRow("exactly as long is not enough") << data << data << false;
    QTest::newRow("both shorter") << data - 1 << quint64(2048) << false;
}

void TestMainWindowCommands::partitionCopyNeedsALargerFreeRegion()
{
    QFETCH(quint64, free0);
    QFETCH(quint64, free1);
    QFETCH(bool, opens);

    // The free region is record 2 on disk 0 and record 1 on disk 1. Both are set in each row, so
    // the bench's usual sizes cannot decide the outcome.
    b->engine.disks[0].records[2].PartitionLength = free0;
    b->engine.disks[1].records[1].PartitionLength = free1;
    b->reload();
    // Selects the partition whose length the rows are built around.
    b->select(0, 1);
    Opened opened;
    BoxAnswerer answerer;
    if (!opens)
        answerer.answer("Close");
    b->action("copyPartitionAction")->trigger();

    QCOMPARE(opened.classes, opens ? QStringList{"ClonePartitionDlg"} : QStringList());
    if (!opens) {
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QString("Copy Partition"));
        QVERIFY(answerer.seen().at(0).texts.contains("Sorry, Copy Partition cannot continue."));
        QVERIFY(answerer.seen().at(0).texts.contains(
            "Unable to copy partition due to no enough space to make a copy, please click Close to exit."));
    }
}

void TestMainWindowCommands::checkChosenAfterACopy_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("check");  // the check and the disk and part it is built for
    // The copy stores disk 0, record 1 as the partition that failed; the partition copy checks
    // the selection instead, which is its source.
    QTest::newRow("copy partition") << "copyPartitionAction" << 1 << "ClonePartitionDlg" << "CPartitionCheckDialog 1 1";
    QTest::newRow("copy disk") << "diskCopyAction" << -1 << "CDiskCopy" << "CPartitionCheckDialog 0 1";
    QTest::newRow("copy wizard") << "copyWizardAction" << 0 << "CWizardCopyPartition" << "CPartitionCheckDialog 0 1";
}

// Plays a copy that ends with the user choosing Check, and expects the check dialog to follow
// directly, built for the right partition.
void TestMainWindowCommands::checkChosenAfterACopy()
{
    QFETCH(QString, action);
    QFETCH(int, part);
    QFETCH(QString, copy);
    QFETCH(QString, check);

    b->select(1, part);
    Opened opened;
    // The copy found file-system errors and the user chose Check: the check opens, no Apply.
    opened.hook = [copy](const QString &name) {
        // The check dialog goes through the same handler, so without this condition the hook would
        // set MsgCheck a second time after the command had moved on.
        if (name == copy) {
            CCommFunction::instance()->setMsgBoxResult(CCommFunction::MsgCheck);
            CCommFunction::instance()->setCheckDiskNum(0);
            CCommFunction::instance()->setCheckPartNum(1);
        }
    };
    BoxAnswerer answerer;
    b->action(action.toLatin1())->trigger();
    // Order matters here: the copy comes first and the check follows, with nothing else opened.
    QCOMPARE(opened.classes, (QStringList{copy, "CPartitionCheckDialog"}));
    // value() returns an empty string when there is no second window, so a missing check fails the
    // comparison instead of reading past the end of the list.
    QCOMPARE(opened.opens.value(1), check);
    // The answer is used up, so the next command does not find an old Check and open the dialog
    // again.
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), 0);
    QCOMPARE(answerer.seen().size(), 0);
}

// One button serves two commands: with a disk row selected it copies the disk, with a partition
// row the partition. Both cases run in one test, so the choice has to follow the change of
// selection.
void TestMainWindowCommands::toolbarCopyFollowsTheSelection()
{
    Opened opened;
    b->select(1, -1);
    b->action("toolbarCopy")->trigger();
    b->select(1, 0);
    b->action("toolbarCopy")->trigger();
    QCOMPARE(opened.classes, (QStringList{"CDiskCopy", "ClonePartitionDlg"}));
}

// The request comes from the table's signal and not from the menu action, so the permission has to
// be respected on this path as well.
void TestMainWindowCommands::exploreOnlyWhenAllowed()
{
    Opened opened;
    // Clears only the explore bit and leaves the other 18 set, so a refusal can come from that bit
    // alone.
    b->engine.actionMask = 0x7FFFF & ~quint32(AF_Explore);
    b->select(0, 1);
    emit CDiskInfoTableView::instance()->sendToOpenExplore();
    QCOMPARE(opened.classes, QStringList());
    // The opposite case: explore is the only thing allowed, which shows that no other bit is
    // needed. The row is selected again so that the new mask is taken into account.
    b->engine.actionMask = AF_Explore;
    b->select(0, 1);
    emit CDiskInfoTableView::instance()->sendToOpenExplore();
    QCOMPARE(opened.classes, QStringList{"CExploreFileDialog"});
}

// With operations pending, the convert dialog does not open at all, whichever answer is given;
// Apply leads to the list of operations instead. With none pending it opens, and only a result of
// 1 brings the notice afterwards.
void TestMainWindowCommands::convertWaitsForPendingOperations_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<int>("converted");  // what the convert dialog's exec() returns
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("boxes");  // class names, in order
    QTest::addColumn<QStringList>("opened");

    QTest::newRow("nothing pending, cancelled: no notice") << 0 << 0 << QString() << QStringList()
                                                          << QStringList{"CConvertTypeDialog"};
    QTest::newRow("nothing pending, queued: the notice") << 0 << 1 << "Close" << QStringList{"CErrorDialog"}
                                                         << QStringList{"CConvertTypeDialog"};
    // The result of 1 has no effect in this row and the next, because the dialog that would return
    // it is never opened.
    QTest::newRow("pending, Cancel: nothing opens") << 2 << 1 << "Cancel" << QStringList{"CConfirmDialog"} << QStringList();
    QTest::newRow("pending, Apply: the commit is offered") << 2 << 1 << "Apply" << QStringList{"CConfirmDialog", "CApplyOpTipDlg"}
                                                           << QStringList();
}

void TestMainWindowCommands::convertWaitsForPendingOperations()
{
    QFETCH(int, pending);
    QFETCH(int, converted);
    QFETCH(QString, answer);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, opened);

    b->queue(pending);
    b->select(0, 1);
    Opened seen;
    // Becomes the return value of the convert dialog's exec().
    seen.result = converted;
    BoxAnswerer answerer;
    if (!answer.isEmpty())
        answerer.answer(answer);
    // Two expected boxes mean that the list follows the question, so a second answer is queued
    // behind the first. Cancel keeps the operations from being committed.
    if (boxes.size() > 1)
        answerer.answer("Cancel");  // the list of Apply Operations
    b->action("convertAction")->trigger();

    QCOMPARE(seen.classes, opened);
    QStringList classes;
    for (const BoxAnswerer::Box &box : answerer.seen())
        classes << box.className;
    QCOMPARE(classes, boxes);
    // Pending operations produce the question, and an empty queue produces the notice after a
    // conversion. The cancelled row has no box and skips both branches.
    if (pending > 0) {
        const BoxAnswerer::Box &box = answerer.seen().at(0);
        QCOMPARE(box.title, QString("Apply Operations"));
        QVERIFY(box.texts.contains("Please apply the pending operations now!"));
        QVERIFY(box.texts.contains("Please apply all pending apply pending operations before converting the file "
                                   "system.  Apply all pending operations now?"));
    } else if (!boxes.isEmpty()) {
        const BoxAnswerer::Box &box = answerer.seen().at(0);
        QCOMPARE(box.title, QString("Convert"));
        QVERIFY(box.texts.contains("Pending convert operations success!"));
        QVERIFY(box.texts.contains("Please apply the pending operations now!"));
    }
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), 0);
    // Cancelling the list commits nothing. The recorded convert dialog does not queue an operation
    // either, so the count stays what it was: 2 remains 2 and 0 remains 0.
    QCOMPARE(b->binding.OpGetPendingCount(), pending);
}

// These wizards need unallocated space, and each has its own title and wording for the refusal.
// Recover is tried from the menu and from the tool bar.
void TestMainWindowCommands::wizardRefusedWithoutFreeSpace_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");

    QTest::newRow("create") << "createWizardAction" << "Create Partition Wizard" << "Sorry, Create Partition cannot continue."
                            << "Unable to create new partition due to no unallocated space for partioning in current hard disk.";
    QTest::newRow("copy") << "copyWizardAction" << "Copy Partition Wizard" << "Sorry, Copy Partition cannot continue."
                          << "There is no enough unallocated space to create a copy of the source partition. Please spare "
                             "enough unallocated space and try again.";
    QTest::newRow("recover") << "recoverWizardAction" << "Recovery Partition Wizard"
                             << "Sorry, Recover Partition cannot continue."
                             << "Unable to recover lost partitions due to no unallocated space for partition recovery in "
                                "current hard disk.";
    QTest::newRow("recover, tool bar") << "toolbarRecover" << "Recovery Partition Wizard"
                                       << "Sorry, Recover Partition cannot continue."
                                       << "Unable to recover lost partitions due to no unallocated space for partition "
                                          "recovery in current hard disk.";
}

// Takes the free space away and leaves an operation pending, so that two reasons to stop compete
// and their order can be seen.
void TestMainWindowCommands::wizardRefusedWithoutFreeSpace()
{
    QFETCH(QString, action);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, detail);

    // The last record of each disk is its free region. Removing it from both leaves no unallocated
    // space anywhere.
    b->engine.disks[0].records.pop_back();
    b->engine.disks[1].records.pop_back();
    b->reload();
    b->queue(1);
    Opened opened;
    BoxAnswerer answerer;
    answerer.answer("Close");
    b->action(action.toLatin1())->trigger();

    // Refused before the question about the pending operation.
    QCOMPARE(opened.classes, QStringList());
    // A second box would be the question about pending operations, which must not come once the
    // wizard has been refused.
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, title);
    QVERIFY(answerer.seen().at(0).texts.contains(message));
    QVERIFY(answerer.seen().at(0).texts.contains(detail));
    // The refusal neither discards nor commits the operation that was waiting.
    QCOMPARE(b->binding.OpGetPendingCount(), 1);
}

// Five wizards with three situations each make 15 rows. They are built in a loop so that every
// wizard is held to the same rule.
void TestMainWindowCommands::wizardSettlesPendingFirst_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("wizard");
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("opens");

    const struct {
        const char *action;
        const char *wizard;
    } wizards[] = {{"deleteWizardAction", "CWizardDeletePartition"},
                   {"createWizardAction", "CWizardCreatPartition"},
                   {"resizeWizardAction", "CWizardResizePartition"},
                   {"copyWizardAction", "CWizardCopyPartition"},
                   {"recoverWizardAction", "CDiskFindPartition"}};
    for (const auto &w : wizards) {
        // The row name is formatted from the class, as in "CWizardDeletePartition, nothing
        // pending", so a failure names the wizard it belongs to.
        QTest::addRow("%s, nothing pending", w.wizard) << w.action << w.wizard << 0 << QString() << true;
        QTest::addRow("%s, Discard", w.wizard) << w.action << w.wizard << 2 << "Discard" << true;
        QTest::addRow("%s, Cancel", w.wizard) << w.action << w.wizard << 2 << "Cancel" << false;
    }
}

// Covers the ways that do not commit: nothing pending, Discard and Cancel.
// wizardAfterPromptedCommit() covers Apply, where the wizard opens later.
void TestMainWindowCommands::wizardSettlesPendingFirst()
{
    QFETCH(QString, action);
    QFETCH(QString, wizard);
    QFETCH(int, pending);
    QFETCH(QString, answer);
    QFETCH(bool, opens);

    b->queue(pending);
    // The call log may already hold commits, so the test compares with this count and not with 0.
    const int commits = b->calls("OpCommit").size();
    Opened opened;
    BoxAnswerer answerer;
    if (!answer.isEmpty())
        answerer.answer(answer);
    b->action(action.toLatin1())->trigger();

    QCOMPARE(opened.classes, opens ? QStringList{wizard} : QStringList());
    // Discard empties the queue before the wizard opens, taking 2 to 0. Cancel opens nothing and
    // keeps both operations.
    QCOMPARE(b->binding.OpGetPendingCount(), opens ? 0 : pending);
    QCOMPARE(b->calls("OpCommit").size(), commits);
    QCOMPARE(answerer.seen().size(), pending > 0 ? 1 : 0);
    if (pending > 0) {
        const BoxAnswerer::Box &box = answerer.seen().at(0);
        QCOMPARE(box.className, QString("CConfirmApplyDialog"));
        QCOMPARE(box.title, QString("Apply Operations"));
        QVERIFY(box.texts.contains("Apply the changes now?"));
        QVERIFY(box.texts.contains("You are about to switch to Wizard Mode, all pending operations will be lost. Do "
                                   "you want to apply the changes now? "));
    }
}

void TestMainWindowCommands::wizardAfterPromptedCommit_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("delete") << "deleteWizardAction" << QStringList{"CWizardDeletePartition"};
    QTest::newRow("create") << "createWizardAction" << QStringList{"CWizardCreatPartition"};
    QTest::newRow("resize") << "resizeWizardAction" << QStringList{"CWizardResizePartition"};
    QTest::newRow("copy") << "copyWizardAction" << QStringList{"CWizardCopyPartition"};
    QTest::newRow("recover, tool bar") << "toolbarRecover" << QStringList{"CDiskFindPartition"};
}

// Answers the question with Apply and follows the chain: commit, report, refresh of the disk data,
// and only then the wizard. Opening it earlier would show it disks from before the commit.
void TestMainWindowCommands::wizardAfterPromptedCommit()
{
    QFETCH(QString, action);
    QFETCH(QStringList, opened);

    b->queue(2);
    // The scripted commit reports a begin and an end for each of the two queued operations, which
    // is where the "2 operations" in the final report come from. The system update at the end
    // closes the sequence.
    b->engine.setCallbacks("OpCommit", {callback(Nt_OpBegin, AF_SetLabel), callback(Nt_OpEnd),
                                        callback(Nt_OpBegin, AF_SetLabel), callback(Nt_OpEnd),
                                        callback(Nt_UpdateSystemInfo, 0)});
    const int commits = b->calls("OpCommit").size();
    Opened seen;
    // Both variables are filled by the hook at the moment the wizard is requested, since checking
    // after the wait could not show what was true just then. The starting values, false and -1,
    // fail the comparisons if the hook never runs.
    bool afterRefresh = false;
    int pendingThen = -1;
    seen.hook = [&](const QString &) {
        // The splash screen is a child of the window during the refresh, so not finding one means
        // the refresh is over.
        afterRefresh = !b->window->findChild<CCustomSplashScreen *>();
        pendingThen = b->binding.OpGetPendingCount();
    };
    QSignalSpy refreshing(windowChild<CApplyOpDlg>(b->window), &CApplyOpDlg::sendStartRefresh);
    BoxAnswerer answerer;
    // Answers are used in the order they are queued: Apply for the question, then Close for the
    // report on the commit.
    answerer.answer("Apply");
    answerer.answer("Close");
    b->action(action.toLatin1())->trigger();

    QCOMPARE(b->calls("OpCommit").size(), commits + 1);
    // The wizard waits for the refresh after the commit.
    QCOMPARE(seen.classes, QStringList());
    // At this point the refresh has been started once and trigger() has returned, so the wizard
    // can only come from the event loop.
    QCOMPARE(refreshing.count(), 1);
    // Runs the event loop until the refresh is finished and the wizard has been requested, for up
    // to ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(seen.classes, opened, 10000);
    QVERIFY(afterRefresh);
    QCOMPARE(pendingThen, 0);
    // The second box is the report; the first was the question whether to apply.
    QVERIFY(answerer.seen().at(1).texts.contains("2 operations has been executed successfully!"));
    QVERIFY(b->window->isVisible());
    // The next Apply starts without the prompt's follow-up.
    b->queue(1);
    // Cancels the list this time. The wizard list must stay as it was, which shows that opening
    // the wizard was tied to the one commit.
    answerer.answer("Cancel");
    b->action("applyAction")->trigger();
    QCOMPARE(seen.classes, opened);
}

// Cancel is the only answer that stays in this mode. Apply switches as Discard does, but only
// after a commit.
void TestMainWindowCommands::wizardModeWritesStartMode_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("switches");
    QTest::addColumn<bool>("commits");

    QTest::newRow("nothing pending") << 0 << QString() << true << false;
    QTest::newRow("pending, Discard") << 2 << "Discard" << true << false;
    QTest::newRow("pending, Cancel") << 2 << "Cancel" << false << false;
    QTest::newRow("pending, Apply: after the commit") << 2 << "Apply" << true << true;
}

// Switching has several effects that belong together: the wizard mode window opens, startMode
// becomes 1, the main window hides and nothing stays pending. With Cancel none of them may happen.
void TestMainWindowCommands::wizardModeWritesStartMode()
{
    QFETCH(int, pending);
    QFETCH(QString, answer);
    QFETCH(bool, switches);
    QFETCH(bool, commits);

    b->queue(pending);
    // Only the Apply row commits and uses this script; the other rows never reach it.
    b->engine.setCallbacks("OpCommit", {callback(Nt_UpdateSystemInfo, 0)});
    const int commitsBefore = b->calls("OpCommit").size();
    Opened opened;
    BoxAnswerer answerer;
    if (!answer.isEmpty())
        answerer.answer(answer);
    // A commit ends with a report, which needs its own Close after the Apply.
    if (commits)
        answerer.answer("Close");
    b->action("wizardModeAction")->trigger();

    // The wait is for the Apply row, where the switch follows the refresh. The other rows normally
    // match on the first look.
    QTRY_COMPARE_WITH_TIMEOUT(opened.classes, switches ? QStringList{"CWizardModeDialog"} : QStringList(), 10000);
    QCOMPARE(b->calls("OpCommit").size(), commitsBefore + (commits ? 1 : 0));
    QSettings settings(MainWindowBench::iniPath(), QSettings::IniFormat);
    // The default of 0 covers the Cancel row, where the key may not have been written at all.
    QCOMPARE(settings.value("startMode", 0).toInt(), switches ? 1 : 0);
    QCOMPARE(b->window->isVisible(), !switches);
    // Leaving for wizard mode asked once at most: the exit question did not follow.
    QCOMPARE(answerer.seen().size(), (pending > 0 ? 1 : 0) + (commits ? 1 : 0));
    // Discard and Apply both leave an empty queue, while Cancel keeps the 2 operations.
    QCOMPARE(b->binding.OpGetPendingCount(), switches ? 0 : pending);
}

// Unlike the other wizards, these two offer no choice while operations are pending: they show a
// notice and stop.
void TestMainWindowCommands::mergeAndSplitWizardsRefuseWhilePending_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("wizard");
    QTest::addColumn<int>("pending");

    QTest::newRow("merge, pending") << "mergeWizardAction" << "CWizardMergePartition" << 3;
    QTest::newRow("merge, nothing pending") << "mergeWizardAction" << "CWizardMergePartition" << 0;
    QTest::newRow("split, pending") << "splitWizardAction" << "CWizardSplitPartition" << 1;
    QTest::newRow("split, nothing pending") << "splitWizardAction" << "CWizardSplitPartition" << 0;
}

void TestMainWindowCommands::mergeAndSplitWizardsRefuseWhilePending()
{
    QFETCH(QString, action);
    QFETCH(QString, wizard);
    QFETCH(int, pending);

    b->queue(pending);
    Opened opened;
    BoxAnswerer answerer;
    // The notice has only to be closed; nothing is applied or discarded by it.
    if (pending)
        answerer.answer("Close");
    b->action(action.toLatin1())->trigger();

    QCOMPARE(opened.classes, pending ? QStringList() : QStringList{wizard});
    QCOMPARE(answerer.seen().size(), pending ? 1 : 0);
    if (pending) {
        QCOMPARE(answerer.seen().at(0).title, QString("Apply Operations"));
        // The count is put in front of a fixed text, so 3 pending operations give "3 Operations
        // are pending, please Apply or Undo", and a single one uses the same plural.
        QVERIFY2(answerer.seen().at(0).texts.contains(QString::number(pending) + " Operations are pending, please Apply or Undo"),
                 qPrintable(answerer.titles()));
        // Applying or undoing is left to the user, so the queue is the same after the notice as
        // before.
        QCOMPARE(b->binding.OpGetPendingCount(), pending);
    }
}

TESSARY_TEST_CLASS(TestMainWindowCommands)
#include "TestMainWindowCommands.moc"
