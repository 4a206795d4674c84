/*
 * Changes the fake engine's queue through the binding or the window's commands and checks that
 * every view follows: table model, disk bars, badge, pending list and queue actions. A queue
 * change makes the window reload from the engine, so tests that expect new contents edit the
 * engine's records before they queue. A commit takes a longer road, from the list of operations
 * through scripted engine callbacks and the signals of CApplyOpDlg to the report and the refresh.
 * The window and the view singletons are shared by all tests, and init() resets the bench before
 * each of them.
 */
#include "BoxAnswerer.h"
#include "CBottomInfoBar.h"
#include "CApplayNumTip.h"
#include "CApplyOpDlg.h"
#include "CCommFunction.h"
#include "CCustomSplashScreen.h"
#include "CDiskBar.h"
#include "CDiskInfoTableView.h"
#include "CDiskLayoutMain.h"
#include "CDiskWidget.h"
#include "CLeftTreeWidget.h"
#include "CMainWindow.h"
#include "CModelSaveData.h"
#include "MainWindowBench.h"
#include "TestRegistry.h"
#include "../dialogs/WindowChild.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QThread>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace {

// Searches every cell for the text as a substring. Cells without an item are passed over, as
// item() returns null for them.
bool modelShows(const QString &text)
{
    CModelSaveData *model = CModelSaveData::instance();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->item(row, column) && model->item(row, column)->text().contains(text))
                return true;
        }
    }
    return false;
}

bool barShows(CMainWindow *window, int disk, const QString &name)
{
    // at() requires the disk to be in the list, so callers pass the index of a disk the fake
    // engine has.
    for (CDiskWidget *block : windowChild<CDiskLayoutMain>(window)->getDiskBarList().at(disk)->m_widgets) {
        if (block->nameText().contains(name))
            return true;
    }
    return false;
}

QStringList pendingListTexts()
{
    QTreeWidgetItem *group = CLeftTreeWidget::instance()->pendActionGroup();
    QStringList texts;
    for (int i = 0; i < group->childCount(); ++i)
        texts << group->child(i)->text(0);
    return texts;
}

// Collects the enabled actions in the fixed order of the list below, so the result can be compared
// with kAllQueueActions directly.
QStringList queueActionsOn(MainWindowBench *b)
{
    QStringList on;
    for (const char *name : {"undoAction", "applyAction", "discardAction", "toolbarUndo", "toolbarApply", "toolbarDiscard"}) {
        if (b->action(name)->isEnabled())
            on << QLatin1String(name);
    }
    return on;
}

// Must keep the order used in queueActionsOn(), because comparing string lists is sensitive to
// order.
const QStringList kAllQueueActions{"undoAction", "applyAction", "discardAction", "toolbarUndo", "toolbarApply", "toolbarDiscard"};

// QIcon has no comparison operator, so both icons are drawn at one size and their pixels compared.
bool sameIcon(const QIcon &icon, const QString &path)
{
    const QSize size(63, 65);
    return icon.pixmap(size).toImage() == QIcon(path).pixmap(size).toImage();
}

// Sets the state and the first argument; the remaining members keep the defaults of the struct.
FakeEngine::Callback callback(int state, long a = 0)
{
    FakeEngine::Callback c;
    c.state = state;
    c.a = a;
    return c;
}

// What the engine reports while it commits n operations, all successful.
std::vector<FakeEngine::Callback> commitScript(int n)
{
    // Gives 2n + 1 callbacks: for n = 2 begin, end, begin, end and the closing system update. The
    // number of begin/end pairs has to match the queue, because the badge counts down with them.
    std::vector<FakeEngine::Callback> script;
    for (int i = 0; i < n; ++i) {
        script.push_back(callback(Nt_OpBegin, AF_SetLabel));
        script.push_back(callback(Nt_OpEnd));
    }
    script.push_back(callback(Nt_UpdateSystemInfo, 0));
    return script;
}

} // namespace

// How the window follows the engine's queue: the reload after each change, the badge, the
// queue commands, the commit road and the rule for leaving with operations pending.
class TestMainWindowRefresh : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void queueChangeReloadsEveryView();
    void queueChangeOnAWorkerReloadsOnTheGuiThread();
    void queueChangeDropsThePartitionFromTheInformationBar();
    void badgeAndQueueActionsFollowPendingCount_data();
    void badgeAndQueueActionsFollowPendingCount();
    void wizardModeSkipsTheReload();
    void undoAndDiscard();
    void toolbarToggleTakesTheBadge_data();
    void toolbarToggleTakesTheBadge();
    void applyCommitsAndRefreshes_data();
    void applyCommitsAndRefreshes();
    void closeRule_data();
    void closeRule();
    void closeWithApplyCommitsThenCloses();

private:
    // The bench shared by the whole process, fetched in init(); a skipped test never gets to use
    // it.
    MainWindowBench *b = nullptr;
};

void TestMainWindowRefresh::init()
{
    b = MainWindowBench::get();
    if (!b)
        QSKIP("this process made its main window over another engine");
    b->reset();
}

void TestMainWindowRefresh::queueChangeReloadsEveryView()
{
    // Checks the starting state first, so that the changes found below are known to come from the
    // reload.
    QVERIFY(modelShows("DATA"));
    QVERIFY(barShows(b->window, 0, "DATA"));
    QVERIFY(!windowChild<CApplayNumTip>(b->window)->isVisible());

    // The engine answers every query with the queue applied: the relabelled partition.
    b->engine.disks[0].records[1] = FakeEngine::record(0, 2, 16779264, 41943040, PSI_NTFS, 'D', u"BACKUP", 30000000);
    // The record had to be replaced before this call: the reload runs inside it, which is why the
    // checks below need no waiting. The call itself doesn't relabel the fake's record.
    QCOMPARE(b->binding.OpAddSetLabel(0, 2, u"BACKUP"), 0);

    QVERIFY(modelShows("BACKUP"));
    QVERIFY(!modelShows("DATA"));
    QVERIFY(barShows(b->window, 0, "BACKUP"));
    QVERIFY(windowChild<CApplayNumTip>(b->window)->isVisible());
    QCOMPARE(windowChild<CApplayNumTip>(b->window)->num(), 1);
    QCOMPARE(queueActionsOn(b), kAllQueueActions);
    QVERIFY(sameIcon(b->action("toolbarApply")->icon(), ":/images/icon_Apply.png"));
    QString line;
    // The entry in the panel and its tool tip must both be the engine's own text for operation 0.
    QCOMPARE(b->binding.getPendActionText(0, &line), 0);
    QCOMPARE(pendingListTexts(), QStringList{line});
    QCOMPARE(CLeftTreeWidget::instance()->pendActionGroup()->child(0)->toolTip(0), line);
}

void TestMainWindowRefresh::queueChangeOnAWorkerReloadsOnTheGuiThread()
{
    // The wizards queue from their worker threads; the views must still reload on this one.
    QThread *reloadedOn = nullptr;
    // With a direct connection the lambda runs in the thread that emits the signal, so it records
    // where the reload happened. A queued connection would run on this thread in any case and
    // prove nothing.
    connect(b->window, &CMainWindow::sendToModel, this, [&] { reloadedOn = QThread::currentThread(); },
            Qt::DirectConnection);
    std::unique_ptr<QThread> worker(QThread::create([this] { b->binding.OpAddSetLabel(0, 2, u"X"); }));
    worker->start();
    // This thread handles no events while it waits, so a reload handed over from the worker can't
    // run until the polling on the next line. If the queueing call needed this thread to finish,
    // the wait would time out after 10 seconds.
    QVERIFY(worker->wait(10000));
    QTRY_COMPARE(windowChild<CApplayNumTip>(b->window)->num(), 1);
    // The lambda writes to a local variable while the window lives on, so the connection has to
    // end with the test.
    disconnect(b->window, &CMainWindow::sendToModel, this, nullptr);
    QCOMPARE(reloadedOn, QThread::currentThread());
    QVERIFY(windowChild<CApplayNumTip>(b->window)->isVisible());
    QCOMPARE(pendingListTexts().size(), 1);
}

void TestMainWindowRefresh::queueChangeDropsThePartitionFromTheInformationBar()
{
    CBottomInfoBar *info = CBottomInfoBar::instance();
    b->select(1, 0);
    // 2097152 sectors of 512 bytes are 1 GB.
    QCOMPARE(info->cellLabel(0, 1)->text(), QString("Size: 1.00 GB   100%"));

    // A drag on the bar ends in this call; the engine then reports the queued length.
    b->engine.disks[1].records[0] = FakeEngine::record(1, 1, 2048, 4194304, PSI_FAT16, 'E', u"GAMES", 3097152);
    // The free region has to give up what the partition gained: it starts at 2048 + 4194304 =
    // 4196352 and still ends at 4196352 + 62912512 = 67108864, the 32 GB size of the disk.
    b->engine.disks[1].records[1] = FakeEngine::record(1, 2, 4196352, 62912512, PSI_Unallocated);
    // The last two arguments are the new start and the new end, not a length.
    QCOMPARE(b->binding.OpAddResize(1, 1, 2048, 2048 + 4194304), 0);

    // The selection is gone with the reload, and the old size with it: the bar is back to
    // the identity of the partition's disk, every label shown.
    QVERIFY(CDiskInfoTableView::instance()->selectionModel()->selectedRows().isEmpty());
    // Read row by row, so first() is the top left cell and last() the bottom right one. A hidden
    // label leaves a marker instead of its text, which the last check looks for.
    QStringList texts;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column)
            texts << (info->cellLabel(row, column)->isHidden() ? QString("(hidden)") : info->cellLabel(row, column)->text());
    }
    QCOMPARE(texts.first(), QString("Model: Fake disk 1"));
    QCOMPARE(texts.last(), QString("Capacity: 32.00 GB"));
    QVERIFY2(!texts.contains("(hidden)"), qPrintable(texts.join(" | ")));
}

void TestMainWindowRefresh::badgeAndQueueActionsFollowPendingCount_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<int>("badge");
    QTest::addColumn<bool>("badgeShown");

    QTest::newRow("none") << 0 << 0 << false;
    QTest::newRow("one") << 1 << 1 << true;
    QTest::newRow("the engine's limit") << 20 << 20 << true;
    // Not reachable through the dialogs: the badge keeps its last number, Apply stays on.
    QTest::newRow("past the limit") << 22 << 20 << true;
}

void TestMainWindowRefresh::badgeAndQueueActionsFollowPendingCount()
{
    QFETCH(int, pending);
    QFETCH(int, badge);
    QFETCH(bool, badgeShown);

    // Up to 20 operations go in through the bench. For 22 the loop puts the other two straight
    // into the engine, which tells the window nothing, so the reload is asked for by hand.
    b->queue(qMin(pending, 20));
    for (int i = 20; i < pending; ++i)
        b->engine.queueOperation(FakeEngine::Pending{});
    if (pending > 20)
        b->reload();

    QCOMPARE(b->binding.OpGetPendingCount(), pending);
    // With 22 pending the badge still reads 20: that was its number before the last reload, which
    // does not replace it.
    QCOMPARE(windowChild<CApplayNumTip>(b->window)->num(), badge);
    QCOMPARE(windowChild<CApplayNumTip>(b->window)->isVisible(), badgeShown);
    QCOMPARE(queueActionsOn(b), pending > 0 ? kAllQueueActions : QStringList());
    QCOMPARE(sameIcon(b->action("toolbarApply")->icon(), ":/images/icon_Apply.png"), pending > 0);
    if (pending <= 20)
        QCOMPARE(pendingListTexts().size(), pending);
}

void TestMainWindowRefresh::wizardModeSkipsTheReload()
{
    // The mode is written before anything is queued, because it decides whether the coming queue
    // change reloads the views.
    MainWindowBench::writeStartMode(1);
    // Allows the commands on the selected partition, so that it shows when the dropped selection
    // disables them again.
    b->engine.actionMask = 0x7FFFF;
    b->select(0, 1);
    b->engine.disks[0].records[1] = FakeEngine::record(0, 2, 16779264, 41943040, PSI_NTFS, 'D', u"BACKUP", 30000000);
    QCOMPARE(b->binding.OpAddSetLabel(0, 2, u"BACKUP"), 0);

    // The engine already holds the operation here, but every view still shows the state from
    // before it.
    QVERIFY(modelShows("DATA"));
    QVERIFY(!modelShows("BACKUP"));
    QVERIFY(barShows(b->window, 0, "DATA"));
    QVERIFY(!windowChild<CApplayNumTip>(b->window)->isVisible());
    QCOMPARE(queueActionsOn(b), QStringList());
    QCOMPARE(pendingListTexts(), QStringList());
    // The selection is still dropped.
    QCOMPARE(b->enabledSelectionActions(), QStringList{"toolbarRecover"});

    // Back in the normal mode one reload catches up with the operation queued in the meantime,
    // hence the badge of 1.
    MainWindowBench::writeStartMode(0);
    b->reload();
    QVERIFY(modelShows("BACKUP"));
    QCOMPARE(windowChild<CApplayNumTip>(b->window)->num(), 1);
}

void TestMainWindowRefresh::undoAndDiscard()
{
    b->queue(3);
    b->action("undoAction")->trigger();
    QCOMPARE(b->binding.OpGetPendingCount(), 2);
    QCOMPARE(windowChild<CApplayNumTip>(b->window)->num(), 2);
    QCOMPARE(pendingListTexts().size(), 2);

    b->action("toolbarDiscard")->trigger();
    QCOMPARE(b->binding.OpGetPendingCount(), 0);
    QVERIFY(!windowChild<CApplayNumTip>(b->window)->isVisible());
    QCOMPARE(queueActionsOn(b), QStringList());
    QCOMPARE(pendingListTexts(), QStringList());

    // With nothing pending, Discard still asks the engine and settles the Apply state.
    const int discards = b->calls("OpDiscardAll").size();
    // The slot is called directly because the Discard actions are disabled by now and would ignore
    // trigger().
    b->window->slotDiscardAll();
    QCOMPARE(b->calls("OpDiscardAll").size(), discards + 1);
    QCOMPARE(queueActionsOn(b), QStringList());
}

void TestMainWindowRefresh::toolbarToggleTakesTheBadge_data()
{
    QTest::addColumn<int>("pending");
    QTest::newRow("pending") << 2;
    QTest::newRow("nothing pending") << 0;
}

void TestMainWindowRefresh::toolbarToggleTakesTheBadge()
{
    QFETCH(int, pending);
    // Zero is a valid count and leaves the queue empty, for the row that must end with no badge.
    b->queue(pending);
    QToolBar *bar = b->window->findChild<QToolBar *>(QStringLiteral("toolBar"));
    QAction *toggle = b->action("toolbarAction");

    toggle->trigger();
    QVERIFY(!toggle->isChecked());
    QVERIFY(!bar->isVisible());
    QVERIFY(!windowChild<CApplayNumTip>(b->window)->isVisible());
    // A queue change while the tool bar is hidden leaves the badge hidden with it.
    b->queue(1);
    QVERIFY(!windowChild<CApplayNumTip>(b->window)->isVisible());
    // Takes back the extra operation, so that the badge is judged by the original count: 2 goes to
    // 3 and back to 2, 0 to 1 and back to 0. The menu's Undo works while the tool bar is hidden.
    b->action("undoAction")->trigger();

    toggle->trigger();
    QVERIFY(bar->isVisible());
    QCOMPARE(windowChild<CApplayNumTip>(b->window)->isVisible(), pending > 0);
}

void TestMainWindowRefresh::applyCommitsAndRefreshes_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("report");

    QTest::newRow("one operation") << "Apply" << 1 << "1 operation has been executed successfully!";
    // The text is compared as the program words it, "has" included, so the expected string must
    // follow it to the letter.
    QTest::newRow("three operations") << "Apply" << 3 << "3 operations has been executed successfully!";
    QTest::newRow("list cancelled") << "Cancel" << 2 << QString();
}

void TestMainWindowRefresh::applyCommitsAndRefreshes()
{
    QFETCH(QString, answer);
    QFETCH(int, pending);
    QFETCH(QString, report);

    b->queue(pending);
    b->engine.setCallbacks("OpCommit", commitScript(pending));
    // An old answer is left in place on purpose: an Apply that runs has to clear it to 0, and a
    // cancelled list has to leave it as it was.
    CCommFunction::instance()->setMsgBoxResult(CCommFunction::MsgApply);
    const int commits = b->calls("OpCommit").size();
    // Both spies must exist before the action is triggered, since the commit can emit its signals
    // before trigger() returns.
    QSignalSpy badge(windowChild<CApplyOpDlg>(b->window), &CApplyOpDlg::sendapplyNumTip);
    QSignalSpy refreshing(windowChild<CApplyOpDlg>(b->window), &CApplyOpDlg::sendStartRefresh);
    // What the badge shows after each operation (the window hears the count first).
    QStringList badgeSeen;
    connect(windowChild<CApplyOpDlg>(b->window), &CApplyOpDlg::sendapplyNumTip, this, [&] {
        CApplayNumTip *tip = windowChild<CApplayNumTip>(b->window);
        badgeSeen << (tip->isVisible() ? QString::number(tip->num()) : QString("hidden"));
    });
    BoxAnswerer answerer;
    answerer.answer(answer);
    if (!report.isEmpty())
        answerer.answer("Close");

    b->action("toolbarApply")->trigger();
    // The lambda holds a reference to badgeSeen and the dialog outlives this test, so it must be
    // disconnected before the function can return, on any path.
    disconnect(windowChild<CApplyOpDlg>(b->window), &CApplyOpDlg::sendapplyNumTip, this, nullptr);

    QCOMPARE(answerer.seen().at(0).title, QString("Apply Operations"));
    QCOMPARE(answerer.seen().at(0).className, QString("CApplyOpTipDlg"));
    // Cancelling the list stops before the engine: no commit, the queue untouched and no second
    // window.
    if (report.isEmpty()) {
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(b->calls("OpCommit").size(), commits);
        QCOMPARE(b->binding.OpGetPendingCount(), pending);
        QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), int(CCommFunction::MsgApply));
        return;
    }
    QCOMPARE(b->calls("OpCommit").size(), commits + 1);
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), 0);
    // The report may open after trigger() has returned, so the second window is waited for, up to
    // 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 2, 10000);
    QVERIFY2(answerer.seen().at(1).texts.contains(report), qPrintable(answerer.titles()));
    QCOMPARE(refreshing.count(), 1);
    // One signal per finished operation, carrying the number still pending: 3 operations give 2, 1
    // and 0, and at 0 the badge is hidden instead of showing the number.
    QCOMPARE(badge.count(), pending);
    QCOMPARE(badge.last().at(0).toInt(), 0);
    QCOMPARE(badgeSeen, pending == 3 ? (QStringList{"2", "1", "hidden"}) : QStringList{"hidden"});
    // The splash covers the reload and goes once the dialog has reloaded.
    QTRY_VERIFY_WITH_TIMEOUT(!b->window->findChild<CCustomSplashScreen *>(), 10000);
    QVERIFY(b->window->isVisible());
    QCOMPARE(b->binding.OpGetPendingCount(), 0);
    QVERIFY(!windowChild<CApplayNumTip>(b->window)->isVisible());
    QCOMPARE(queueActionsOn(b), QStringList());
    QCOMPARE(pendingListTexts(), QStringList());
}

void TestMainWindowRefresh::closeRule_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<int>("restart");  // 0 none, 1 agreed in the Apply dialog, 2 the program-wide flag
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");

    QTest::newRow("nothing pending: no question") << 0 << 0 << QString() << true;
    QTest::newRow("pending, Discard: closes, nothing committed") << 2 << 0 << "Discard" << true;
    QTest::newRow("pending, Cancel: stays") << 2 << 0 << "Cancel" << false;
    // Closing the question from its title bar has to count as Cancel, not as consent to leave.
    QTest::newRow("pending, question closed: stays") << 2 << 0 << BoxAnswerer::kTitleBarClose << false;
    QTest::newRow("pending, restart agreed: no question") << 2 << 1 << QString() << true;
    QTest::newRow("pending, restart flag: no question") << 2 << 2 << QString() << true;
}

void TestMainWindowRefresh::closeRule()
{
    QFETCH(int, pending);
    QFETCH(int, restart);
    QFETCH(QString, answer);
    QFETCH(bool, closes);

    b->queue(pending);
    windowChild<CApplyOpDlg>(b->window)->m_restartFlag = restart == 1;
    CCommFunction::instance()->setRestartFlag(restart == 2);
    // The question is due just when operations are pending and no restart has been agreed by
    // either flag.
    const bool asks = pending > 0 && restart == 0;
    BoxAnswerer answerer;
    if (asks)
        answerer.answer(answer);

    const int commits = b->calls("OpCommit").size();
    b->action("exitAction")->trigger();
    // Cleared ahead of the checks, because a failed QCOMPARE returns at once and would leave the
    // flag set on a dialog that later tests share.
    windowChild<CApplyOpDlg>(b->window)->m_restartFlag = false;

    QCOMPARE(b->window->isVisible(), !closes);
    QCOMPARE(answerer.seen().size(), asks ? 1 : 0);
    QCOMPARE(b->calls("OpCommit").size(), commits);
    // Holds for Discard as well: the window closes without emptying the queue, and the pending
    // operations are simply never committed.
    QCOMPARE(b->binding.OpGetPendingCount(), pending);
    if (!asks)
        return;
    const BoxAnswerer::Box &box = answerer.seen().at(0);
    QCOMPARE(box.title, QString("Exit Program"));
    QVERIFY(box.texts.contains("Apply the changes now?"));
    QVERIFY(box.texts.contains("You are about to exit the program, all pending operations will be lost. Do you want "
                               "to apply the changes now?"));
    QCOMPARE(box.buttons.size(), 3);
    for (const char *button : {"Apply", "Discard", "Cancel"})
        QVERIFY2(box.buttons.contains(button), button);
}

void TestMainWindowRefresh::closeWithApplyCommitsThenCloses()
{
    b->queue(1);
    b->engine.setCallbacks("OpCommit", commitScript(1));
    QSignalSpy refreshing(windowChild<CApplyOpDlg>(b->window), &CApplyOpDlg::sendStartRefresh);
    BoxAnswerer answerer;
    // The first answer is for the exit question and the second for the report. The list of Apply
    // Operations isn't shown on this road, so there are two windows in all.
    answerer.answer("Apply");
    answerer.answer("Close");

    b->window->close();
    // The question's Apply ran the commit; the window waits for the refresh to close itself.
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(refreshing.count(), 1);
    // close() returns with the window still open; it goes away later, when the refresh has
    // finished, so this has to poll.
    QTRY_VERIFY_WITH_TIMEOUT(!b->window->isVisible(), 10000);
    QVERIFY(!b->window->findChild<CCustomSplashScreen *>());
    QCOMPARE(b->binding.OpGetPendingCount(), 0);
    QCOMPARE(b->calls("OpCommit").size() >= 1, true);
}

TESSARY_TEST_CLASS(TestMainWindowRefresh)
#include "TestMainWindowRefresh.moc"
