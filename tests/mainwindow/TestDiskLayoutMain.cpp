/*
 * Tests the main window's disk layout against real widgets and a fake engine. Each test builds a
 * LayoutFixture of its own: disks are added, build() loads them and makes the view, and
 * resizeWindow() gives the bars their blocks. The tests then call the view's slots and compare
 * sizes, visibility, positions and pixels. The tree, table and information bar are singletons
 * shared by successive views, as is CCommFunction, which carries the window size, so each test
 * sets the sizes it depends on.
 */
#include "CBottomInfoBar.h"
#include "CCommFunction.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskInfoTableView.h"
#include "CDiskLayoutMain.h"
#include "CDiskWidget.h"
#include "CLeftTreeWidget.h"
#include "CModelSaveData.h"
#include "TestRegistry.h"
#include "../dialogs/WindowChild.h"
#include "../widgets/EngineFixture.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace {

// n disks of the given sizes, each an NTFS volume followed by a free region.
struct LayoutFixture {
    EngineFixture f;
    // Declared after the engine fixture, so it is destroyed first, while the engine its bars use
    // still exists.
    std::unique_ptr<CDiskLayoutMain> layout;

    // For 8 GiB there are 16777216 sectors: the volume takes 8388608 from sector 63, and the free
    // region starts at 8388671 with 8388545, ending exactly at the disk's end. Letters run from C,
    // so twelve disks reach N. An empty list gives an engine without disks.
    explicit LayoutFixture(const QVector<quint64> &sizes)
    {
        for (int i = 0; i < sizes.size(); ++i) {
            const uint64_t sectors = sizes[i] / 512;
            f.engine.addDisk(uint32_t(i), sizes[i]).records = {
                FakeEngine::record(uint32_t(i), 1, 63, sectors / 2, PSI_NTFS, char('C' + i)),
                FakeEngine::record(uint32_t(i), 2, 63 + sectors / 2, sectors / 2 - 63, PSI_Unallocated)};
        }
    }

    // The view makes its bars from the loaded disks when it is constructed, so the load has to
    // succeed first. On false, layout stays null and the test must stop.
    bool build()
    {
        if (!f.load())
            return false;
        layout.reset(new CDiskLayoutMain);
        return true;
    }

    // What the main window does at every resize.
    void resizeWindow(int width, int height)
    {
        // The stored width never drops below 800. A 700 px window keeps an 800 px layout and gets
        // a horizontal scroll bar instead. Both sizes are stored before the two slots below, which
        // work from them.
        CCommFunction::instance()->setLayoutWidth(qMax(width, 800));
        CCommFunction::instance()->setWindowHeight(height);
        area()->setHorizontalScrollBarPolicy(width < 800 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        layout->resize(width, height);
        layout->recvPartitionList(true);
        layout->recvActionPanel(true);
    }

    QScrollArea *area() const { return layout->getScrollArea(); }
    CDiskBar *bar(int i) const { return layout->getDiskBarList().at(i); }
};

QVector<quint64> disks(int n, quint64 size = 8ull << 30)
{
    return QVector<quint64>(n, size);
}

} // namespace

// QtTest runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Q_OBJECT in a .cpp file needs the moc include at the end.
class TestDiskLayoutMain : public QObject
{
    Q_OBJECT
private slots:
    void construction();
    void captionsBeforeAndAfterAReload();
    void partitionListSetsTheBarAreaHeight_data();
    void partitionListSetsTheBarAreaHeight();
    void actionPanelSetsTheBarWidths_data();
    void actionPanelSetsTheBarWidths();
    void viewToggles();
    void tableSelectionScrollsToTheDisk_data();
    void tableSelectionScrollsToTheDisk();
    void focusClearsTheOtherBars();
    void reloadAfterTheDisksChanged();
    void singletonsOutliveTheView();
    void screenshot();
};

void TestDiskLayoutMain::construction()
{
    LayoutFixture l(disks(2));
    QVERIFY(l.build());
    CDiskLayoutMain &v = *l.layout;

    // The search goes down through all descendants, so this shows that the singleton itself, not a
    // second instance, sits in the frame.
    QCOMPARE(windowChild<QFrame>(&v, "actionPanelFrame")->findChild<CLeftTreeWidget *>(), CLeftTreeWidget::instance());
    QCOMPARE(windowChild<QFrame>(&v, "tableFrame")->findChild<CDiskInfoTableView *>(), CDiskInfoTableView::instance());
    QCOMPARE(windowChild<QFrame>(&v, "infoBarFrame")->findChild<CBottomInfoBar *>(), CBottomInfoBar::instance());

    // At construction the bars are sized from the desktop, not from the layout width; 220 is the
    // same margin as with the action panel on.
    const int width = QApplication::desktop()->width() - 220;
    QCOMPARE(v.getDiskBarList().size(), 2);
    // One holder label a disk, top to bottom in the bar area.
    const QList<QLabel *> holders =
        windowChild<QFrame>(&v, "barFrame")->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    // Only direct children of the frame were collected, so labels deeper inside a bar cannot upset
    // the count.
    QCOMPARE(holders.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QLabel *holder = holders.at(i);
        QCOMPARE(holder->size(), QSize(width, 78));
        QCOMPARE(l.bar(i)->parentWidget(), holder);
        QCOMPARE(l.bar(i)->width(), width);
        // Drags in the main window's bars are queued in the engine.
        QVERIFY(l.bar(i)->applyToEngine());
        // The bars get their blocks only with the first resize.
        QVERIFY(l.bar(i)->m_widgets.isEmpty());
    }

    QStringList legend;
    for (QLabel *label : windowChild<QFrame>(&v, "legendFrame")->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            legend << label->text();
    QCOMPARE(legend, QStringList({"NTFS", "FAT16", "FAT32", "Unformatted", "Unallocated", "Unknown"}));
    // A QLabel holds either text or a pixmap, so pictures are counted in a pass of their own. A
    // label without one returns a null pixmap and adds 0.
    int pictures = 0;
    for (QLabel *label : windowChild<QFrame>(&v, "legendFrame")->findChildren<QLabel *>())
        pictures += !label->pixmap(Qt::ReturnByValue).isNull();
    QCOMPARE(pictures, 6);

    l.resizeWindow(1280, 768);
    QCOMPARE(l.bar(0)->m_widgets.size(), 2);
    QCOMPARE(l.bar(1)->m_widgets.size(), 2);
}

// The caption has three spaces before the size at construction and two after a reload; both are
// pinned. 500 << 30 bytes reads as 500.00 GB, so a GB here is 1024 cubed bytes.
void TestDiskLayoutMain::captionsBeforeAndAfterAReload()
{
    LayoutFixture l({500ull << 30, 8ull << 30});
    QVERIFY(l.build());
    QCOMPARE(l.bar(0)->m_label->text(), QString("  Disk0   500.00 GB"));
    QCOMPARE(l.bar(1)->m_label->text(), QString("  Disk1   8.00 GB"));
    l.layout->reloadDiskBar();
    QCOMPARE(l.bar(0)->m_label->text(), QString("  Disk0  500.00 GB"));
    QCOMPARE(l.bar(1)->m_label->text(), QString("  Disk1  8.00 GB"));
    // The reload fills the bars too.
    QCOMPARE(l.bar(1)->m_widgets.size(), 2);
}

// With the table off, the bar area may grow to the window height less 175: 768 - 175 = 593. With
// it on, the height is fixed at 90 for one disk and stays at 175 from two disks up.
void TestDiskLayoutMain::partitionListSetsTheBarAreaHeight_data()
{
    QTest::addColumn<int>("diskCount");
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("minimum");  // without the table the bar area yields to the legend and information bar
    QTest::newRow("off, window 768 high") << 2 << false << 768 - 175 << 0;
    QTest::newRow("on, one disk") << 1 << true << 90 << 90;
    QTest::newRow("on, two disks") << 2 << true << 175 << 175;
    QTest::newRow("on, five disks") << 5 << true << 175 << 175;
    QTest::newRow("on, no disk keeps the height") << 0 << true << 768 - 175 << 0;
}

void TestDiskLayoutMain::partitionListSetsTheBarAreaHeight()
{
    QFETCH(int, diskCount);
    QFETCH(bool, on);
    QFETCH(int, height);
    QFETCH(int, minimum);
    LayoutFixture l(disks(diskCount));
    QVERIFY(l.build());
    CCommFunction::instance()->setWindowHeight(768);
    // Switching off first sets a known height of 593, which the row without disks then expects to
    // find unchanged after switching on.
    l.layout->recvPartitionList(false);
    l.layout->recvPartitionList(on);
    QCOMPARE(l.area()->maximumHeight(), height);
    QCOMPARE(l.area()->minimumHeight(), minimum);
    QCOMPARE(windowChild<QFrame>(l.layout.get(), "tableFrame")->isHidden(), !on);

    if (diskCount == 0)
        return;
    // With room for legend and information bar the bar area gets its whole height.
    l.layout->resize(1280, 768);
    l.layout->show();
    QVERIFY(QTest::qWaitForWindowExposed(l.layout.get()));
    QCOMPARE(l.area()->height(), height);
}

// With no scroll bar, bars in a 1280 px layout come to 1280 - 220 = 1060 with the panel on and
// 1280 - 8 = 1272 with it off.
void TestDiskLayoutMain::actionPanelSetsTheBarWidths_data()
{
    QTest::addColumn<int>("diskCount");
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("margin");  // the bars are the layout width less this and the scroll bar
    QTest::addColumn<bool>("scrollBarCounts");
    QTest::newRow("three disks, panel off") << 3 << false << 8 << true;
    QTest::newRow("three disks, panel on") << 3 << true << 220 << true;
    QTest::newRow("two disks, panel on: no scroll bar") << 2 << true << 220 << false;
    QTest::newRow("two disks, panel off: no scroll bar") << 2 << false << 8 << false;
}

void TestDiskLayoutMain::actionPanelSetsTheBarWidths()
{
    QFETCH(int, diskCount);
    QFETCH(bool, on);
    QFETCH(int, margin);
    QFETCH(bool, scrollBarCounts);
    LayoutFixture l(disks(diskCount));
    QVERIFY(l.build());
    l.resizeWindow(1280, 768);
    // The scroll bar's visibility and width are only meaningful once the window is up, so they are
    // read after it is exposed.
    l.layout->show();
    QVERIFY(QTest::qWaitForWindowExposed(l.layout.get()));

    // Three bars of 78 px do not fit into 175 px: the scroll bar shows and its width counts.
    QScrollBar *vertical = l.area()->verticalScrollBar();
    QCOMPARE(vertical->isVisible(), diskCount > 2);
    const int scrollBar = scrollBarCounts ? vertical->width() : 0;
    // A scroll bar of zero width would let the rows that count it pass without testing anything.
    QVERIFY(!scrollBarCounts || scrollBar > 0);

    l.layout->recvActionPanel(on);
    const int expected = 1280 - scrollBar - margin;
    for (int i = 0; i < diskCount; ++i) {
        QCOMPARE(l.bar(i)->width(), expected);
        QCOMPARE(l.bar(i)->m_label->width(), expected);
        QCOMPARE(l.layout->getDiskBarList().at(i)->parentWidget()->size(), QSize(expected, 78));
    }
    // The frame gives up 210 to the panel while the bars give up 220, so the bars end 10 px short
    // of it: 1060 in 1070. With the panel off they end 8 px short.
    QCOMPARE(windowChild<QFrame>(l.layout.get(), "barFrame")->width(), on ? 1280 - 210 : 1280);
    QCOMPARE(windowChild<QFrame>(l.layout.get(), "actionPanelFrame")->isVisible(), on);
}

void TestDiskLayoutMain::viewToggles()
{
    LayoutFixture l(disks(2));
    QVERIFY(l.build());
    l.resizeWindow(1280, 768);
    l.layout->show();
    QVERIFY(QTest::qWaitForWindowExposed(l.layout.get()));

    // The frames and the scroll area may have different parents, so their tops are mapped to the
    // layout before they are compared.
    auto top = [&](QWidget *w) { return w->mapTo(l.layout.get(), QPoint(0, 0)).y(); };
    QVERIFY(top(windowChild<QFrame>(l.layout.get(), "tableFrame")) < top(l.area()));
    QVERIFY(top(l.area()) < top(windowChild<QFrame>(l.layout.get(), "legendFrame")));

    l.layout->recvDiskLocation(false);
    QApplication::processEvents();
    // Moved widgets get their new geometry in a later pass of the event loop, so the order is
    // polled rather than read once.
    QTRY_VERIFY(top(windowChild<QFrame>(l.layout.get(), "legendFrame")) < top(l.area()));
    QVERIFY(top(l.area()) < top(windowChild<QFrame>(l.layout.get(), "tableFrame")));
    l.layout->recvDiskLocation(true);
    QTRY_VERIFY(top(windowChild<QFrame>(l.layout.get(), "tableFrame")) < top(l.area()));

    l.layout->recvActionLegend(false);
    // isVisible() is also false while a parent is hidden, so these checks mean something only
    // because the layout was shown above.
    QVERIFY(!windowChild<QFrame>(l.layout.get(), "legendFrame")->isVisible());
    l.layout->recvActionLegend(true);
    QVERIFY(windowChild<QFrame>(l.layout.get(), "legendFrame")->isVisible());
    l.layout->recvDiskInformation(false);
    QVERIFY(!windowChild<QFrame>(l.layout.get(), "infoBarFrame")->isVisible());
    l.layout->recvDiskInformation(true);
    QVERIFY(windowChild<QFrame>(l.layout.get(), "infoBarFrame")->isVisible());
}

// Twelve bars of 78 px need at least 936 px in an area 175 px high, so the later disks are out of
// view until scrolled to. The last row cannot be brought to the top of the view, because the range
// ends there.
void TestDiskLayoutMain::tableSelectionScrollsToTheDisk_data()
{
    QTest::addColumn<int>("disk");
    QTest::newRow("first disk") << 0;
    QTest::newRow("fourth disk") << 3;
    QTest::newRow("Disk9 of twelve") << 9;
    QTest::newRow("last disk, at the end of the range") << 11;
}

// The chosen disk's caption and blocks are in the bar area's view, wherever it scrolled from.
void TestDiskLayoutMain::tableSelectionScrollsToTheDisk()
{
    QFETCH(int, disk);
    LayoutFixture l(disks(12));
    QVERIFY(l.build());
    l.resizeWindow(1280, 768);
    l.layout->show();
    QVERIFY(QTest::qWaitForWindowExposed(l.layout.get()));
    QWidget *view = l.area()->viewport();
    CDiskBar *bar = l.bar(disk);
    // The space after the number keeps "Disk1" from matching "Disk11".
    QVERIFY(bar->m_label->text().contains(QStringLiteral("Disk%1 ").arg(disk)));
    QVERIFY(!bar->m_widgets.isEmpty());

    // Top and bottom of a widget in the view's coordinates, within its height.
    const auto inView = [view](QWidget *w) {
        const int top = w->mapTo(view, QPoint()).y();
        return top >= 0 && top + w->height() <= view->height();
    };
    // Starting from the top, the middle and the end makes the area scroll both down and up to the
    // disk. Where from equals disk, the second call must leave the disk in view.
    for (int from : {0, 6, 11}) {
        l.layout->setScrollAreaPos(from);
        l.layout->setScrollAreaPos(disk);
        QVERIFY2(inView(bar->m_label), qPrintable(QStringLiteral("caption, scrolled from disk %1").arg(from)));
        for (CDiskWidget *block : bar->m_widgets)
            QVERIFY2(inView(block), qPrintable(QStringLiteral("block, scrolled from disk %1").arg(from)));
    }
}

// All three bars start out selected, so a cleared one is a visible change. Focusing disk 1 must
// clear bars 0 and 2 and leave bar 1 as it was, with both of its blocks still marked.
void TestDiskLayoutMain::focusClearsTheOtherBars()
{
    LayoutFixture l(disks(3));
    QVERIFY(l.build());
    l.resizeWindow(1280, 768);
    for (int i = 0; i < 3; ++i) {
        l.bar(i)->m_label->setSelectedStyle();
        for (CDiskWidget *block : l.bar(i)->m_widgets)
            block->m_selected = true;
    }
    // Taken before the focus call as the reference for the selected look, so no colour has to be
    // written here.
    const QPalette selected = l.bar(1)->m_label->palette();

    l.layout->setFocusedDisk(1, 0);
    for (int i = 0; i < 3; ++i) {
        for (CDiskWidget *block : l.bar(i)->m_widgets)
            QCOMPARE(block->m_selected, i == 1);
    }
    QCOMPARE(l.bar(1)->m_label->palette(), selected);
    QVERIFY(l.bar(0)->m_label->palette() != selected);
    QVERIFY(l.bar(2)->m_label->palette() != selected);
}

void TestDiskLayoutMain::reloadAfterTheDisksChanged()
{
    LayoutFixture l(disks(3));
    QVERIFY(l.build());
    l.resizeWindow(1280, 768);

    // A disk went away: its bar is not left showing the old blocks.
    l.f.engine.disks.pop_back();
    QCOMPARE(l.f.binding->getDisk_PartInfo(), 0);
    l.layout->reloadDiskBar();
    // The layout is never shown here, so isVisible() would be false for each bar. isVisibleTo()
    // asks whether the bar would show if the layout did.
    QVERIFY(!l.layout->getDiskBarList().at(2)->parentWidget()->isVisibleTo(l.layout.get()));
    QVERIFY(l.layout->getDiskBarList().at(1)->parentWidget()->isVisibleTo(l.layout.get()));
    // Runs while the third bar has no disk behind it.
    l.layout->recvActionPanel(false);

    // More disks than bars: the bars made at construction are filled, the new disk has none.
    for (uint32_t id = 2; id < 5; ++id)
        l.f.engine.addDisk(id, 8ull << 30).records = {FakeEngine::record(id, 1, 63, 1000000, PSI_FAT32),
                                                      FakeEngine::record(id, 2, 1000063, 15000000, PSI_Unallocated)};
    QCOMPARE(l.f.binding->getDisk_PartInfo(), 0);
    l.layout->reloadDiskBar();
    l.layout->recvActionPanel(true);
    // Disks 0 and 1 remained and 2 to 4 were added, so disk 4 exists in the engine but has no bar.
    // Focusing it must neither fail nor add one.
    l.layout->setFocusedDisk(4, 0);
    QCOMPARE(l.layout->getDiskBarList().size(), 3);
    QVERIFY(l.layout->getDiskBarList().at(2)->parentWidget()->isVisibleTo(l.layout.get()));
    QCOMPARE(l.bar(2)->m_widgets.size(), 2);
    // The removed disk held NTFS and its replacement FAT32, so this tells fresh blocks from stale
    // ones.
    QCOMPARE(int(l.bar(2)->m_widgets.at(0)->getPartitionInfo()->PartitionType), int(PSI_FAT32));
}

void TestDiskLayoutMain::singletonsOutliveTheView()
{
    {
        // The inner scope destroys the first view. Qt deletes a widget's children with it, so the
        // singletons must have left the view by then, which the null parents below confirm.
        LayoutFixture l(disks(1));
        QVERIFY(l.build());
    }
    QCOMPARE(CLeftTreeWidget::instance()->parentWidget(), nullptr);
    QCOMPARE(CDiskInfoTableView::instance()->parentWidget(), nullptr);
    QCOMPARE(CBottomInfoBar::instance()->parentWidget(), nullptr);

    // The next view takes them in again and shows them.
    LayoutFixture l(disks(1));
    QVERIFY(l.build());
    l.layout->show();
    QVERIFY(QTest::qWaitForWindowExposed(l.layout.get()));
    QVERIFY(CLeftTreeWidget::instance()->isVisible());
    QVERIFY(CDiskInfoTableView::instance()->isVisible());
    QVERIFY(CBottomInfoBar::instance()->isVisible());
}

void TestDiskLayoutMain::screenshot()
{
    LayoutFixture l(disks(2));
    QVERIFY(l.build());
    // Needs the disks loaded by build(), and fills the table before the picture is taken.
    CModelSaveData::instance()->reloadModel();
    l.resizeWindow(1280, 768);
    CLeftTreeWidget::instance()->showhideTreeOppartition(1, true, 0, 0, 0, false);
    l.layout->show();
    QVERIFY(QTest::qWaitForWindowExposed(l.layout.get()));
    // A fixed 32-bit format lets pixels be compared by colour, whatever format the platform grabs
    // in.
    const QImage shot = l.layout->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(shot.save(QDir::current().filePath("disk-layout.png")));

    // The panel's header is drawn light, so its bold black caption can be read.
    QHeaderView *header = CLeftTreeWidget::instance()->header();
    // A point 3 px from the header's right edge at mid height, meant to hit background rather than
    // caption text. qGray() runs from 0 for black to 255 for white, so a value above 160 is light.
    const QPoint corner = header->mapTo(l.layout.get(), QPoint(header->width() - 3, header->height() / 2));
    QVERIFY2(qGray(shot.pixel(corner)) > 160, qPrintable(QColor(shot.pixel(corner)).name()));
    // The first bar's caption strip sits at the top of the bar area.
    const QPoint caption = l.bar(0)->mapTo(l.layout.get(), QPoint(l.bar(0)->width() - 5, 3));
    QCOMPARE(QColor(shot.pixel(caption)), QColor(178, 185, 220));
    // The legend starts with the NTFS picture, 10 px in from the frame.
    const QFrame *legendFrame = windowChild<QFrame>(l.layout.get(), "legendFrame");
    // 10 px of inset plus 8 px into the picture, at the frame's middle, is compared with pixel (8,
    // 8) of the image file. That matches only if the picture is drawn unscaled with its row 8 at
    // mid height.
    const QPoint legend = legendFrame->mapTo(l.layout.get(), QPoint(10 + 8, legendFrame->height() / 2));
    const QImage ntfs = QImage(":/images/NTFS_cutline.png").convertToFormat(QImage::Format_RGB32);
    QCOMPARE(QColor(shot.pixel(legend)), QColor(ntfs.pixel(8, 8)));
}

TESSARY_TEST_CLASS(TestDiskLayoutMain)
#include "TestDiskLayoutMain.moc"
