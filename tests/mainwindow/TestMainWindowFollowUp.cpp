#include "BoxAnswerer.h"
#include "CCustomSplashScreen.h"
#include "CDiskBar.h"
#include "CDiskLayoutMain.h"
#include "CDiskWidget.h"
#include "CMainWindow.h"
#include "CWindowOpener.h"
#include "Globals.h"
#include "ImageFixture.h"
#include "MainWindowBench.h"
#include "TestRegistry.h"
#include "../dialogs/WindowChild.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QtTest>

namespace {

CDiskWidget *blockAt(CMainWindow *window, quint64 start)
{
    CDiskBar *bar = windowChild<CDiskLayoutMain>(window)->getDiskBarList().value(0);
    if (!bar)
        return nullptr;
    for (CDiskWidget *w : bar->m_widgets) {
        if (!w->isFreeSpace() && quint64(w->getStart()) == start)
            return w;
    }
    return nullptr;
}

void sendMouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Drags the right edge of the partition's block to the right by a few pixels, which queues
// a resize in the engine.
bool growByDrag(CMainWindow *window, quint64 start)
{
    CDiskWidget *block = blockAt(window, start);
    if (!block || !block->m_resizable)
        return false;
    const QPoint press(block->width() - 3, 20);
    sendMouse(block, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    sendMouse(block, QEvent::MouseMove, press, Qt::NoButton, Qt::LeftButton);
    sendMouse(block, QEvent::MouseMove, press + QPoint(12, 0), Qt::NoButton, Qt::LeftButton);
    sendMouse(block, QEvent::MouseButtonRelease, press + QPoint(12, 0), Qt::LeftButton, Qt::NoButton);
    return true;
}

// Opens a menu of the menu bar and chooses one of its entries, each with a click.
bool chooseFromMenu(CMainWindow *window, const QString &title, const QString &entry)
{
    QMenuBar *bar = window->menuBar();
    QAction *menuAction = nullptr;
    for (QAction *a : bar->actions())
        menuAction = a->text() == title ? a : menuAction;
    if (!menuAction || !menuAction->menu())
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menuAction).center());
    QMenu *menu = menuAction->menu();
    if (!QTest::qWaitForWindowExposed(menu))
        return false;
    for (QAction *item : menu->actions()) {
        if (item->text() == entry) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
            return true;
        }
    }
    return false;
}

void clickToolBar(CMainWindow *window, const char *actionName)
{
    auto *toolBar = window->findChild<QToolBar *>();
    QWidget *button = toolBar->widgetForAction(window->findChild<QAction *>(QLatin1String(actionName)));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

} // namespace

// What the window does after a commit that a question started belongs to that question: on
// the engine library with a real image, a wizard question whose commit ended in the refused
// restart must not leave its wizard for the exit question's commit, which ends the program.
class TestMainWindowFollowUp : public QObject
{
    Q_OBJECT
private slots:
    void exitAfterARefusedRestartLeaves();
};

void TestMainWindowFollowUp::exitAfterARefusedRestartLeaves()
{
    if (!QFile::exists(qEnvironmentVariable("TESSARY_BIN_DIR") + QStringLiteral("/libVelnarLib.so")))
        QSKIP("the engine library is not built");
    if (!MainWindowBench::claimWindow())
        QSKIP("this process already made its main window");

    // Two FAT16 partitions, the first in use (its changes wait for the boot-time mode), each
    // followed by free space; their tables reach 1092 sectors (a few pixels) past their end, so
    // a drag can grow them. The window holds the engine to the end of the process.
    static ImageFixture *disk = new ImageFixture;
    QVERIFY(disk->make("start=2048, size=19456, type=6\nstart=43008, size=19456, type=6\n", 64ll << 20));
    QVERIFY(disk->makeFat16(2048, 19456, QStringLiteral("INUSE")));
    QVERIFY(disk->makeFat16(43008, 19456, QStringLiteral("FREE")));
    QVERIFY(disk->writeSidecar({QStringLiteral("inuse 2048")}));
    QVERIFY(disk->load());

    QStringList opened;
    CWindowOpener::setHandler([&opened](const CWindowOpener::Request &r, const CWindowOpener::Window &) {
        opened << r.windowClass;
        return 0;
    });
    QFile::remove(MainWindowBench::iniPath());
    CMainWindow *window = CMainWindow::instance();
    window->resize(1100, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(blockAt(window, 2048) && blockAt(window, 43008));

    // A resize of the partition in use, then the Create Partition Wizard: its question's Apply
    // commits, the engine asks for the boot-time mode and the user cancels the restart.
    QVERIFY(growByDrag(window, 2048));
    QCOMPARE(disk->binding.OpGetPendingCount(), 1);
    {
        BoxAnswerer answerer(true);
        answerer.answer("Apply");
        answerer.answer("Cancel");
        QVERIFY(chooseFromMenu(window, "Wizard", "Create Partition Wizard"));
        QTRY_COMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.seen().at(1).title, QString("Apply Operations"));
        QVERIFY2(answerer.seen().at(1).texts.contains("Restart your computer now?"), qPrintable(answerer.titles()));
    }
    QCOMPARE(disk->binding.OpGetPendingCount(), 1);
    QVERIFY(window->isVisible());

    // Discard, queue a change of the other partition, and leave with General > Exit > Apply.
    clickToolBar(window, "toolbarDiscard");
    QCOMPARE(disk->binding.OpGetPendingCount(), 0);
    QTRY_VERIFY(blockAt(window, 43008));
    QVERIFY(growByDrag(window, 43008));
    QCOMPARE(disk->binding.OpGetPendingCount(), 1);
    const quint32 grown = quint32(disk->binding.getDiskPartList().value(0).value(disk->position(43008)).PartitionLength);
    QVERIFY(grown > 19456);

    BoxAnswerer answerer(true);
    answerer.answer("Apply");
    answerer.answer("Close");
    QVERIFY(chooseFromMenu(window, "General", "Exit"));
    QTRY_VERIFY_WITH_TIMEOUT(answerer.seen().size() == 2 && !window->findChild<CCustomSplashScreen *>(), 60000);
    QVERIFY2(answerer.seen().at(1).texts.contains("1 operation has been executed successfully!"),
             qPrintable(answerer.titles()));
    // The program ends: the window closes and no wizard opens.
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(opened, QStringList());
    QCOMPARE(disk->binding.OpGetPendingCount(), 0);

    disk->unload();
    QCOMPARE(disk->sfdiskPartitions(),
             (QStringList{"start=2048 size=19456 type=6", QStringLiteral("start=43008 size=%1 type=6").arg(grown)}));
    QVERIFY(disk->fatIsClean(2048, 19456));
    QVERIFY(disk->fatIsClean(43008, grown));
}

TESSARY_TEST_CLASS(TestMainWindowFollowUp)
#include "TestMainWindowFollowUp.moc"
