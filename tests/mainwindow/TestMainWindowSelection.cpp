/*
 * Checks what the main window offers after a selection when the engine's answers are set by the
 * test. A case writes a mask into the bench's engine, selects a row by disk and partition index
 * (partition -1 is the disk row), then reads back the state of the actions and of the left tree.
 * The mask must be set before select(), because the selection is what makes the window ask for it.
 * Window and tree are shared by the cases, so several of them make an opposite selection first,
 * whose leftovers would show after the second.
 */
#include "CLeftTreeWidget.h"
#include "CMainWindow.h"
#include "MainWindowBench.h"
#include "TestRegistry.h"

#include <QAction>
#include <QtTest>

// What a click on a table row or a bar block turns on: the engine's mask decides every
// selection-bound action, tool-bar button and operation-panel entry.
class TestMainWindowSelection : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and again before each data row, so reset()
    // stands between rows that share one window. When get() yields null the window cannot be
    // driven here, and the skip takes the place of the test body.
    void init();
    void partitionMaskBit_data();
    void partitionMaskBit();
    void hideOrUnhide_data();
    void hideOrUnhide();
    void failedQueryLeavesEverythingOff();
    void diskRow_data();
    void diskRow();
    void diskRowAfterPartitionTurnsPartitionActionsOff();
    void queueChangeReturnsToNoSelection();

private:
    // Borrowed from get() in every init() and not deleted here.
    MainWindowBench *b = nullptr;
};

void TestMainWindowSelection::init()
{
    b = MainWindowBench::get();
    if (!b)
        QSKIP("this process made its main window over another engine");
    b->reset();
}

void TestMainWindowSelection::partitionMaskBit_data()
{
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<QStringList>("enabled");  // besides the tool bar's Recover, always on for a partition
    QTest::addColumn<QString>("entry");         // the panel entry that shows, if any

    QTest::newRow("nothing allowed") << quint32(0) << QStringList() << QString();
    // Moving and resizing share one action, one button and one panel entry, so either bit alone
    // has to turn all three on.
    QTest::newRow("move alone: the partition can still be moved") << quint32(AF_Move)
                                                                 << QStringList{"resizeAction", "toolbarResize"}
                                                                 << "Resize Partition";
    QTest::newRow("resize") << quint32(AF_Resize) << QStringList{"resizeAction", "toolbarResize"} << "Resize Partition";
    QTest::newRow("delete") << quint32(AF_Delete) << QStringList{"deleteAction", "toolbarDelete"} << "Delete Partition";
    QTest::newRow("create") << quint32(AF_Create) << QStringList{"createAction", "toolbarCreate"} << "Create Partition";
    QTest::newRow("set active") << quint32(AF_SetActive) << QStringList{"setActiveAction"} << "Set Active";
    QTest::newRow("format") << quint32(AF_Format) << QStringList{"formatAction", "toolbarFormat"} << "Format Partition";
    QTest::newRow("split, no panel entry") << quint32(AF_Split) << QStringList{"splitAction"} << QString();
    QTest::newRow("merge, no panel entry") << quint32(AF_Merge) << QStringList{"mergeAction"} << QString();
    QTest::newRow("copy partition") << quint32(AF_CopyPartition) << QStringList{"copyPartitionAction", "toolbarCopy"}
                                    << "Copy Partition";
    QTest::newRow("explore") << quint32(AF_Explore) << QStringList{"exploreAction"} << "Explore";
    QTest::newRow("label") << quint32(AF_SetLabel) << QStringList{"changeLabelAction"} << "Change Label";
    QTest::newRow("drive letter") << quint32(AF_ChangeDriveLetter) << QStringList{"changeDriveLetterAction"}
                                  << "Change Drive Letter";
    QTest::newRow("convert") << quint32(AF_Convert) << QStringList{"convertAction"} << "Convert";
    // A disk-wide bit can also arrive in a partition's mask. It then enables the menu action but
    // shows no panel entry, while the same action on a disk row does show one (see diskRow_data).
    // Likewise AF_CopyDisk leaves the tool bar's Copy off here.
    QTest::newRow("delete all, from the partition mask") << quint32(AF_DeleteAllPartitions)
                                                         << QStringList{"deleteAllAction"} << QString();
    QTest::newRow("copy disk, from the partition mask") << quint32(AF_CopyDisk) << QStringList{"diskCopyAction"}
                                                        << QString();
    QTest::newRow("check") << quint32(AF_Check) << QStringList{"checkAction"} << "Check Partition";
}

void TestMainWindowSelection::partitionMaskBit()
{
    QFETCH(quint32, mask);
    QFETCH(QStringList, enabled);
    QFETCH(QString, entry);

    // Everything on first, so a bit that fails to turn its action off shows too.
    b->engine.actionMask = 0x7FFFF;
    // The first selection is on the other disk, so the second one is a real change of row and the
    // window has to ask the engine again.
    b->select(1, 0);
    b->engine.actionMask = mask;
    b->select(0, 1);

    enabled << "toolbarRecover";
    // The two lists are compared in sorted order. For the resize row the appended name moves to
    // the middle: resizeAction, toolbarRecover, toolbarResize.
    enabled.sort();
    QCOMPARE(b->enabledSelectionActions(), enabled);
    // The tool bar's Copy copies the selected partition, not its disk.
    const CWindowOpener::Request copy = MainWindowBench::opens(b->window, &CMainWindow::slotCloneDiskPart);
    QCOMPARE(copy.windowClass, QString("ClonePartitionDlg"));
    QCOMPARE(copy.disk, 0);
    QCOMPARE(copy.part, 1);
    // The window counts partitions from 0 and the engine from 1, so index 1 is asked for as
    // partition 2. The log also holds the query of the first selection, hence last().
    QCOMPARE(b->calls("QuerySupportActions").last(), QString("QuerySupportActions 0 2"));

    CLeftTreeWidget *tree = CLeftTreeWidget::instance();
    QStringList shown;
    // Entries are hidden, not removed, so the whole group is walked and only the visible texts are
    // collected. A second entry left over from the full mask would make the list too long.
    for (int i = 0; i < tree->operationGroup()->childCount(); ++i) {
        if (!tree->operationGroup()->child(i)->isHidden())
            shown << tree->operationGroup()->child(i)->text(0);
    }
    // An empty entry must become an empty list; QStringList{entry} would hold one empty string and
    // never match.
    QCOMPARE(shown, entry.isEmpty() ? QStringList() : QStringList{entry});
    QCOMPARE(tree->diskIndex(), 0);
    QCOMPARE(tree->partIndex(), 1);
}

void TestMainWindowSelection::hideOrUnhide_data()
{
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hideMode");
    QTest::addColumn<bool>("entryShown");

    QTest::newRow("hide allowed") << quint32(AF_Hide) << "Hide" << true << true << true;
    QTest::newRow("unhide allowed") << quint32(AF_Unhide) << "Unhide" << true << false << true;
    QTest::newRow("both: hide wins") << quint32(AF_Hide | AF_Unhide) << "Hide" << true << true << true;
    // hideMode keeps the value of the selection before, which was an unhide.
    QTest::newRow("neither") << quint32(0) << "Hide" << false << false << false;
}

void TestMainWindowSelection::hideOrUnhide()
{
    QFETCH(quint32, mask);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(bool, hideMode);
    QFETCH(bool, entryShown);

    // The selection before is one that may only be unhidden, which sets the mode to false. In the
    // "neither" row the text goes back to "Hide" while the mode stays false, so text and mode are
    // checked separately.
    b->engine.actionMask = AF_Unhide;
    b->select(1, 0);
    b->engine.actionMask = mask;
    b->select(0, 0);

    QAction *hide = b->action("hideAction");
    QCOMPARE(hide->text(), text);
    QCOMPARE(hide->isEnabled(), enabled);
    QCOMPARE(MainWindowBench::opens(b->window, &CMainWindow::slotSetPartitionHide).flag, hideMode);
    QTreeWidgetItem *entry = CLeftTreeWidget::instance()->entryItem(CLeftTreeWidget::HideEntry);
    QCOMPARE(!entry->isHidden(), entryShown);
    QCOMPARE(entry->text(0), text);
    // The tree's own mode matters only while its entry can be clicked, so the "neither" row makes
    // no demand on it.
    if (entryShown)
        QCOMPARE(CLeftTreeWidget::instance()->isHide(), hideMode);
}

void TestMainWindowSelection::failedQueryLeavesEverythingOff()
{
    // The mask is full although the query fails: an action that came on would show that the window
    // used the mask without looking at the result.
    b->engine.actionMask = 0x7FFFF;
    b->engine.setResult("QuerySupportActions", -3);
    b->select(0, 1);
    QCOMPARE(b->enabledSelectionActions(), QStringList{"toolbarRecover"});
    CLeftTreeWidget *tree = CLeftTreeWidget::instance();
    for (int i = 0; i < tree->operationGroup()->childCount(); ++i)
        QVERIFY2(tree->operationGroup()->child(i)->isHidden(), qPrintable(tree->operationGroup()->child(i)->text(0)));
}

void TestMainWindowSelection::diskRow_data()
{
    QTest::addColumn<quint32>("diskMask");
    QTest::addColumn<QStringList>("enabled");  // besides the tool bar's Recover
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("nothing allowed") << quint32(0) << QStringList() << QStringList();
    QTest::newRow("delete all") << quint32(DAF_DeleteAllPartitions) << QStringList{"deleteAllAction"}
                                << QStringList{"Delete all partitions"};
    // The tool bar's Copy follows the kind of row selected: on a disk row it needs DAF_CopyDisk,
    // on a partition row AF_CopyPartition.
    QTest::newRow("copy disk: menu and tool bar") << quint32(DAF_CopyDisk) << QStringList{"diskCopyAction", "toolbarCopy"}
                                                  << QStringList{"Disk copy"};
    QTest::newRow("recover: action only, no entry") << quint32(DAF_Recover) << QStringList{"recoverAction"}
                                                    << QStringList();
    QTest::newRow("all three") << quint32(7) << QStringList{"deleteAllAction", "diskCopyAction", "recoverAction", "toolbarCopy"}
                               << QStringList{"Delete all partitions", "Disk copy"};
}

void TestMainWindowSelection::diskRow()
{
    QFETCH(quint32, diskMask);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, entries);

    b->engine.diskActionMask = 7;
    // Disk 0 is selected with all three bits set, so an action that disk 1's mask fails to turn
    // off is still on and spoils the comparison.
    b->select(0, -1);
    b->engine.diskActionMask = diskMask;
    b->select(1, -1);

    enabled << "toolbarRecover";
    enabled.sort();
    QCOMPARE(b->enabledSelectionActions(), enabled);
    // The tool bar's Copy copies the selected disk; a partition command gets no record.
    QCOMPARE(MainWindowBench::opens(b->window, &CMainWindow::slotCloneDiskPart).windowClass, QString("CDiskCopy"));
    const CWindowOpener::Request hide = MainWindowBench::opens(b->window, &CMainWindow::slotSetPartitionHide);
    QCOMPARE(hide.disk, 1);
    QCOMPARE(hide.part, -1);
    // Disks are numbered from 0 on both sides, so the index goes to the engine unchanged, unlike a
    // partition's.
    QCOMPARE(b->calls("QueryDiskSupportActions").last(), QString("QueryDiskSupportActions 1"));
    CLeftTreeWidget *tree = CLeftTreeWidget::instance();
    QStringList shown;
    for (int i = 0; i < tree->operationGroup()->childCount(); ++i) {
        if (!tree->operationGroup()->child(i)->isHidden())
            shown << tree->operationGroup()->child(i)->text(0);
    }
    QCOMPARE(shown, entries);
}

void TestMainWindowSelection::diskRowAfterPartitionTurnsPartitionActionsOff()
{
    b->engine.actionMask = 0x7FFFF;
    b->engine.diskActionMask = 0;
    b->select(0, 1);
    // Proves that the partition row did turn actions on; without it the check after the disk row
    // could pass with nothing to turn off.
    QVERIFY(b->action("formatAction")->isEnabled());
    b->select(0, -1);
    // A disk row turns the tool bar's Copy on before asking the disk mask, which turns it off.
    QCOMPARE(b->enabledSelectionActions(), QStringList{"toolbarRecover"});
    CLeftTreeWidget *tree = CLeftTreeWidget::instance();
    for (int i = 0; i < tree->operationGroup()->childCount(); ++i)
        QVERIFY2(tree->operationGroup()->child(i)->isHidden(), qPrintable(tree->operationGroup()->child(i)->text(0)));
}

void TestMainWindowSelection::queueChangeReturnsToNoSelection()
{
    b->engine.actionMask = 0x7FFFF;
    b->engine.diskActionMask = 7;
    b->select(0, 1);
    // A guard that the full masks really enabled a long list, so that the short list after
    // queue(1) is the work of the queue change.
    QVERIFY(b->enabledSelectionActions().size() > 10);
    b->queue(1);
    // Only the tool bar's Recover stays: it is not selection-bound once a partition was chosen.
    QCOMPARE(b->enabledSelectionActions(), QStringList{"toolbarRecover"});
    CLeftTreeWidget *tree = CLeftTreeWidget::instance();
    for (int i = 0; i < tree->operationGroup()->childCount(); ++i)
        QVERIFY2(tree->operationGroup()->child(i)->isHidden(), qPrintable(tree->operationGroup()->child(i)->text(0)));
}

TESSARY_TEST_CLASS(TestMainWindowSelection)
#include "TestMainWindowSelection.moc"
