/*
 * Exercises the split dialog in two settings. Over a fake engine with a loaded disk and one queued
 * operation, clicks must leave the page, the call log and the queue as they were. With G_PVL null,
 * the layout of the page and its empty folder tree are examined instead.
 */
#include "CheckFixture.h"
#include "DialogFixtureWidgets.h"
#include "Globals.h"
#include "ModalAnswerer.h"
#include "SplitPartitionDlg.h"
#include "TestRegistry.h"
#include "VolumeTreeModel.h"
#include "WindowChild.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QtTest>

// The split dialog: one page that Next and Back keep, and nothing asked of the engine.
class TestSplitPartitionDlg : public QObject
{
    Q_OBJECT
private slots:
    void keepsItsOnePage();
    void instructionStandsAboveTheTree();
};

void TestSplitPartitionDlg::keepsItsOnePage()
{
    CheckEngineFixture f;
    f.engine.addDisk(0, 8ull << 30).records = {FakeEngine::record(0, 0, 63, 4096000, PSI_FAT32, 'E')};
    f.pend(1);
    QVERIFY(f.load());
    const size_t callsBefore = f.engine.callLog().size();

    SplitPartitionDlg dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("分割分区"));
    QCOMPARE(windowChild<QStackedWidget>(&dialog, QStringLiteral("stepStack"))->count(), 1);
    // With a single page, index 0 is both first and last, so every press here meets an end of the
    // stack.
    for (const QString &press : {QStringLiteral("下一步"), QStringLiteral("上一步"), QStringLiteral("下一步")}) {
        QTest::mouseClick(buttonNamed(&dialog, press), Qt::LeftButton);
        QCOMPARE(windowChild<QStackedWidget>(&dialog, QStringLiteral("stepStack"))->currentIndex(), 0);
    }
    QCOMPARE(ModalAnswerer::buttonTexts(&dialog),
             (QStringList{QStringLiteral("帮助"), QStringLiteral("上一步"), QStringLiteral("下一步"), QStringLiteral("取消")}));
    // Cancel comes last because it hides the dialog; the engine checks after it then cover closing
    // as well.
    QTest::mouseClick(buttonNamed(&dialog, QStringLiteral("取消")), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(f.engine.callLog().size(), callsBefore);
    QCOMPARE(int(f.engine.pendingCount()), 1);
}

void TestSplitPartitionDlg::instructionStandsAboveTheTree()
{
    // The empty tree checked at the end depends on this: a value left by an earlier test could
    // make drive E: known.
    G_PVL = nullptr;
    SplitPartitionDlg dialog;
    dialog.show();
    QWidget *page = windowChild<QStackedWidget>(&dialog, QStringLiteral("stepStack"))->widget(0);
    QTreeView *tree = page->findChild<QTreeView *>();
    QVERIFY(tree);
    QLabel *instruction = nullptr;
    QLabel *warning = nullptr;
    // Both labels are found by their text and stay null if it differs, so they are checked before
    // their geometry is read.
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("请选择需要转移的文件夹或文件"))
            instruction = label;
        if (label->text() == QStringLiteral("分割分区可能导致数据丢失，建议你在进行分割操作之前，先备份数据!"))
            warning = label;
    }
    QVERIFY(instruction && warning);
    // y grows downwards. geometry() is relative to the parent widget, so these comparisons need
    // the labels and the tree to share one parent.
    QVERIFY(instruction->geometry().bottom() <= tree->geometry().top());
    QVERIFY(warning->geometry().top() >= tree->geometry().bottom());
    // Folders only, in the name and size columns, no header; drive E: is unknown here, so the
    // tree stays empty rather than showing this computer's folders.
    auto *model = qobject_cast<VolumeTreeModel *>(tree->model());
    QVERIFY(model);
    QVERIFY(tree->isHeaderHidden());
    // The count includes hidden sections, so the tree has exactly two columns.
    QCOMPARE(tree->header()->count(), 2);
    QVERIFY(!tree->header()->isSectionHidden(1));
    // An empty root could also mean rows not fetched yet; with nothing more to fetch, the row
    // count of 0 is final.
    QVERIFY(!model->canFetchMore(tree->rootIndex()));
    QCOMPARE(model->rowCount(tree->rootIndex()), 0);
    QVERIFY(!tree->toolTip().isEmpty());
}

TESSARY_TEST_CLASS(TestSplitPartitionDlg)
#include "TestSplitPartitionDlg.moc"
