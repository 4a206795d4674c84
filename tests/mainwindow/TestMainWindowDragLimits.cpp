#include "CDiskBar.h"
#include "CDiskLayoutMain.h"
#include "CDiskWidget.h"
#include "CGetDiskInfo.h"
#include "CLeftTreeWidget.h"
#include "CMainWindow.h"
#include "Globals.h"
#include "ImageFixture.h"
#include "MainWindowBench.h"
#include "TestRegistry.h"
#include "../dialogs/WindowChild.h"

#include <QAction>
#include <QFile>
#include <QtTest>

namespace {

// Disk 0, 64 MiB, two FAT12 volumes made by mkfs.fat, each followed by free space:
// - at 2048, 32730 sectors: its tables are full (4084 clusters of 8 sectors), so the engine
//   lets it move but neither grow nor shrink;
// - at 69632, 24660 sectors: its tables reach 27342 sectors, so it may grow by 2682 sectors
//   (about 20 pixels of the bar) and no more.
const quint64 kFullStart = 2048;
const qint64 kFullLength = 32730;
const quint64 kRoomStart = 69632;
const qint64 kRoomLength = 24660;
const qint64 kRoomReach = 27342;

CDiskWidget *blockAt(CDiskBar *bar, quint64 start)
{
    for (CDiskWidget *w : bar->m_widgets) {
        if (!w->isFreeSpace() && quint64(w->getStart()) == start)
            return w;
    }
    return nullptr;
}

CDiskWidget *partitionBlock(CDiskBar *bar)
{
    for (CDiskWidget *w : bar->m_widgets) {
        if (!w->isFreeSpace())
            return w;
    }
    return nullptr;
}

QStringList operationList()
{
    QStringList texts;
    QTreeWidgetItem *group = CLeftTreeWidget::instance()->pendActionGroup();
    for (int i = 0; i < group->childCount(); ++i)
        texts << group->child(i)->text(0);
    return texts;
}

// Left button down at from (in w), a move there and on by dx in two steps, then up: through
// the window, so each event reaches the widget under the pointer or the one holding the mouse.
// What the bar showed just before the button went up; the block may be gone after it.
struct DragSeen {
    QRect atRelease;
    qint64 start;
    qint64 length;
    double growScale;  // sectors per pixel of the free space the right edge grew into
};
DragSeen drag(CDiskWidget *w, QPoint from, int dx)
{
    QWidget *top = w->window();
    QWindow *window = top->windowHandle();
    const QPoint start = w->mapTo(top, from);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(window, start);
    QTest::mouseMove(window, start + QPoint(dx / 2, 0));
    QTest::mouseMove(window, start + QPoint(dx, 0));
    DragSeen seen{w->geometry(), w->getStart(), w->getLength(), w->rightScale()};
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, start + QPoint(dx, 0));
    return seen;
}

} // namespace

// Drags on the main window's bar over the engine library the program ships: a drag queues only
// what the engine allows on the block and what the bar showed when the button went up.
class TestMainWindowDragLimits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void moveOnlyBlockMoves_data();
    void moveOnlyBlockMoves();
    void edgeStopsWhereTheTablesEnd();

private:
    ImageFixture m_image;
    CMainWindow *m_window = nullptr;
    CDiskBar *m_bar = nullptr;
};

void TestMainWindowDragLimits::initTestCase()
{
    if (!MainWindowBench::claimWindow())
        QSKIP("this process already made its main window");
    QVERIFY2(m_image.make("start=2048, size=32730, type=1\nstart=69632, size=24660, type=1\n", 64ll << 20),
             "sfdisk is part of the build's packages");
    const QString fat = QStringLiteral("mkfs.fat -a -F 12 -s 8 -R 2 -r 512 --offset %1 '%2' %3");
    QVERIFY(!ImageFixture::shell(fat.arg(kFullStart).arg(m_image.path()).arg(kFullLength / 2)).isNull());
    QVERIFY(!ImageFixture::shell(fat.arg(kRoomStart).arg(m_image.path()).arg(kRoomLength / 2)).isNull());
    QVERIFY(m_image.load());
    QFile::remove(MainWindowBench::iniPath());

    m_window = CMainWindow::instance();
    m_window->resize(1100, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_bar = windowChild<CDiskLayoutMain>(m_window)->getDiskBarList().value(0);
    QVERIFY(m_bar);
}

void TestMainWindowDragLimits::init()
{
    if (!m_window)
        QSKIP("no window");
    m_image.binding.OpDiscardAll();
    QTRY_VERIFY(operationList().isEmpty());
    QTRY_VERIFY(blockAt(m_bar, kFullStart) && blockAt(m_bar, kRoomStart));
}

void TestMainWindowDragLimits::moveOnlyBlockMoves_data()
{
    QTest::addColumn<QString>("grab");
    QTest::newRow("middle") << "middle";
    QTest::newRow("right edge") << "right edge";
    QTest::newRow("left edge") << "left edge";
}

// The tables are full: the block has no handles, and wherever it is grabbed it moves as a whole.
void TestMainWindowDragLimits::moveOnlyBlockMoves()
{
    QFETCH(QString, grab);
    CDiskWidget *block = blockAt(m_bar, kFullStart);
    QVERIFY2(block->canMove() && !block->canResize(), "the engine should allow only a move of the full FAT");
    const QRect before = block->geometry();
    const QPoint at = grab == "middle" ? block->rect().center()
                      : grab == "right edge" ? QPoint(block->width() - 3, 20) : QPoint(2, 20);

    // Far enough that the free space left before it is wider than a cylinder and keeps a block.
    const DragSeen seen = drag(block, at, 150);
    QCOMPARE(seen.atRelease.width(), before.width());
    QCOMPARE(seen.atRelease.left(), before.left() + 150);
    QCOMPARE(seen.length, kFullLength);

    QTRY_COMPARE(operationList().size(), 1);
    QVERIFY2(operationList().at(0).startsWith("Move"), qPrintable(operationList().at(0)));
    // The refreshed bar shows the queued place, in sectors: the start the block had when the
    // button went up. (Its pixels may differ: the free space the block left before it is now
    // wide enough for a block of its own.)
    QTRY_VERIFY(blockAt(m_bar, quint64(seen.start)));
    QCOMPARE(blockAt(m_bar, quint64(seen.start))->getLength(), kFullLength);
}

// The tables reach 20 pixels further: the edge dragged 100 pixels stops there, and the resize
// queued is the one the bar showed.
void TestMainWindowDragLimits::edgeStopsWhereTheTablesEnd()
{
    CDiskWidget *block = blockAt(m_bar, kRoomStart);
    QVERIFY2(block->canMove() && block->canResize(), "the engine should allow a grow of the FAT with room");
    QCOMPARE(block->getMaxLength(), kRoomReach);
    const QRect before = block->geometry();

    const DragSeen seen = drag(block, QPoint(block->width() - 3, 20), 100);
    const int reachPixels = int(double(kRoomReach - kRoomLength) / seen.growScale);
    QVERIFY(reachPixels > 5 && reachPixels < 90);
    QCOMPARE(seen.atRelease.left(), before.left());
    QCOMPARE(seen.atRelease.right(), before.right() + reachPixels);

    QTRY_COMPARE(operationList().size(), 1);
    QVERIFY2(operationList().at(0).startsWith("Resize"), qPrintable(operationList().at(0)));
    QTRY_VERIFY(blockAt(m_bar, kRoomStart) && blockAt(m_bar, kRoomStart)->getLength() == kRoomReach);
    const QRect after = blockAt(m_bar, kRoomStart)->geometry();
    QVERIFY2(qAbs(after.right() - seen.atRelease.right()) <= 1,
             qPrintable(QString("right %1, seen %2").arg(after.right()).arg(seen.atRelease.right())));
}

TESSARY_TEST_CLASS(TestMainWindowDragLimits)
#include "TestMainWindowDragLimits.moc"
