/*
 * Drives the partition bar with hand-made mouse events and direct slot calls, then checks its
 * blocks, signals, pixels and the operations that reach the engine double. BarFixture loads the
 * double's records and lays them out on a bar whose width makes sectors and pixels easy to
 * convert. A drag ends in one of two ways: with apply-to-engine on, the release queues an
 * operation; with it off, the bar only rearranges its own blocks and fills gaps with free ones.
 * Tests reach into the bar's block list and caption directly, so those members are part of what
 * they depend on.
 */
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskWidget.h"
#include "EngineFixture.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"

#include <QDesktopWidget>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// For a move, button is NoButton and buttons holds what is still pressed; for a release it is the
// other way round. The global position is worked out from where the widget is at that moment, so
// each event must be built after the previous one has been handled. sendEvent returns only when
// the widget has dealt with the event.
void sendMouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Presses at pressX in the block, moves to barX in the bar and releases there, as a user's
// drag arrives: the first move lands where the button went down.
void dragBlock(CDiskWidget *b, int pressX, int barX)
{
    // Mouse positions are relative to the block, and the block moves or changes its left edge
    // during the drag, so b->x() is read again for each event. Dragging the left edge from 301 to
    // 201 sends -100 in the move, but 0 in the release, because the block then starts at 201. The
    // release may make the bar rebuild its blocks, so b must not be used after it.
    const QPoint press(pressX, 20);
    sendMouse(b, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    sendMouse(b, QEvent::MouseMove, press, Qt::NoButton, Qt::LeftButton);
    sendMouse(b, QEvent::MouseMove, QPoint(barX - b->x(), 20), Qt::NoButton, Qt::LeftButton);
    sendMouse(b, QEvent::MouseButtonRelease, QPoint(barX - b->x(), 20), Qt::LeftButton, Qt::NoButton);
}

// Disk 0 (engine number 0), 8,000,000 sectors after sector 63, on a bar 801 pixels wide:
// 10,000 sectors per pixel, so each block's pixels are easy to name.
//   part_num 1  NTFS   63        .. 2,000,063   x   1 .. 200
//   part_num 2  free   2,000,063 .. 3,000,063   x 201 .. 300
//   part_num 3  NTFS   3,000,063 .. 5,000,063   x 301 .. 500   (1,000,000 used)
//   part_num 4  free   5,000,063 .. 8,000,063   x 501 .. 800
struct BarFixture {
    // Members are destroyed in reverse order, so the bar goes first, while the engine fixture it
    // was built over still exists.
    EngineFixture f;
    std::unique_ptr<CDiskBar> bar;

    // The disk has 63 sectors before the first record and 8,000,000 after it. The limits are in
    // sectors: at 10,000 per pixel they stand for 100 and 700 pixels. Tests that need another mask
    // or limit set it between this constructor and build().
    explicit BarFixture(std::vector<PartitionInfo> records = defaultRecords())
    {
        f.engine.addDisk(0, 8000063ull * 512).records = std::move(records);
        f.engine.actionMask = AF_Resize | AF_Move;
        f.engine.limitMinimum = 1000000;
        f.engine.limitMaximum = 7000000;
    }

    static std::vector<PartitionInfo> defaultRecords()
    {
        return {FakeEngine::record(0, 1, 63, 2000000, PSI_NTFS, 'C', u"System"),
                FakeEngine::record(0, 2, 2000063, 1000000, PSI_Unallocated),
                FakeEngine::record(0, 3, 3000063, 2000000, PSI_NTFS, 'D', u"Data", 1000000),
                FakeEngine::record(0, 4, 5000063, 3000000, PSI_Unallocated)};
    }

    // The order matters: the partition list exists only after load(), and setDisk() works out the
    // scale from the width the bar has at that moment. One pixel of the width is not used for
    // blocks, so 801 leaves 800 pixels for 8,000,000 sectors. When loading fails there is no bar
    // at all, so callers must check the result before touching it.
    bool build(int width = 801)
    {
        if (!f.load())
            return false;
        bar.reset(new CDiskBar);
        bar->resize(width, 80);
        bar->show();
        bar->setDisk(0, f.binding->getDiskPartList().at(0));
        return true;
    }

    // i counts blocks, not records; the two differ as soon as a small free region has been left
    // without a block.
    CDiskWidget *block(int i) const { return bar->m_widgets.at(i); }
};

} // namespace

class TestDiskBar : public QObject
{
    Q_OBJECT
private slots:
    void construction();
    void scaleCountsOutNarrowBlocks();
    void freeRegionOfOneCylinderHasNoBlock_data();
    void freeRegionOfOneCylinderHasNoBlock();
    void degenerateBarsLayOutNothing();
    void logicalEdges_data();
    void logicalEdges();
    void focusGivesTheFreeNeighboursAsLimits();
    void focusOnNonEditableBarOnlyReports();
    void captionSelectsTheDisk();
    void captionIsLegibleOnADisabledBar_data();
    void captionIsLegibleOnADisabledBar();
    void rightClickReportsTheCursor();
    void engineModeQueuesTheDrag_data();
    void engineModeQueuesTheDrag();
    void engineModeIgnoresAClick();
    void engineModeRebuildsAfterAMoveBackToStart();
    void engineModeRefusesAtTwentyPending_data();
    void engineModeRefusesAtTwentyPending();
    void stagingModeFillsTheGaps_data();
    void stagingModeFillsTheGaps();
    void stagingModeEndsTheLastGapWhereTheRecordsEnd_data();
    void stagingModeEndsTheLastGapWhereTheRecordsEnd();
    void stagingModeFollowsAFreeNeighbour();
    void stagingModeFollowsABlockPlacedByHand_data();
    void stagingModeFollowsABlockPlacedByHand();
    void screenshotShowsThePictures();
    void everyTypeIsDrawnWithItsTexture();
};

void TestDiskBar::construction()
{
    CDiskBar bar;
    QCOMPARE(bar.size(), QSize(1000, 80));
    QCOMPARE(bar.disk(), -1);
    QCOMPARE(bar.firstSector(), qint64(63));
    QCOMPARE(bar.cylinder(), qint64(16065));
    QVERIFY(bar.isEditable());
    QVERIFY(!bar.applyToEngine());
    // The caption is as wide as the desktop and not as wide as the bar, which is why later tests
    // grab only a part of it.
    QCOMPARE(bar.m_label->geometry(), QRect(0, 0, QApplication::desktop()->width(), 19));
    QCOMPARE(bar.palette().color(bar.backgroundRole()), QColor(175, 188, 196));
    QCOMPARE(bar.m_label->palette().color(QPalette::Window), QColor(178, 185, 220));
    // The setter returns the mode that was in force before the call: false on a fresh bar, then
    // true.
    QVERIFY(!bar.setApplyToEngine(true));
    QVERIFY(bar.setApplyToEngine(false));

    bar.setLabelText("Disk 0");
    QCOMPARE(bar.m_label->text(), QString("Disk 0"));
    QCOMPARE(bar.m_label->font().weight(), 75);
}

void TestDiskBar::scaleCountsOutNarrowBlocks()
{
    // 100,000 sectors on 1001 pixels start from 100 sectors per pixel. The 500-sector block
    // is counted out (W 990, T 99,500); at that scale the 1000-sector one is under 10 pixels
    // and is drawn 10 wide with its own scale.
    BarFixture b({FakeEngine::record(0, 1, 63, 1000, PSI_NTFS), FakeEngine::record(0, 2, 1063, 500, PSI_NTFS),
                  FakeEngine::record(0, 3, 1563, 98500, PSI_NTFS)});
    b.f.engine.actionMask = 0;
    QVERIFY(b.build(1001));
    QCOMPARE(b.bar->totalSectors(), qint64(100000));
    QCOMPARE(b.bar->scale(), 99500.0 / 990.0);
    QCOMPARE(b.bar->m_widgets.size(), 3);
    // In the first pass 1000 sectors at 100 per pixel make exactly 10 pixels, so this block is not
    // counted out. At the final scale of about 100.5 it comes to 9.95 and is widened to 10, which
    // gives it 1000 / 10 = 100. The 500-sector block gets 500 / 10 = 50.
    QCOMPARE(b.block(0)->scale(), 100.0);
    QCOMPARE(b.block(1)->scale(), 50.0);
    QCOMPARE(b.block(2)->scale(), 99500.0 / 990.0);
    // The 55-pixel blocks are centred in what the 19-pixel caption leaves of the 80: (80 - 19 -
    // 55) / 2 + 19 = 22.
    const int y = int((80 - 19 - 55) * 0.5 + 19);
    QCOMPARE(b.block(0)->geometry(), QRect(1, y, 10, 55));
    QCOMPARE(b.block(1)->geometry(), QRect(11, y, 10, 55));
    // 98,500 / 100.505 is 980.05, cut to 980 pixels, so the three blocks take 10 + 10 + 980 and
    // end at pixel 1000, the last one of the bar.
    QCOMPARE(b.block(2)->geometry(), QRect(21, y, int(98500 / (99500.0 / 990.0)), 55));
}

void TestDiskBar::freeRegionOfOneCylinderHasNoBlock_data()
{
    QTest::addColumn<quint64>("freeLength");
    QTest::addColumn<int>("blocks");
    // The free region needs more than one cylinder, 16,065 sectors, to get a block; a region of
    // exactly that size does not.
    QTest::newRow("exactly one cylinder") << quint64(16065) << 2;
    QTest::newRow("one sector more") << quint64(16066) << 3;
}

void TestDiskBar::freeRegionOfOneCylinderHasNoBlock()
{
    QFETCH(quint64, freeLength);
    QFETCH(int, blocks);
    BarFixture b({FakeEngine::record(0, 1, 63, 2000000, PSI_NTFS), FakeEngine::record(0, 2, 2000063, freeLength, PSI_Unallocated),
                  FakeEngine::record(0, 3, 2000063 + freeLength, 2000000, PSI_FAT32)});
    QVERIFY(b.build());
    QCOMPARE(b.bar->m_widgets.size(), blocks);
    // The free region's sectors still count in the total the scale comes from.
    QCOMPARE(b.bar->totalSectors(), qint64(4000000 + freeLength));

    // Selections travel as record positions, so the table's row and the block agree
    // whether or not the small region has a block.
    QSignalSpy focus(b.bar.get(), &CDiskBar::FocusWidget);
    // This is the third record in both rows, but block 1 or block 2 depending on whether the free
    // region has a block. The signal has to say 2 either way.
    CDiskWidget *last = b.bar->m_widgets.last();
    last->selectWidget();
    QCOMPARE(focus.size(), 1);
    QCOMPARE(focus.at(0).at(0).toInt(), 0);
    QCOMPARE(focus.at(0).at(1).toInt(), 2);
    b.bar->WidgetFocusedIndex(0, 0);
    QCOMPARE(b.bar->focusedWidget(), b.block(0));
    b.bar->WidgetFocusedIndex(0, 2);
    QCOMPARE(b.bar->focusedWidget(), last);
    focus.clear();
    b.bar->WidgetFocusedIndex(0, 1);
    // Asking for the free record while it has no block leaves the focused block as it was, though
    // its selection mark goes. In that row block(1) is the same widget as last, hence the expected
    // false for both.
    QCOMPARE(b.bar->focusedWidget(), blocks == 3 ? b.block(1) : last);
    // Without a block the record is still reported, and no block looks selected.
    QCOMPARE(focus.size(), 1);
    QCOMPARE(focus.at(0).at(1).toInt(), 1);
    QCOMPARE(last->m_selected, false);
    QCOMPARE(b.block(1)->m_selected, blocks == 3);
    focus.clear();
    // There are three records, so position 3 is past the end and must be ignored without a signal.
    b.bar->WidgetFocusedIndex(0, 3);
    QVERIFY(focus.isEmpty());
}

void TestDiskBar::degenerateBarsLayOutNothing()
{
    // A width of 1 leaves no pixel for blocks. The blocks are still created, but the scale stays 0
    // and they are not shown.
    BarFixture b;
    QVERIFY(b.build(1));
    QCOMPARE(b.bar->m_widgets.size(), 4);
    QCOMPARE(b.bar->scale(), 0.0);
    QVERIFY(!b.block(0)->isVisible());

    // A disk whose records hold no sectors.
    b.bar->resize(801, 80);
    // With a total of zero sectors there is nothing to divide by the width, so the scale is 0
    // again.
    QVector<PartitionInfo> empty(1, FakeEngine::record(0, 1, 63, 0, PSI_Unallocated));
    b.bar->setDisk(0, empty);
    QCOMPARE(b.bar->totalSectors(), qint64(0));
    QCOMPARE(b.bar->scale(), 0.0);
    QVERIFY(!b.block(0)->isVisible());

    // No records: no blocks, and a focus request reports position 0.
    b.bar->resize(801, 80);
    b.bar->setDisk(0, {});
    QVERIFY(b.bar->m_widgets.isEmpty());
    QSignalSpy focus(b.bar.get(), &CDiskBar::FocusWidget);
    // An unknown id is reported as the number of blocks, which is 0 here.
    b.bar->WidgetFocused(12345);
    QCOMPARE(focus.size(), 1);
    QCOMPARE(focus.at(0).at(1).toInt(), 0);
}

void TestDiskBar::logicalEdges_data()
{
    // Classes of the records in order, and the (first, last) marks each block gets.
    QTest::addColumn<QList<int>>("classes");
    QTest::addColumn<QStringList>("marks");
    // A logical block gets the first mark when the record before it is not logical, and the last
    // mark when a record follows it that is not logical. For 1, 4, 4, 1 the two in the middle
    // therefore share the marks, while a lone 4 between two 1s carries both.
    QTest::newRow("logicals between primaries") << QList<int>{1, 4, 4, 1} << QStringList{"--", "F-", "-L", "--"};
    QTest::newRow("a single logical before a primary") << QList<int>{1, 4, 1} << QStringList{"--", "FL", "--"};
    QTest::newRow("the final record never gets the last mark") << QList<int>{1, 4, 4} << QStringList{"--", "F-", "--"};
}

void TestDiskBar::logicalEdges()
{
    QFETCH(QList<int>, classes);
    QFETCH(QStringList, marks);
    std::vector<PartitionInfo> records;
    // Each record starts where the previous one ends: 63, 2,000,063, 4,000,063 and so on.
    for (int i = 0; i < classes.size(); ++i)
        records.push_back(FakeEngine::record(0, uint32_t(i + 1), 63 + quint64(i) * 2000000, 2000000, PSI_NTFS, 0,
                                             std::u16string(), 0, uint32_t(classes.at(i))));
    BarFixture b(records);
    QVERIFY(b.build());
    QStringList actual;
    for (CDiskWidget *w : qAsConst(b.bar->m_widgets))
        actual << QString(w->isFirstLogical() ? "F" : "-") + (w->isLastLogical() ? "L" : "-");
    QCOMPARE(actual, marks);
}

void TestDiskBar::focusGivesTheFreeNeighboursAsLimits()
{
    BarFixture b;
    QVERIFY(b.build());
    CDiskWidget *data = b.block(2);
    QCOMPARE(data->geometry().left(), 301);
    QCOMPARE(data->width(), 200);
    QSignalSpy focus(b.bar.get(), &CDiskBar::FocusWidget);
    data->selectWidget();
    QCOMPARE(focus.at(0).at(1).toInt(), 2);
    QCOMPARE(b.bar->focusedWidget(), data);
    QCOMPARE(b.bar->prevBlock(), b.block(1));
    QCOMPARE(b.bar->nextBlock(), b.block(3));
    // The limits are the outer ends of the two free neighbours: the start of the one before,
    // 2,000,063, and the end of the one after, 8,000,063. In pixels that is from the left edge of
    // block 1, 201, to the right edge of block 3, 501 + 300 - 1 = 800.
    QCOMPARE(data->boundaryMin(), qint64(2000063));
    QCOMPARE(data->boundaryMax(), qint64(8000063));
    QCOMPARE(data->pixelLeft(), 201);
    QCOMPARE(data->pixelRight(), 800);

    // Next to a partition the limit is the block's own extent.
    CDiskWidget *system = b.block(0);
    system->selectWidget();
    QVERIFY(!data->m_selected);
    QVERIFY(system->m_selected);
    // Nothing lies before this block, so its lower limit is its own start. The upper one is the
    // end of the free region after it.
    QCOMPARE(system->boundaryMin(), qint64(63));
    QCOMPARE(system->boundaryMax(), qint64(2000063 + 1000000));

    // An id the bar does not hold reports the number of blocks.
    b.bar->WidgetFocused(-7);
    QCOMPARE(focus.last().at(1).toInt(), 4);
}

void TestDiskBar::focusOnNonEditableBarOnlyReports()
{
    BarFixture b;
    QVERIFY(b.build());
    b.bar->setEditable(false);
    QSignalSpy focus(b.bar.get(), &CDiskBar::FocusWidget);
    CDiskWidget *data = b.block(2);
    // A real press is sent instead of calling selectWidget(), so the whole way from mouse to
    // signal is covered. The bar reports the position but marks nothing and remembers no focused
    // block.
    sendMouse(data, QEvent::MouseButtonPress, QPoint(100, 20), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(focus.size(), 1);
    QCOMPARE(focus.at(0).at(1).toInt(), 2);
    QVERIFY(!data->m_selected);
    QCOMPARE(b.bar->focusedWidget(), nullptr);
}

void TestDiskBar::captionSelectsTheDisk()
{
    BarFixture b;
    QVERIFY(b.build());
    QSignalSpy captionFocus(b.bar->m_label, &CDiskBarLabel::FocusMe);
    QSignalSpy rightClick(b.bar.get(), &CDiskBar::RClickedBarLabel);
    // A block is selected first so that the caption has a selection to take away.
    b.block(2)->selectWidget();

    sendMouse(b.bar->m_label, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(captionFocus.size(), 1);
    QCOMPARE(captionFocus.at(0).at(0).toInt(), 0);
    // -1 in the place of a record position means the disk itself.
    QCOMPARE(captionFocus.at(0).at(1).toInt(), -1);
    QCOMPARE(b.bar->m_label->palette().color(QPalette::Window), QColor(48, 140, 226));
    QCOMPARE(b.bar->m_label->palette().color(QPalette::WindowText), QColor(Qt::white));
    // The block loses its frame but stays the bar's focused block.
    QVERIFY(!b.block(2)->m_selected);
    QCOMPARE(b.bar->focusedWidget(), b.block(2));
    QVERIFY(rightClick.isEmpty());

    // A right press selects the disk just as a left one does, and additionally asks for the menu.
    sendMouse(b.bar->m_label, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
    QCOMPARE(captionFocus.size(), 2);
    QCOMPARE(rightClick.size(), 1);
    QCOMPARE(rightClick.at(0).at(0).toInt(), 0);

    // Another disk's selection greys this caption.
    b.bar->WidgetFocusedIndex(1, 0);
    QCOMPARE(b.bar->m_label->palette().color(QPalette::Window), QColor(178, 185, 220));
    QCOMPARE(b.bar->m_label->palette().color(QPalette::WindowText), QColor(Qt::black));
    b.bar->WidgetFocusedIndex(0, 3);
    QCOMPARE(b.bar->focusedWidget(), b.block(3));
}

void TestDiskBar::captionIsLegibleOnADisabledBar_data()
{
    // Dialogs show a disabled bar, some without ever styling its caption.
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::newRow("as built, enabled") << "" << true << QColor(178, 185, 220) << QColor(Qt::black);
    QTest::newRow("as built, disabled") << "" << false << QColor(178, 185, 220) << QColor(Qt::black);
    QTest::newRow("normal, disabled") << "normal" << false << QColor(178, 185, 220) << QColor(Qt::black);
    QTest::newRow("selected, disabled") << "selected" << false << QColor(48, 140, 226) << QColor(Qt::white);
}

void TestDiskBar::captionIsLegibleOnADisabledBar()
{
    QFETCH(QString, style);
    QFETCH(bool, enabled);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    BarFixture b;
    QVERIFY(b.build());
    b.bar->setLabelText(" Disk 0");
    b.bar->setEnabled(enabled);
    if (style == "normal")
        b.bar->m_label->setNormalStyle();
    else if (style == "selected")
        b.bar->m_label->setSelectedStyle();

    // Only the first 200 pixels are grabbed. The short text ends well before x 190, so that pixel
    // shows the plain background.
    const QImage shot = b.bar->m_label->grab(QRect(0, 0, 200, 19)).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(QColor(shot.pixel(190, 2)), background);
    // The letters' strokes carry the text colour itself, not a shade near the background.
    int strokes = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c(shot.pixel(x, y));
            // The sum of the three channel differences must stay under 60. The backgrounds are far
            // beyond that, 583 from black on the normal caption and 351 from white on the selected
            // one, so only pixels of the letters are counted.
            strokes += qAbs(c.red() - text.red()) + qAbs(c.green() - text.green()) + qAbs(c.blue() - text.blue()) < 60;
        }
    }
    QVERIFY2(strokes >= 50, qPrintable(QString("%1 pixels of the text colour").arg(strokes)));
}

void TestDiskBar::rightClickReportsTheCursor()
{
    BarFixture b;
    QVERIFY(b.build());
    QSignalSpy menu(b.bar.get(), &CDiskBar::RClickedWidget);
    QSignalSpy focus(b.bar.get(), &CDiskBar::FocusWidget);
    // A sent event does not move the real pointer, so the pointer is placed separately. Where the
    // platform refuses to do so, the position expected below could never come back, and the test
    // is skipped.
    QCursor::setPos(QPoint(123, 45));
    if (QCursor::pos() != QPoint(123, 45))
        QSKIP("this platform does not place the cursor");
    // The menu opens where the pointer is, not where the block is.
    sendMouse(b.block(2), QEvent::MouseButtonPress, QPoint(100, 20), Qt::RightButton, Qt::RightButton);
    QCOMPARE(focus.size(), 1);
    QCOMPARE(focus.at(0).at(1).toInt(), 2);
    QCOMPARE(menu.size(), 1);
    QCOMPARE(menu.at(0).at(0).toInt(), 0);
    QCOMPARE(menu.at(0).at(1).toPoint(), QPoint(123, 45));
    QVERIFY(b.block(2)->m_selected);
}

void TestDiskBar::engineModeQueuesTheDrag_data()
{
    QTest::addColumn<int>("pressX");
    QTest::addColumn<int>("barX");
    QTest::addColumn<QString>("call");
    // The expected call lists disk, part_num, start and end. Reaching the last pixel of the free
    // region gives its exact end sector, 8,000,063, and not a value rounded to whole pixels.
    QTest::newRow("right edge to the end of the free region")
        << 197 << 800 << "OpAddResize 0 3 3000063 8000063";
    QTest::newRow("left edge to the start of the free region")
        << 2 << 201 << "OpAddResize 0 3 2000063 5000063";
    // The target lies far outside the bar; the block stops at its upper limit and keeps its
    // length, so it starts at 8,000,063 - 2,000,000 = 6,000,063.
    QTest::newRow("whole block to the end") << 100 << 2000 << "OpAddMove 0 3 6000063 8000063";
    // The press is at bar position 301 + 100 = 401, so a move to 451 is 50 pixels, or 500,000
    // sectors, added to both ends.
    QTest::newRow("whole block by 50 pixels") << 100 << 451 << "OpAddMove 0 3 3500063 5500063";
}

void TestDiskBar::engineModeQueuesTheDrag()
{
    QFETCH(int, pressX);
    QFETCH(int, barX);
    QFETCH(QString, call);
    BarFixture b;
    QVERIFY(b.build());
    b.bar->setApplyToEngine(true);
    dragBlock(b.block(2), pressX, barX);
    // Joining both lists before comparing proves that there was one call in total, and that a
    // resize was not queued as a move or the reverse.
    QCOMPARE(b.f.calls("OpAddResize") + b.f.calls("OpAddMove"), QStringList{call});
    QCOMPARE(int(b.f.engine.pendingCount()), 1);
}

void TestDiskBar::engineModeIgnoresAClick()
{
    BarFixture b;
    QVERIFY(b.build());
    b.bar->setApplyToEngine(true);
    // The pointer turns null if the block is deleted, so the comparison at the end fails if the
    // click made the bar rebuild itself.
    QPointer<CDiskWidget> data = b.block(2);
    sendMouse(data, QEvent::MouseButtonPress, QPoint(100, 20), Qt::LeftButton, Qt::LeftButton);
    sendMouse(data, QEvent::MouseButtonRelease, QPoint(100, 20), Qt::LeftButton, Qt::NoButton);
    QVERIFY(b.f.calls("OpAddMove").isEmpty());
    QVERIFY(b.f.calls("OpAddResize").isEmpty());
    QCOMPARE(b.block(2), data.data());
}

void TestDiskBar::engineModeRebuildsAfterAMoveBackToStart()
{
    BarFixture b;
    QVERIFY(b.build());
    b.bar->setApplyToEngine(true);
    CDiskWidget *data = b.block(2);
    sendMouse(data, QEvent::MouseButtonPress, QPoint(100, 20), Qt::LeftButton, Qt::LeftButton);
    sendMouse(data, QEvent::MouseMove, QPoint(150, 20), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(data->x(), 351);
    // The block now starts at 351, so 50 inside it is bar position 401, exactly where the button
    // went down. The total shift is zero and nothing is queued, but since the block did move in
    // between, the bar still has to rebuild.
    sendMouse(data, QEvent::MouseMove, QPoint(50, 20), Qt::NoButton, Qt::LeftButton);
    sendMouse(data, QEvent::MouseButtonRelease, QPoint(50, 20), Qt::LeftButton, Qt::NoButton);
    QVERIFY(b.f.calls("OpAddMove").isEmpty());
    // The block snaps back: the bar is built again from the cache.
    QCOMPARE(b.bar->m_widgets.size(), 4);
    // The pointer is only compared here; after the release the old block must not be read any
    // more.
    QVERIFY(b.block(2) != data);
    QCOMPARE(b.block(2)->x(), 301);
    QCOMPARE(b.block(2)->getStart(), qint64(3000063));
}

void TestDiskBar::engineModeRefusesAtTwentyPending_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<bool>("refused");
    QTest::newRow("19 pending: queued") << 19 << false;
    QTest::newRow("20 pending: refused") << 20 << true;
}

void TestDiskBar::engineModeRefusesAtTwentyPending()
{
    QFETCH(int, pending);
    QFETCH(bool, refused);
    BarFixture b;
    QVERIFY(b.build());
    b.bar->setApplyToEngine(true);
    b.f.pend(pending);
    // The answer has to be in place before the drag: the message box opens while the release is
    // being handled, and sendEvent does not return until the box is closed.
    ModalAnswerer answerer;
    bool iconShown = false;
    if (refused) {
        answerer.answer("Close", [&iconShown](QWidget *box) {
            for (QLabel *label : box->findChildren<QLabel *>())
                iconShown = iconShown || !label->pixmap(Qt::ReturnByValue).isNull();
        });
    }
    CDiskWidget *data = b.block(2);
    dragBlock(data, 197, 800);

    if (!refused) {
        QCOMPARE(b.f.calls("OpAddResize"), QStringList{"OpAddResize 0 3 3000063 8000063"});
        QVERIFY(answerer.seen().isEmpty());
        return;
    }
    QVERIFY(b.f.calls("OpAddResize").isEmpty());
    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Box &box = answerer.seen().at(0);
    QCOMPARE(box.title, QString("Apply Operations"));
    QVERIFY(box.texts.contains("Apply failed"));
    QVERIFY(box.texts.contains("You have pending 20 actions, can't pending actions again, Press Close to exit."));
    QCOMPARE(box.buttons, QStringList{"Close"});
    QVERIFY(iconShown);
    // The dragged block is back in its cached place.
    QVERIFY(b.block(2) != data);
    QCOMPARE(b.block(2)->getLength(), qint64(2000000));
    QCOMPARE(b.block(2)->width(), 200);
}

void TestDiskBar::stagingModeFillsTheGaps_data()
{
    // Three partitions side by side, 2,000,000 sectors each, 200 pixels each on a bar 601
    // pixels wide; the middle one or the last one is shrunk by its edges.
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("pressX");
    QTest::addColumn<int>("barX");
    QTest::addColumn<qint64>("trim");  // sectors taken off the end after the drag, as a dialog may
    QTest::addColumn<int>("freePos");
    QTest::addColumn<qint64>("freeStart");
    QTest::addColumn<qint64>("freeEnd");
    // The middle block covers pixels 201 to 400. With its left edge at 301 it loses 100 pixels, so
    // it starts at 3,000,063 and the new free block takes its old place in the list.
    QTest::newRow("left edge of the middle one: gap before it") << 1 << 2 << 301 << qint64(0) << 1 << qint64(2000063) << qint64(3000063);
    QTest::newRow("right edge of the middle one: gap after it") << 1 << 197 << 301 << qint64(0) << 2 << qint64(3000063) << qint64(4000063);
    // The free block that would result is a single sector long, and a gap that small is left
    // without one.
    QTest::newRow("one-sector gap gets no block") << 1 << 197 << 400 << qint64(1) << -1 << qint64(0) << qint64(0);
    QTest::newRow("last one: free up to the end of the disk") << 2 << 197 << 501 << qint64(0) << 3 << qint64(5000063) << qint64(6000063);
}

void TestDiskBar::stagingModeFillsTheGaps()
{
    QFETCH(int, block);
    QFETCH(int, pressX);
    QFETCH(int, barX);
    QFETCH(qint64, trim);
    QFETCH(int, freePos);
    QFETCH(qint64, freeStart);
    QFETCH(qint64, freeEnd);
    const std::u16string none;
    BarFixture b({FakeEngine::record(0, 1, 63, 2000000, PSI_NTFS, 0, none, 1900000),
                  FakeEngine::record(0, 2, 2000063, 2000000, PSI_NTFS, 0, none, 1900000),
                  FakeEngine::record(0, 3, 4000063, 2000000, PSI_NTFS, 0, none, 1900000)});
    // The fixture's minimum of 1,000,000 sectors is the very length that three of these drags end
    // at, so it is lowered to keep the limit out of the result.
    b.f.engine.limitMinimum = 16065;
    QVERIFY(b.build(601));
    CDiskWidget *w = b.block(block);
    const QPoint press(pressX, 20);
    // The drag is written out here because the length has to be changed between the last move and
    // the release, which is when the gaps are filled.
    sendMouse(w, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w, QEvent::MouseMove, press, Qt::NoButton, Qt::LeftButton);
    sendMouse(w, QEvent::MouseMove, QPoint(barX - w->x(), 20), Qt::NoButton, Qt::LeftButton);
    // trim only switches this step on. The new length ends the block one sector before the start
    // of the next one: 4,000,063 - 1 - 2,000,063 = 1,999,999 sectors.
    if (trim)
        w->setLength(b.bar->m_widgets.at(block + 1)->getStart() - 1 - w->getStart());
    sendMouse(w, QEvent::MouseButtonRelease, QPoint(barX - w->x(), 20), Qt::LeftButton, Qt::NoButton);

    QVERIFY(b.f.calls("OpAddResize").isEmpty());
    if (freePos < 0) {
        QCOMPARE(b.bar->m_widgets.size(), 3);
        return;
    }
    QCOMPARE(b.bar->m_widgets.size(), 4);
    CDiskWidget *free = b.bar->m_widgets.at(freePos);
    QVERIFY(free->isFreeSpace());
    QCOMPARE(free->getStart(), freeStart);
    QCOMPARE(free->getStart() + free->getLength(), freeEnd);
    QCOMPARE(free->getUsedSize(), qint64(0));
    QCOMPARE(free->getPartitionInfo()->PartitionType, quint32(PSI_Unallocated));
    // A free block inserted before the dragged one pushes it one place up; one inserted after it
    // leaves its place alone. The block itself stays the same widget, unlike in engine mode.
    QCOMPARE(b.bar->m_widgets.indexOf(w), freePos < block + 1 ? block + 1 : block);
    QVERIFY(free->isVisible());
}

void TestDiskBar::stagingModeEndsTheLastGapWhereTheRecordsEnd_data()
{
    QTest::addColumn<qint64>("firstStart");
    QTest::newRow("first partition at sector 63") << qint64(63);
    QTest::newRow("first partition at sector 2048") << qint64(2048);
    QTest::newRow("records of a region inside the disk") << qint64(2000063);
}

void TestDiskBar::stagingModeEndsTheLastGapWhereTheRecordsEnd()
{
    // Two partitions of 2,000,000 sectors from firstStart, 200 pixels each on a bar 401
    // pixels wide; the last one loses 1,000,000 sectors by its right edge.
    QFETCH(qint64, firstStart);
    const std::u16string none;
    BarFixture b({FakeEngine::record(0, 1, quint64(firstStart), 2000000, PSI_NTFS, 0, none, 1900000),
                  FakeEngine::record(0, 2, quint64(firstStart) + 2000000, 2000000, PSI_NTFS, 0, none, 1900000)});
    b.f.engine.limitMinimum = 16065;
    QVERIFY(b.build(401));
    // The last block starts at pixel 201, so a right edge at 301 leaves it 100 pixels, or
    // 1,000,000 sectors.
    dragBlock(b.block(1), 197, 301);

    QCOMPARE(b.bar->m_widgets.size(), 3);
    CDiskWidget *free = b.block(2);
    QVERIFY(free->isFreeSpace());
    QCOMPARE(free->getStart(), firstStart + 3000000);
    // The free block ends where the last record ended, not at the end of the disk or at a place
    // counted from sector 63. For 2048 it runs from 3,002,048 to 4,002,048, though the disk itself
    // has 8,000,063 sectors.
    QCOMPARE(free->getStart() + free->getLength(), firstStart + 4000000);
}

void TestDiskBar::stagingModeFollowsAFreeNeighbour()
{
    BarFixture b;
    QVERIFY(b.build());
    CDiskWidget *data = b.block(2);
    CDiskWidget *after = b.block(3);
    QSignalSpy changed(data, &CDiskWidget::Changed);
    // Right edge 100 pixels further: 1,000,000 sectors more, taken from the free region after.
    dragBlock(data, 197, 600);
    QVERIFY(!changed.isEmpty());
    // The edge lands at pixel 600, which is 299 pixels from the block's left edge at 301, so the
    // length is 299 * 10,000 = 2,990,000. Away from a limit the pixel count decides.
    QCOMPARE(data->getLength(), qint64(3000000) - 10000);
    // The existing free block is shortened from its front instead of being replaced: its end stays
    // fixed, and the number of blocks does not change.
    QCOMPARE(after->getStart(), data->getStart() + data->getLength());
    QCOMPARE(after->getStart() + after->getLength(), qint64(8000063));
    QCOMPARE(after->geometry().left(), data->geometry().right() + 1);
    QCOMPARE(b.bar->m_widgets.size(), 4);
    QVERIFY(b.f.calls("OpAddResize").isEmpty());
}

void TestDiskBar::stagingModeFollowsABlockPlacedByHand_data()
{
    // A dialog sets the middle partition (2,000,063 .. 4,000,063) from its size entries, says
    // what kind of change it was, and hands it to the bar as a drag would.
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QStringList>("blocks");  // "start-end" of each block, "*" for free ones
    // The middle partition shrinks to 1,000,000 sectors and starts 500,000 later, which leaves
    // 500,000 free on each side.
    QTest::newRow("moved whole: a gap on both sides")
        << "whole" << QStringList({"63-2000063", "*2000063-2500063", "2500063-3500063", "*3500063-4000063", "4000063-6000063"});
    QTest::newRow("left edge: both gaps are filled, whichever edge moved")
        << "left" << QStringList({"63-2000063", "*2000063-2500063", "2500063-3500063", "*3500063-4000063", "4000063-6000063"});
    // Without a mark the gaps remain in the sector numbers, but no free block stands for them.
    QTest::newRow("no change mark: laid out, nothing filled")
        << "none" << QStringList({"63-2000063", "2500063-3500063", "4000063-6000063"});
}

void TestDiskBar::stagingModeFollowsABlockPlacedByHand()
{
    QFETCH(QString, marks);
    QFETCH(QStringList, blocks);
    const std::u16string none;
    BarFixture b({FakeEngine::record(0, 1, 63, 2000000, PSI_NTFS, 0, none, 1900000),
                  FakeEngine::record(0, 2, 2000063, 2000000, PSI_NTFS, 0, none, 1900000),
                  FakeEngine::record(0, 3, 4000063, 2000000, PSI_NTFS, 0, none, 1900000)});
    QVERIFY(b.build(601));
    CDiskWidget *w = b.block(1);
    const int id = w->getIndex();
    // The calls follow the order of a drag: focusing finds the neighbours and limits, the change
    // adjusts the free neighbours, and applying fills the gaps and lays the bar out. w is used
    // again in the second call, which works because this mode keeps the block alive. Any kind
    // other than the three names sets no mark.
    auto place = [&](qint64 start, qint64 length, const QString &kind) {
        w->setStart(start);
        w->setLength(length);
        w->setChangeMarks(kind == "left", kind == "right", kind == "whole");
        b.bar->WidgetFocused(id);
        b.bar->WidgetChanged(id, start, length, w->getUsedSize());
        b.bar->WidgetApply(id, start, length, w->getUsedSize());
    };
    auto layout = [&b] {
        QStringList texts;
        for (CDiskWidget *block : qAsConst(b.bar->m_widgets))
            texts << QString("%1%2-%3").arg(block->isFreeSpace() ? "*" : "").arg(block->getStart()).arg(block->getStart() + block->getLength());
        return texts;
    };

    place(2500063, 1000000, marks);
    QCOMPARE(layout(), blocks);
    QVERIFY(b.f.calls("OpAddResize").isEmpty() && b.f.calls("OpAddMove").isEmpty());
    // Laid out again from the lengths: 10,000 sectors per pixel, side by side from x 1.
    int x = 1;
    // The widths come to 200, 50, 100, 50 and 200 pixels in the first two rows. In the row without
    // marks the three blocks still touch each other, although their sectors do not.
    for (CDiskWidget *block : qAsConst(b.bar->m_widgets)) {
        QCOMPARE(block->x(), x);
        QCOMPARE(block->width(), int(block->getLength() / 10000));
        x += block->width();
    }

    // Back to where it was: the free neighbours shrink to nothing and are dropped.
    place(2000063, 2000000, "whole");
    QCOMPARE(layout(), QStringList({"63-2000063", "2000063-4000063", "4000063-6000063"}));
}

void TestDiskBar::screenshotShowsThePictures()
{
    BarFixture b;
    QVERIFY(b.build());
    b.bar->setLabelText("Disk0  3.81 GB");
    // Selecting before the grab brings out the frame and the handles, and also turns the caption
    // to its selected colour, which is checked below.
    b.block(2)->selectWidget();
    const QImage shot = b.bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString file = QDir::current().filePath("partition-bar.png");
    QVERIFY(shot.save(file));
    QVERIFY(QFileInfo(file).size() > 0);

    const int y = b.block(0)->y();
    // Textures repeat, so the position is wrapped at the picture's size. It counts from the
    // block's own corner, not from the bar's. Both images are converted to the same format so that
    // their pixels can be compared exactly.
    auto picture = [](const char *path, int x, int py) {
        const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
        return QColor(image.pixel(x % image.width(), py % image.height()));
    };
    // Bar background under the blocks, caption across the top.
    QCOMPARE(QColor(shot.pixel(400, 79)), QColor(175, 188, 196));
    QCOMPARE(QColor(shot.pixel(790, 2)), QColor(48, 140, 226));
    // A partition block: its texture, its grey outline, the used part of its usage bar.
    QCOMPARE(QColor(shot.pixel(1 + 3, y + 3)), picture(":/images/NTFS.png", 3, 3));
    QCOMPARE(QColor(shot.pixel(1 + 1, y + 5)), QColor(119, 119, 119));
    QCOMPARE(QColor(shot.pixel(1 + 9, y + 55 - 10)), picture(":/images/partionUsed.png", 9, 45));
    // A free block: texture only, no outline.
    QCOMPARE(QColor(shot.pixel(201 + 1, y + 5)), picture(":/images/UnAllocate.png", 1, 5));
    // The selected block: yellow frame and its edge handles.
    QCOMPARE(QColor(shot.pixel(401, y)), QColor(255, 254, 75));
    // The handle picture is stretched to the block's height, so row 5 of 55 shows row 5 * 24 / 55
    // = 2 of the picture, in whole numbers.
    QCOMPARE(QColor(shot.pixel(301 + 3, y + 5)), picture(":/images/handle_L.png", 3, 5 * 24 / 55));
}

void TestDiskBar::everyTypeIsDrawnWithItsTexture()
{
    // The seven lengths add up to 8,000,000 sectors, so on 1000 pixels each one stands for 8000.
    // The narrowest block, with 600,000 sectors, is 75 pixels wide and leaves room for both sample
    // points.
    BarFixture b({FakeEngine::record(0, 1, 63, 1200000, PSI_FAT16, 'C', u"Boot", 300000),
                  FakeEngine::record(0, 2, 1200063, 1200000, PSI_FAT32, 'D', u"Photos", 900000),
                  FakeEngine::record(0, 3, 2400063, 600000, PSI_Unallocated),
                  FakeEngine::record(0, 4, 3000063, 1500000, PSI_Linux, 0, u"Linux", 500000, PC_Logical),
                  FakeEngine::record(0, 5, 4500063, 1000000, PSI_Unformatted, 0, u"", 1000000, PC_Logical),
                  FakeEngine::record(0, 6, 5500063, 1500000, PSI_HiddenNTFS, 'E', u"Hidden", 200000),
                  FakeEngine::record(0, 7, 7000063, 1000000, PSI_Unallocated)});
    QVERIFY(b.build(1001));
    b.bar->setLabelText("Disk1  3.81 GB");
    b.block(1)->selectWidget();
    const QImage shot = b.bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(shot.save(QDir::current().filePath("partition-bar-types.png")));

    // The pictures stand in the order of the records above and must be changed together with them.
    // The hidden NTFS partition shares the picture of the plain one.
    const char *const pictures[] = {":/images/FAT16.png", ":/images/FAT32.png", ":/images/UnAllocate.png",
                                    ":/images/LinuxExt2.png", ":/images/Unformatted.png", ":/images/NTFS.png",
                                    ":/images/UnAllocate.png"};
    QCOMPARE(b.bar->m_widgets.size(), 7);
    for (int i = 0; i < 7; ++i) {
        const CDiskWidget *w = b.block(i);
        const QImage texture = QImage(pictures[i]).convertToFormat(QImage::Format_RGB32);
        // The texture is laid from each block's own corner; the selected block's handle
        // covers its first six columns.
        QCOMPARE(QColor(shot.pixel(w->x() + 8, w->y() + 3)), QColor(texture.pixel(8, 3)));
        // A second point makes it unlikely that a wrong texture passes by sharing one colour.
        // These positions are not wrapped, so each picture has to be at least 15 pixels wide and 7
        // high.
        QCOMPARE(QColor(shot.pixel(w->x() + 14, w->y() + 6)), QColor(texture.pixel(14, 6)));
    }
}

TESSARY_TEST_CLASS(TestDiskBar)
#include "TestDiskBar.moc"
