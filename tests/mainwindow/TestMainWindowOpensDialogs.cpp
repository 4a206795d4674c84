/*
 * Triggers the main window's commands as a user would and checks which real dialog or wizard
 * appears, what it shows and which engine calls it makes. Each test selects a row through the
 * bench, arms a ModalAnswerer with one answer per expected window, then triggers the action; the
 * answers must be in place first, because the modal windows run inside trigger(). The lambda given
 * with an answer inspects the window while it is still open. The window and the dialogs pass their
 * outcome through the CCommFunction singleton, so the tests both write that result and check what
 * remains of it.
 */
#include "CCommFunction.h"
#include "CMainWindow.h"
#include "CWizardModeDialog.h"
#include "DialogProbe.h"
#include "MainWindowBench.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"

#include <QAction>
#include <QPointer>
#include <QSettings>
#include <QtTest>

// The commands open the real dialogs and wizards, for the selection, and act on what each
// leaves behind. Every modal window is answered; the bench's stand-in is off here.
class TestMainWindowOpensDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dialogOnSelection_data();
    void dialogOnSelection();
    void checkAfterDiskCopy();
    void wizardsInTheWindow_data();
    void wizardsInTheWindow();
    void wizardsWithoutParent_data();
    void wizardsWithoutParent();
    void wizardModeShowsLauncher();

private:
    // The last file-system check the engine was asked for (the log spans the whole process).
    QStringList lastCheck() const
    {
        // The empty case is split off because last() must not be called on an empty list.
        const QStringList checks = b->calls("OpCheckPartition");
        return checks.isEmpty() ? checks : QStringList{checks.last()};
    }

    // Taken from the bench in init(); null when the tests are skipped, which cleanup() has to
    // allow for.
    MainWindowBench *b = nullptr;
};

void TestMainWindowOpensDialogs::init()
{
    b = MainWindowBench::get();
    if (!b)
        QSKIP("this process made its main window over another engine");
    b->reset();
    // A mask of AF_ flags with bits 0 to 18 all set, so that the commands are enabled for whatever
    // row a test selects. A disabled action would ignore trigger().
    b->engine.actionMask = 0x7FFFF;
    b->engine.diskActionMask = 7;
    // The script reports the start and the end of one check, so a dialog that starts a check on
    // opening also hears it finish.
    b->engine.setCallbacks("OpCheckPartition", {{Nt_OpBegin, AF_Check}, {Nt_OpEnd}});
    CWindowOpener::setHandler({});
}

void TestMainWindowOpensDialogs::cleanup()
{
    if (!b)
        return;
    // The handler and the engine's script outlive this object, so both are put back for the test
    // classes that share the process.
    CWindowOpener::setHandler(MainWindowBench::quietStandIn());
    b->engine.setCallbacks("OpCheckPartition", {});
}

// Rows count partitions from 0 while the engine counts from 1: DATA is disk 0, part 1 here and
// appears as "0 2" in the engine calls, GAMES is disk 1, part 0 and appears as "1 1".
void TestMainWindowOpensDialogs::dialogOnSelection_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("disk");
    QTest::addColumn<int>("part");      // -1: the disk row
    QTest::addColumn<QString>("button");  // pressed in the dialog; "" closes it
    QTest::addColumn<QString>("op");      // the engine call the dialog should have made
    QTest::addColumn<QString>("shows");   // what the dialog showed, then the engine calls
    QTest::addColumn<bool>("readsAnswer");  // Apply runs when the dialog says so

    // The free region begins where DATA ends: 16779264 + 41943040 = 58722304.
    QTest::newRow("create on disk 0's free region")
        << "createAction" << 0 << 2 << "" << "" << "CCreatePartitionDlg region at 58722304" << true;
    QTest::newRow("format DATA") << "formatAction" << 0 << 1 << "" << "" << "CFormatPartitionDlg partition at 16779264" << true;
    // GAMES is 2097152 sectors long, which at 512 bytes each is 1 GB.
    QTest::newRow("resize GAMES") << "toolbarResize" << 1 << 0 << "" << "" << "CResizePartitionDlg length 2097152" << true;
    QTest::newRow("copy DATA") << "copyPartitionAction" << 0 << 1 << "" << ""
                               << "ClonePartitionDlg checked OpCheckPartition 0 2 0" << true;
    QTest::newRow("copy disk 1") << "diskCopyAction" << 1 << -1 << "" << "" << "CDiskCopy disk 1" << true;
    QTest::newRow("convert GAMES") << "convertAction" << 1 << 0 << "" << "" << "CConvertTypeDialog from FAT16" << true;
    QTest::newRow("drive letter of DATA") << "changeDriveLetterAction" << 0 << 1 << "" << ""
                                          << "CChangeDriverDialog current D:" << true;
    QTest::newRow("explore DATA") << "exploreAction" << 0 << 1 << "" << "" << "CExploreFileDialog FilePath :D:" << false;
    QTest::newRow("check DATA") << "checkAction" << 0 << 1 << "" << ""
                                << "CPartitionCheckDialog checked OpCheckPartition 0 2 1" << false;
    QTest::newRow("delete DATA") << "deleteAction" << 0 << 1 << "Delete" << "OpAddRemove"
                                 << "CDeletePartitionDlg OpAddRemove 0 2 0 0" << true;
    QTest::newRow("delete all of disk 1") << "deleteAllAction" << 1 << -1 << "Delete" << "OpAddDeleteAll"
                                          << "CDiskDeleteAllPartition OpAddDeleteAll 1 0" << true;
    // Nothing is typed before Change is pressed, so the label in the call is the one the dialog
    // already holds.
    QTest::newRow("label of DATA") << "changeLabelAction" << 0 << 1 << "Change" << "OpAddSetLabel"
                                   << "CChangeLetterDialog OpAddSetLabel 0 2 New Volume" << true;
    // The engine allows Set Active and Hide on the selection, so both dialogs get true.
    QTest::newRow("set GAMES active") << "setActiveAction" << 1 << 0 << "Set Active" << "OpAddSetActive"
                                      << "SetActiveDialog OpAddSetActive 1 1 1" << true;
    QTest::newRow("hide DATA") << "hideAction" << 0 << 1 << "Hide" << "OpAddHide"
                               << "CHidePartitionDialog OpAddHide 0 2 0 1" << true;
    QTest::newRow("merge") << "mergeAction" << 0 << 1 << "" << "" << "MergePartitionDlg" << false;
    QTest::newRow("split") << "splitAction" << 0 << 1 << "" << "" << "SplitPartitionDlg" << false;
}

// The dialog's own pending-limit question was answered with Apply: the window runs Apply.
void TestMainWindowOpensDialogs::dialogOnSelection()
{
    QFETCH(QString, action);
    QFETCH(int, disk);
    QFETCH(int, part);
    QFETCH(QString, button);
    QFETCH(QString, op);
    QFETCH(QString, shows);
    QFETCH(bool, readsAnswer);

    b->select(disk, part);
    // The call log is never cut back between rows, so the count taken here lets mid() below pick
    // out just the calls made by this row's dialog.
    const int callsBefore = b->calls(op).size();
    QString seen;
    QWidget *parent = nullptr;
    ModalAnswerer answerer;
    // The result is set while the dialog is open, so it is what the window finds when the dialog
    // returns. For a row with an engine call just the class name is noted here, since that call
    // follows the button press and is appended after trigger().
    answerer.answer(button, [&](QWidget *w) {
        seen = op.isEmpty() ? describeDialog(w, [this] { return lastCheck(); })
                            : QString::fromLatin1(w->metaObject()->className());
        parent = w->parentWidget();
        CCommFunction::instance()->setMsgBoxResult(CCommFunction::MsgApply);
    });
    if (readsAnswer)
        answerer.answer("Cancel");  // the list of Apply Operations
    // Checked apart, because triggering a disabled action does nothing and would show up below as
    // a missing dialog.
    QVERIFY(b->action(action.toLatin1())->isEnabled());
    b->action(action.toLatin1())->trigger();
    if (!op.isEmpty())
        seen += " " + b->calls(op).mid(callsBefore).join(", ");

    QCOMPARE(seen, shows);
    // The merge and split dialogs belong to no window.
    QCOMPARE(parent, action == "mergeAction" || action == "splitAction" ? nullptr : b->window);
    // A command that reads the answer goes on to the list of Apply Operations, which makes two
    // windows; the others stop after their own dialog.
    QCOMPARE(answerer.seen().size(), readsAnswer ? 2 : 1);
    if (readsAnswer)
        QCOMPARE(answerer.seen().at(1).className, QString("CApplyOpTipDlg"));
    // A command that acts on the answer also clears it to 0, so that it can't start a second Apply
    // later. The other commands leave MsgApply untouched.
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), readsAnswer ? 0 : int(CCommFunction::MsgApply));
}

// The disk copy found a faulty partition and the user chose Check: the check runs on that
// partition, and Apply is not run.
void TestMainWindowOpensDialogs::checkAfterDiskCopy()
{
    b->select(1, -1);
    QString check;
    ModalAnswerer answerer;
    // These three values stand for the user's choice of Check: the request itself, then the disk
    // and the partition it concerns, the partition counted from 0.
    answerer.answer(QString(), [](QWidget *) {
        CCommFunction::instance()->setMsgBoxResult(CCommFunction::MsgCheck);
        CCommFunction::instance()->setCheckDiskNum(1);
        CCommFunction::instance()->setCheckPartNum(0);
    });
    answerer.answer(QString(), [&](QWidget *w) { check = describeDialog(w, [this] { return lastCheck(); }); });
    b->action("diskCopyAction")->trigger();

    // Exactly two windows, the copy and the check; a third would be the list of Apply Operations.
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen().at(0).className, QString("CDiskCopy"));
    // Partition index 0 set above reaches the engine as partition number 1, on disk 1.
    QCOMPARE(check, QString("CPartitionCheckDialog checked OpCheckPartition 1 1 1"));
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), 0);
}

void TestMainWindowOpensDialogs::wizardsInTheWindow_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("shows");
    QTest::newRow("delete") << "deleteWizardAction" << "CWizardDeletePartition";
    QTest::newRow("create") << "createWizardAction" << "CWizardCreatPartition";
    QTest::newRow("resize") << "resizeWizardAction" << "CWizardResizePartition";
    QTest::newRow("copy") << "copyWizardAction" << "CWizardCopyPartition";
    QTest::newRow("recover") << "recoverWizardAction" << "CDiskFindPartition";
}

// With nothing pending, a wizard command opens its wizard at once, modal in the window.
void TestMainWindowOpensDialogs::wizardsInTheWindow()
{
    QFETCH(QString, action);
    QFETCH(QString, shows);

    // Selects disk 0's free region, the same row the create dialog is tested on.
    b->select(0, 2);
    QString seen;
    QWidget *parent = nullptr;
    ModalAnswerer answerer;
    answerer.answer(QString(), [&](QWidget *w) {
        seen = describeDialog(w, [this] { return lastCheck(); });
        parent = w->parentWidget();
    });
    b->action(action.toLatin1())->trigger();

    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(seen, shows);
    QCOMPARE(parent, b->window);
    // Opening a wizard and closing it again must not queue anything.
    QCOMPARE(b->binding.OpGetPendingCount(), 0);
}

void TestMainWindowOpensDialogs::wizardsWithoutParent_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("wizard");
    QTest::newRow("merge") << "mergeWizardAction" << "CWizardMergePartition";
    QTest::newRow("split") << "splitWizardAction" << "CWizardSplitPartition";
}

void TestMainWindowOpensDialogs::wizardsWithoutParent()
{
    QFETCH(QString, action);
    QFETCH(QString, wizard);

    // Starts as the window, not as null, so that the null expected at the end can come only from
    // the answerer having run.
    QWidget *parent = b->window;
    ModalAnswerer answerer;
    answerer.answer(QString(), [&parent](QWidget *w) { parent = w->parentWidget(); });
    b->action(action.toLatin1())->trigger();

    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).className, wizard);
    QCOMPARE(parent, nullptr);
}

// Leaving expert mode shows a launcher that is not modal and goes away when closed.
void TestMainWindowOpensDialogs::wizardModeShowsLauncher()
{
    b->action("wizardModeAction")->trigger();

    // A guarded pointer, because the launcher deletes itself once closed and a plain pointer would
    // then dangle.
    QPointer<CWizardModeDialog> launcher;
    // The launcher isn't modal, so trigger() returns with it still open and it can be looked up
    // among the top-level widgets.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<CWizardModeDialog *>(w); d && d->isVisible())
            launcher = d;
    }
    QVERIFY(launcher);
    QVERIFY(!launcher->isModal());
    QVERIFY(!b->window->isVisible());
    QCOMPARE(QSettings(MainWindowBench::iniPath(), QSettings::IniFormat).value("startMode").toInt(), 1);
    launcher->close();
    // Polls with the event loop running, since the deletion may be carried out after close() has
    // returned.
    QTRY_VERIFY(launcher.isNull());
}

TESSARY_TEST_CLASS(TestMainWindowOpensDialogs)
#include "TestMainWindowOpensDialogs.moc"
