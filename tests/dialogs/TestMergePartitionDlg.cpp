/*
 * Drives the merge dialog with clicks and key presses and reads back its page stack, labels,
 * buttons and folder tree. One test runs it over a scripted fake engine whose call log must not
 * grow, another over a disk image with a FAT file system whose folders the tree must list. The
 * remaining tests need no disk and set the global G_PVL to null first. Where a fixture is used, it
 * is loaded before the dialog is constructed and declared before it, so it also outlives the
 * dialog.
 */
#include "CheckFixture.h"
#include "ImageFixture.h"
#include "DialogFixtureWidgets.h"
#include "Globals.h"
#include "MergePartitionDlg.h"
#include "MergePartitionPage1.h"
#include "MergePartitionPage2.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"
#include "VolumeTreeModel.h"
#include "WindowChild.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

// The merge dialog: its two pages, stepping between them, and that it leaves the engine alone.
class TestMergePartitionDlg : public QObject
{
    Q_OBJECT
private slots:
    void stepsBetweenItsTwoPages();
    void showsTheSameWhateverIsQueuedAndTouchesNothing();
    void folderTreeListsTheFoldersOfDriveE();
    // Qt Test calls the _data slot first and then runs the slot of the same name once per row.
    void endsByCancelEscapeOrClose_data();
    void endsByCancelEscapeOrClose();
};

namespace {

// Scripts one disk with a single FAT32 record lettered E, and an action mask holding the merge and
// split bits. It has to run before f.load(), which brings the scripted disk in.
void scriptDisk(CheckEngineFixture &f)
{
    f.engine.addDisk(0, 8ull << 30).records = {FakeEngine::record(0, 0, 63, 4096000, PSI_FAT32, 'E')};
    f.engine.actionMask = AF_Merge | AF_Split;
}

} // namespace

void TestMergePartitionDlg::stepsBetweenItsTwoPages()
{
    G_PVL = nullptr;
    MergePartitionDlg dialog;
    dialog.show();
    QStackedWidget *stack = windowChild<QStackedWidget>(&dialog, QStringLiteral("stepStack"));
    QCOMPARE(stack->count(), 2);
    // dynamic_cast gives null for a wrong type, so these two checks fix the order of the pages as
    // well as their classes.
    QVERIFY(dynamic_cast<MergePartitionPage1 *>(stack->widget(0)));
    QVERIFY(dynamic_cast<MergePartitionPage2 *>(stack->widget(1)));
    QPushButton *back = buttonNamed(&dialog, QStringLiteral("上一步"));
    QPushButton *next = buttonNamed(&dialog, QStringLiteral("下一步"));
    QVERIFY(back && next);

    // Each entry is a button and the index expected after pressing it. The repeated presses probe
    // both ends: Back on page 0 stays on 0 and Next on page 1 stays on 1, so the index neither
    // wraps round nor leaves the stack.
    const struct {
        QPushButton *press;
        int page;
    } steps[] = {{back, 0}, {next, 1}, {next, 1}, {back, 0}, {back, 0}};
    QCOMPARE(stack->currentIndex(), 0);
    for (const auto &step : steps) {
        QTest::mouseClick(step.press, Qt::LeftButton);
        QCOMPARE(stack->currentIndex(), step.page);
        // The buttons stand unchanged on every page.
        QCOMPARE(ModalAnswerer::buttonTexts(&dialog),
                 (QStringList{QStringLiteral("帮助"), QStringLiteral("上一步"), QStringLiteral("下一步"), QStringLiteral("取消")}));
        QVERIFY(back->isEnabled() && next->isEnabled());
    }
    QCOMPARE(dialog.windowTitle(), QStringLiteral("合并分区"));
}

void TestMergePartitionDlg::showsTheSameWhateverIsQueuedAndTouchesNothing()
{
    CheckEngineFixture f;
    scriptDisk(f);
    f.pend(3);
    QVERIFY(f.load());
    // Counted after pend() and load(), so that the comparison at the end covers only what the
    // dialog caused, its construction included.
    const size_t callsBefore = f.engine.callLog().size();

    MergePartitionDlg dialog;
    dialog.show();
    const QStringList first = ModalAnswerer::labelTexts(windowChild<QStackedWidget>(&dialog, QStringLiteral("stepStack"))->widget(0));
    // The first page is compared as a whole list, so an added, missing or reordered label fails.
    // The second page below only has to contain the texts named.
    QCOMPARE(first, (QStringList{QStringLiteral("<h3>扩展那个分区</h3>"), QStringLiteral("  你想要把那个分区扩大?"),
                                 QStringLiteral("请选你要扩展的分区"),
                                 QStringLiteral("合并分区可能导致数据丢失!建议你在进行合并操作之前，先备份数据!"),
                                 QStringLiteral("请点击下一步设置原分区文件存放位置")}));
    QTest::mouseClick(buttonNamed(&dialog, QStringLiteral("下一步")), Qt::LeftButton);
    const QStringList second = ModalAnswerer::labelTexts(windowChild<QStackedWidget>(&dialog, QStringLiteral("stepStack"))->widget(1));
    for (const QString &text : {QStringLiteral("<h3>放到哪里</h3>"), QStringLiteral("请选文件夹用来存放合并过来的分区中的文件"),
                                QStringLiteral("Data"), QStringLiteral("File Folder"), QStringLiteral("Free Space: 10G"),
                                QStringLiteral("Total Size: 200G"), QStringLiteral("请点OK提交合并设置")})
        QVERIFY2(second.contains(text), qPrintable(text));
    dialog.close();

    // Nothing reached the engine: no query, no queue change.
    QCOMPARE(f.engine.callLog().size(), callsBefore);
    QCOMPARE(int(f.engine.pendingCount()), 3);
}

void TestMergePartitionDlg::folderTreeListsTheFoldersOfDriveE()
{
    QTemporaryDir source;
    // Saves lies one level down and readme.txt is a file, so neither may appear among the two rows
    // expected at the root.
    QVERIFY(QDir().mkpath(source.filePath(QStringLiteral("Games/Saves"))));
    QVERIFY(QDir().mkpath(source.filePath(QStringLiteral("Music"))));
    {
        // The inner scope closes the file, which flushes its text to disk before makeFileSystem()
        // is given the folder.
        QFile file(source.filePath(QStringLiteral("readme.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a folder");
    }
    ImageFixture image;
    QVERIFY(image.make("start=2048, size=40960, type=6\n", 64ll << 20));
    // Start and size repeat the partition line above, and the sidecar names the same start 2048,
    // so the three must change together.
    QVERIFY(image.makeFileSystem(2048, 40960, QStringLiteral("mkfs.fat"), source.path()));
    QVERIFY(image.writeSidecar({QStringLiteral("letter 2048 E")}));
    QVERIFY(image.load());

    MergePartitionDlg dialog;
    dialog.show();
    QTreeView *tree = windowChild<QStackedWidget>(&dialog, QStringLiteral("stepStack"))->widget(1)->findChild<QTreeView *>();
    QVERIFY(tree);
    auto *model = qobject_cast<VolumeTreeModel *>(tree->model());
    QVERIFY(model);
    QVERIFY(tree->isHeaderHidden());
    QVERIFY(!tree->header()->isSectionHidden(0));
    QVERIFY(!tree->header()->isSectionHidden(1));
    // Only name and size may show. The count includes hidden sections, and the loop passes without
    // a check if the model has just two columns.
    for (int section = 2; section < tree->header()->count(); ++section)
        QVERIFY(tree->header()->isSectionHidden(section));
    // Retries while events are processed, until the count is 2 or the timeout ends, so the rows
    // may arrive after the dialog is shown.
    QTRY_COMPARE(model->rowCount(tree->rootIndex()), 2);
    QStringList names;
    for (int row = 0; row < 2; ++row)
        names << model->index(row, 0, tree->rootIndex()).data().toString();
    // Sorted because the order of the rows is not what is tested here.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Games"), QStringLiteral("Music")}));
}

void TestMergePartitionDlg::endsByCancelEscapeOrClose_data()
{
    QTest::addColumn<int>("how");  // 0 Cancel, 1 Escape, 2 window close
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("window close") << 2;
}

void TestMergePartitionDlg::endsByCancelEscapeOrClose()
{
    QFETCH(int, how);
    G_PVL = nullptr;
    MergePartitionDlg dialog;
    int result = -1;
    // exec() blocks in its own event loop, so the action that ends the dialog is queued beforehand
    // and fires once that loop runs.
    QTimer::singleShot(0, &dialog, [&] {
        if (how == 0)
            QTest::mouseClick(buttonNamed(&dialog, QStringLiteral("取消")), Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
    });
    result = dialog.exec();
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

// The .moc include is needed because the Q_OBJECT class is declared in a .cpp file.
TESSARY_TEST_CLASS(TestMergePartitionDlg)
#include "TestMergePartitionDlg.moc"
