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

// Disk 1, 64 MiB, two more FAT12 volumes, each followed by free space:
// - at 2048, 8226 sectors (4.02 MB, under a cylinder of 16065): its tables are full, so it
//   may move but keeps its length;
// - at 32768, 16354 sectors: its tables reach 40 sectors further, less than a pixel of the
//   bar but 0.02 MB in its size text.
const qint64 kDiskSectors = 131072;
const quint64 kShortStart = 2048;
const qint64 kShortLength = 8226;
const quint64 kNearStart = 32768;
const qint64 kNearLength = 16354;
const qint64 kNearReach = 16394;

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

// Waits for the drag's one listed operation and for the refreshed bar to show the block at
// start with length. Empty when both came and the operation is of that kind; else what came.
QString queuedAndShown(CDiskBar *bar, const QString &kind, quint64 start, qint64 length)
{
    const auto shown = [&] { return blockAt(bar, start) && blockAt(bar, start)->getLength() == length; };
    if (!QTest::qWaitFor([&] { return operationList().size() == 1 && shown(); }))
        return QStringLiteral("operations [%1], a block of %2 sectors at %3: %4")
            .arg(operationList().join(QLatin1Char('|')))
            .arg(length)
            .arg(start)
            .arg(shown() ? "yes" : "no");
    return operationList().at(0).startsWith(kind) ? QString() : operationList().at(0);
}

// Left button down at from (in w), a move there and on by dx in two steps, then up: through
// the window, so each event reaches the widget under the pointer or the one holding the mouse.
// What the bar showed just before the button went up; the block may be gone after it.
struct DragSeen {
    QRect atRelease;
    qint64 start;
    qint64 length;
    double growScale;  // sectors per pixel of the free space the right edge grew into
    QString sizeText;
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
    DragSeen seen{w->geometry(), w->getStart(), w->getLength(), w->rightScale(), w->sizeText()};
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
    void shortMoveOnlyBlockShowsItsOwnLength();
    void edgeStopsLessThanAPixelFurther();

private:
    ImageFixture m_image;
    CMainWindow *m_window = nullptr;
    CDiskBar *m_bar = nullptr;
    CDiskBar *m_bar1 = nullptr;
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
    QVERIFY(m_image.make("start=2048, size=8226, type=1\nstart=32768, size=16354, type=1\n", kDiskSectors * 512, 1));
    const QString fat1 = QStringLiteral("mkfs.fat -a -F 12 -s %1 -R 2 -r 512 --offset %2 '%3' %4");
    QVERIFY(!ImageFixture::shell(fat1.arg(2).arg(kShortStart).arg(m_image.path(1)).arg(kShortLength / 2)).isNull());
    QVERIFY(!ImageFixture::shell(fat1.arg(4).arg(kNearStart).arg(m_image.path(1)).arg(kNearLength / 2)).isNull());
    QVERIFY(m_image.load());
    QFile::remove(MainWindowBench::iniPath());

    m_window = CMainWindow::instance();
    m_window->resize(1100, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_bar = windowChild<CDiskLayoutMain>(m_window)->getDiskBarList().value(0);
    m_bar1 = windowChild<CDiskLayoutMain>(m_window)->getDiskBarList().value(1);
    QVERIFY(m_bar && m_bar1);
}

void TestMainWindowDragLimits::init()
{
    if (!m_window)
        QSKIP("no window");
    m_image.binding.OpDiscardAll();
    QTRY_VERIFY(operationList().isEmpty());
    QTRY_VERIFY(blockAt(m_bar, kFullStart) && blockAt(m_bar, kRoomStart));
    QTRY_VERIFY(blockAt(m_bar1, kShortStart) && blockAt(m_bar1, kNearStart));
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

    // The refreshed bar shows the queued place, in sectors: the start the block had when the
    // button went up. (Its pixels may differ: the free space the block left before it is now
    // wide enough for a block of its own.)
    const QString wrong = queuedAndShown(m_bar, "Move", quint64(seen.start), kFullLength);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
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

    const QString wrong = queuedAndShown(m_bar, "Resize", kRoomStart, kRoomReach);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    const QRect after = blockAt(m_bar, kRoomStart)->geometry();
    QVERIFY2(qAbs(after.right() - seen.atRelease.right()) <= 1,
             qPrintable(QString("right %1, seen %2").arg(after.right()).arg(seen.atRelease.right())));
}

// A block the engine lets only move is drawn, labelled and queued at its own length, even
// under a cylinder; the bar's blocks add up to no more than the disk.
void TestMainWindowDragLimits::shortMoveOnlyBlockShowsItsOwnLength()
{
    CDiskWidget *block = blockAt(m_bar1, kShortStart);
    QVERIFY2(block->canMove() && !block->canResize(), "the engine should allow only a move of the full FAT");
    QVERIFY(kShortLength < block->getCylinder());
    QCOMPARE(block->getLength(), kShortLength);
    QVERIFY2(block->sizeText().startsWith(QStringLiteral("4.02 M")), qPrintable(block->sizeText()));
    QCOMPARE(block->width(), int(double(kShortLength) / m_bar1->scale()));

    // Each block stands for its record's sectors; only a free gap under a cylinder, which has
    // no block, is missing from the sum.
    const QVector<PartitionInfo> records = m_image.binding.getDiskPartList().value(1);
    qint64 drawn = 0;
    int right = 0;
    for (CDiskWidget *w : m_bar1->m_widgets) {
        QCOMPARE(quint64(w->getLength()), records.value(w->recordIndex()).PartitionLength);
        drawn += w->getLength();
        right = qMax(right, w->geometry().right());
    }
    QVERIFY2(drawn <= kDiskSectors && drawn > kDiskSectors - block->getCylinder(), qPrintable(QString::number(drawn)));
    QVERIFY(right < m_bar1->width());

    // Moved, the queued move keeps that length.
    const DragSeen seen = drag(block, block->rect().center(), 100);
    QCOMPARE(seen.length, kShortLength);
    const QString wrong = queuedAndShown(m_bar1, "Move", quint64(seen.start), kShortLength);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// The tables reach less than a pixel further: the edge dragged 100 pixels stays where it was
// on screen, but the size text shows the longer length; that length is what is queued.
void TestMainWindowDragLimits::edgeStopsLessThanAPixelFurther()
{
    CDiskWidget *block = blockAt(m_bar1, kNearStart);
    QVERIFY2(block->canResize(), "the engine should allow a grow of the FAT with room");
    QCOMPARE(block->getMaxLength(), kNearReach);
    const QRect before = block->geometry();
    const QString shownBefore = block->sizeText();

    const DragSeen seen = drag(block, QPoint(block->width() - 3, 20), 100);
    QVERIFY2(kNearReach - kNearLength < seen.growScale, "the reach should be under a pixel");
    QCOMPARE(seen.atRelease, before);
    QCOMPARE(seen.length, kNearReach);
    QVERIFY2(seen.sizeText != shownBefore, qPrintable(seen.sizeText));

    const QString wrong = queuedAndShown(m_bar1, "Resize", kNearStart, kNearReach);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(blockAt(m_bar1, kNearStart)->sizeText(), seen.sizeText);
}

TESSARY_TEST_CLASS(TestMainWindowDragLimits)
#include "TestMainWindowDragLimits.moc"
