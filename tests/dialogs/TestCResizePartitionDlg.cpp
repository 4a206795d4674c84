/*
 * Drives the resize dialog through typed values, keys, button clicks and a mouse drag, and checks
 * that its boxes, edit block, preview bar and queued request agree. The rule behind the checks is
 * that free space before, partition and free space after add up to the region between the fixed
 * neighbours. Bench puts a made-up layout and its limits into a fake engine, loads it and opens
 * the dialog, in that order. The image tests use ImageFixture instead: they commit to a real disk
 * image, unload it and read it back with system tools. Sizes are in 512-byte sectors, 2048 to the
 * MB.
 */
#include "CDiskBar.h"
#include "CDiskSpinBox.h"
#include "CDiskWidget.h"
#include "CResizePartitionDlg.h"
#include "DialogFixture.h"
#include "DialogFixtureUrlCatcher.h"
#include "ImageFixture.h"
#include "DialogFixtureWidgets.h"
#include "ModalAnswerer.h"
#include "PlacementWidgets.h"
#include "TestRegistry.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

// Disk 0 (engine number 0), 8,000,063 sectors:
//   record 0  part 1  NTFS  63        .. 2,000,063
//   record 1  part 2  free  2,000,063 .. 3,000,063
//   record 2  part 3  NTFS  3,000,063 .. 5,000,063   (1,000,000 used)
//   record 3  part 4  free  5,000,063 .. 8,000,063
// Record 2's region is 2,000,063 .. 8,000,063: 6,000,000 sectors.
std::vector<PartitionInfo> layoutAround(uint8_t attributes = 0)
{
    // The attributes go to record 2 alone. The dialog is given the list index 2, while queued
    // calls name the engine's partition number 3.
    return {FakeEngine::record(0, 1, 63, 2000000, PSI_NTFS, 'C', u"System"),
            FakeEngine::record(0, 2, 2000063, 1000000, PSI_Unallocated),
            FakeEngine::record(0, 3, 3000063, 2000000, PSI_NTFS, 'D', u"Data", 1000000, PC_Primary, attributes),
            FakeEngine::record(0, 4, 5000063, 3000000, PSI_Unallocated)};
}

// The first partition is exactly 1 GiB and has a partition right after it.
std::vector<PartitionInfo> layoutWedged()
{
    // 2,097,152 sectors of 512 bytes make 1 GiB. The partition ends at 63 + 2,097,152 = 2,097,215,
    // where the FAT32 one starts, so it has no free sector on either side.
    return {FakeEngine::record(0, 1, 63, 2097152, PSI_NTFS, 'C', u"", 1000000),
            FakeEngine::record(0, 2, 2097215, 1000000, PSI_FAT32, 'D'),
            FakeEngine::record(0, 3, 3097215, 4902848, PSI_Unallocated)};
}

// The first partition is one sector short of 1 GiB, followed by free space to the end.
std::vector<PartitionInfo> layoutFirstThenFree()
{
    // The free record starts at 63 + 2,097,151 = 2,097,214 and ends with the disk at 8,000,063.
    return {FakeEngine::record(0, 1, 63, 2097151, PSI_NTFS, 'C', u"", 97151),
            FakeEngine::record(0, 2, 2097214, 5902849, PSI_Unallocated)};
}

// One opened dialog with everything it stands on. Members are destroyed in reverse order, so the
// widget lookup goes first, then the dialog, and last the fixture whose binding the dialog was
// given. Keep that order when adding members.
struct Bench {
    DialogFixture f;
    std::unique_ptr<CResizePartitionDlg> dialog;
    std::unique_ptr<PlacementWidgets> w;
    CDiskWidget *previewBlock = nullptr;  // the partition's block on the preview bar
    // The partition's length before any change, set by open().
    qint64 oldLength = 0;
    // Read once in open(), so a test that wants another limit sets it before that call.
    quint64 minimum = 500000;  // the smallest length the engine allows

    // False when the load fails, a widget is missing or the window does not show. The pointers may
    // then still be null, so callers stop on false.
    bool open(std::vector<PartitionInfo> records, int part)
    {
        // Has to come before the next line, which moves the records away.
        oldLength = qint64(records.at(size_t(part)).PartitionLength);
        // 8,000,063 * 512 is 4,096,032,256 bytes, more than a signed 32-bit int holds, hence the
        // ull.
        f.engine.addDisk(0, 8000063ull * 512).records = std::move(records);
        f.engine.actionMask = AF_Resize | AF_Move;
        f.engine.limitMinimum = minimum;
        // Above the 6,000,000 sectors of layoutAround's region, so there the region is the tighter
        // bound. In layoutFirstThenFree the region has 8,000,000 sectors and this limit is the one
        // that holds.
        f.engine.limitMaximum = 7000000;
        if (!f.load())
            return false;
        dialog.reset(new CResizePartitionDlg(f.binding.get(), 0, part, nullptr));
        w.reset(new PlacementWidgets(dialog.get()));
        if (!w->found())
            return false;
        // The preview bar's block is looked up by the same list index as the record.
        previewBlock = w->barBlock(part);
        dialog->show();
        return QTest::qWaitForWindowExposed(dialog.get());
    }

    QPushButton *button(const char *name) const { return dialog->findChild<QPushButton *>(QLatin1String(name)); }

    // Types a value in MB into a box, as the user does once the box has the focus.
    bool type(CDiskSpinBox *box, double mb)
    {
        // Gives false, with the value untouched, when the box cannot get the focus.
        if (!focusInWindow(dialog.get(), box))
            return false;
        box->setValue(mb);
        return true;
    }
};

} // namespace

class TestCResizePartitionDlg : public QObject
{
    Q_OBJECT
private slots:
    void regionAndBoxesFollowTheNeighbours_data();
    void regionAndBoxesFollowTheNeighbours();
    void editBlockStaysInsideTheStrip_data();
    void editBlockStaysInsideTheStrip();
    void typedSizesKeepTheRegionWhole_data();
    void typedSizesKeepTheRegionWhole();
    void draggedEdgeUpdatesBoxesAndPreview();
    void unitChoiceReachesEveryBoxAndBlock();
    void unchangedResizeQueuesTheSameSectors_data();
    void unchangedResizeQueuesTheSameSectors();
    void refusedRequestShowsItsReason_data();
    void refusedRequestShowsItsReason();
    void pendingLimitQueuesNothing();
    void helpHiddenInAnyWinPEMode();
    void grownPartitionReachesTheImage();
    void logicalBehindFreeSpaceReachesTheImage_data();
    void logicalBehindFreeSpaceReachesTheImage();
    void typedPastALimitEndsAtIt_data();
    void typedPastALimitEndsAtIt();
};

void TestCResizePartitionDlg::regionAndBoxesFollowTheNeighbours_data()
{
    // The number selects the record builder in the test; 0 and 1 are the same layout with
    // different attributes.
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("part");
    QTest::addColumn<qint64>("regionStart");
    QTest::addColumn<qint64>("regionEnd");
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<qint64>("newMaximum");
    QTest::addColumn<int>("unit");  // combo index: 0 MB, 1 GB
    QTest::addColumn<bool>("unusedEditable");

    // The region is 8,000,063 - 2,000,063 = 6,000,000 sectors, and the partition may fill all of
    // it.
    QTest::newRow("free on both sides") << 0 << 2 << qint64(2000063) << qint64(8000063) << qint64(1000000)
                                        << qint64(3000000) << qint64(6000000) << 0 << true;
    // The start is fixed here, so the space before cannot be used: the largest size is 8,000,063 -
    // 3,000,063 = 5,000,000.
    QTest::newRow("boot partition only grows after its end")
        << 1 << 2 << qint64(2000063) << qint64(8000063) << qint64(1000000) << qint64(3000000) << qint64(5000000) << 0
        << false;
    // With no free neighbour the largest size is the partition's own 2,097,152 sectors.
    QTest::newRow("first record wedged: region is the partition, 1 GiB in GB")
        << 2 << 0 << qint64(63) << qint64(2097215) << qint64(0) << qint64(0) << qint64(2097152) << 1 << true;
    // The engine lets the partition grow to 7,000,000 sectors, short of the region.
    QTest::newRow("first record then free, one sector under 1 GiB in MB, held to the engine's limit")
        << 3 << 0 << qint64(63) << qint64(8000063) << qint64(0) << qint64(5902849) << qint64(7000000) << 0 << true;
}

void TestCResizePartitionDlg::regionAndBoxesFollowTheNeighbours()
{
    QFETCH(int, layout);
    QFETCH(int, part);
    QFETCH(qint64, regionStart);
    QFETCH(qint64, regionEnd);
    QFETCH(qint64, before);
    QFETCH(qint64, after);
    QFETCH(qint64, newMaximum);
    QFETCH(int, unit);
    QFETCH(bool, unusedEditable);

    Bench b;
    // Layout 1 differs from layout 0 only in the attribute value 0x04 on the resized record, which
    // must lock both free-space boxes.
    const std::vector<PartitionInfo> records = layout == 0   ? layoutAround()
                                               : layout == 1 ? layoutAround(0x04)
                                               : layout == 2 ? layoutWedged()
                                                             : layoutFirstThenFree();
    QVERIFY(b.open(records, part));
    const PlacementWidgets &w = *b.w;

    QCOMPARE(w.before->diskSize(), before);
    QCOMPARE(w.after->diskSize(), after);
    // For layoutAround this is 6,000,000 - 2,000,000 = 4,000,000. Both free-space boxes share that
    // maximum, because moving the partition can put all the free sectors on one side. It is
    // expected for the boot partition too, though its boxes are disabled.
    const qint64 free = regionEnd - regionStart - b.oldLength;
    QCOMPARE(w.before->diskMaximum(), free);
    QCOMPARE(w.after->diskMaximum(), free);
    // The engine's smallest length is the new size's minimum.
    QCOMPARE(w.length->diskMinimum(), qint64(500000));
    QCOMPARE(w.length->diskMaximum(), newMaximum);
    QCOMPARE(w.shown->diskSize(), b.oldLength);
    // The box with the present size is for reading only, whatever the layout.
    QVERIFY(!w.shown->isEnabled());
    QCOMPARE(w.before->isEnabled(), unusedEditable);
    QCOMPARE(w.after->isEnabled(), unusedEditable);
    // One unit for all four boxes: a partition of exactly 1 GiB opens in GB, one a sector shorter
    // in MB.
    for (CDiskSpinBox *box : {w.shown, w.length, w.before, w.after})
        QCOMPARE(box->unitBox()->currentIndex(), unit);

    // The edit block stands where the partition is, in a strip that is the region.
    QCOMPARE(w.block->getStart(), regionStart + before);
    QCOMPARE(w.block->boundaryMin(), regionStart);
    QCOMPARE(w.block->boundaryMax(), regionEnd);
    QVERIFY(w.block->m_selected);
    QVERIFY(b.previewBlock);
    QVERIFY(b.previewBlock->m_selected);
    // The preview bar takes no input of its own; it only mirrors the edit block.
    QVERIFY(!w.bar->isEnabled());
    QCOMPARE(b.dialog->windowTitle(), QStringLiteral("Resize Partition"));
}

void TestCResizePartitionDlg::editBlockStaysInsideTheStrip_data()
{
    QTest::addColumn<qint64>("after");  // free sectors after a small partition at the region's end
    QTest::addColumn<int>("x");
    // 6,000,000 sectors on 581 pixels; 5,950,000 sectors of free space before start at pixel 576.
    QTest::newRow("nothing after") << qint64(0) << 581 - 9;
    // 10,000 free sectors come to just under one pixel, and the block is expected one pixel
    // further left for them.
    QTest::newRow("free space after") << qint64(10000) << 581 - 10;
}

void TestCResizePartitionDlg::editBlockStaysInsideTheStrip()
{
    QFETCH(qint64, after);
    QFETCH(int, x);
    // The start stays at 5,950,063 and the length gives way to the free space: with 10,000 sectors
    // after it, the partition has 40,000 sectors, 30,000 of them used, and ends at 5,990,063.
    std::vector<PartitionInfo> records{FakeEngine::record(0, 1, 63, 5950000, PSI_Unallocated),
                                       FakeEngine::record(0, 2, 5950063, uint64_t(50000 - after), PSI_NTFS, 'E',
                                                          u"", int64_t(40000 - after))};
    // Nothing is added for zero, as a free record without sectors would not describe a disk.
    if (after)
        records.push_back(FakeEngine::record(0, 3, uint64_t(6000063 - after), uint64_t(after), PSI_Unallocated));
    Bench b;
    QVERIFY(b.open(records, 1));
    // Both rows span 63 to 6,000,063, so they share one pixel scale and their positions can be
    // compared.
    QCOMPARE(b.w->block->boundaryMax() - b.w->block->boundaryMin(), qint64(6000000));
    QCOMPARE(b.w->block->x(), x);
}

void TestCResizePartitionDlg::typedSizesKeepTheRegionWhole_data()
{
    QTest::addColumn<int>("box");  // 0 new size, 1 unallocated before, 2 unallocated after
    QTest::addColumn<double>("mb");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("after");

    // 500 * 2048 = 1,024,000 sectors. The start stays, so the space after becomes 6,000,000 -
    // 1,000,000 - 1,024,000 = 3,976,000.
    QTest::newRow("shrink keeps the start") << 0 << 500.0 << qint64(1024000) << qint64(1000000) << qint64(3976000);
    // 300 MB is 614,400 sectors, above the engine's minimum of 500,000 but below the 1,000,000 in
    // use. The larger of the two bounds wins.
    QTest::newRow("below the used size gives the used size")
        << 0 << 300.0 << qint64(1000000) << qint64(1000000) << qint64(4000000);
    QTest::newRow("grow within the space after") << 0 << 2000.0 << qint64(4096000) << qint64(1000000) << qint64(904000);
    // 2500 MB is 5,120,000 sectors, but only 5,000,000 lie between the start and the region's end.
    // The missing 120,000 come from the space before: 1,000,000 - 120,000 = 880,000.
    QTest::newRow("grow past the space after moves the start left")
        << 0 << 2500.0 << qint64(5120000) << qint64(880000) << qint64(0);
    // 3000 MB would be 6,144,000 sectors, so the size stops at the region's 6,000,000.
    QTest::newRow("more than the region gives the region") << 0 << 3000.0 << qint64(6000000) << qint64(0) << qint64(0);
    // Typing a free space moves the partition and leaves its length alone: 100 MB is 204,800
    // sectors before, and 6,000,000 - 2,000,000 - 204,800 = 3,795,200 remain after.
    QTest::newRow("space before taken from after") << 1 << 100.0 << qint64(2000000) << qint64(204800)
                                                   << qint64(3795200);
    // 4000 MB is 8,192,000 sectors; the box stops at the 4,000,000 the partition leaves free.
    QTest::newRow("space before stops at the free space")
        << 1 << 4000.0 << qint64(2000000) << qint64(4000000) << qint64(0);
    QTest::newRow("no space after moves the partition to the end")
        << 2 << 0.0 << qint64(2000000) << qint64(4000000) << qint64(0);
}

void TestCResizePartitionDlg::typedSizesKeepTheRegionWhole()
{
    QFETCH(int, box);
    QFETCH(double, mb);
    QFETCH(qint64, length);
    QFETCH(qint64, before);
    QFETCH(qint64, after);

    Bench b;
    QVERIFY(b.open(layoutAround(), 2));
    const PlacementWidgets &w = *b.w;
    CDiskSpinBox *target = box == 0 ? w.length : box == 1 ? w.before : w.after;
    QVERIFY(b.type(target, mb));

    // The other entries and both blocks follow.
    QCOMPARE(w.before->diskSize(), before);
    QCOMPARE(w.after->diskSize(), after);
    // The limit of the free-space box moves with the new length: after the shrink to 1,024,000
    // sectors it is 4,976,000.
    QCOMPARE(w.before->diskMaximum(), 6000000 - length);
    const qint64 start = 2000063 + before;
    QCOMPARE(w.block->getStart(), start);
    QCOMPARE(w.block->getLength(), length);
    QCOMPARE(b.previewBlock->getStart(), start);
    QCOMPARE(b.previewBlock->getLength(), length);

    b.button("pushButtonOk")->click();
    QCOMPARE(b.dialog->result(), int(QDialog::Accepted));
    // The request carries disk, partition, first sector and the sector after the last one. For the
    // 500 MB row that is "OpAddResize 0 3 3000063 4024063".
    QCOMPARE(b.f.calls(QStringLiteral("OpAddResize")),
             QStringList{QStringLiteral("OpAddResize 0 3 %1 %2").arg(start).arg(start + length)});
}

void TestCResizePartitionDlg::draggedEdgeUpdatesBoxesAndPreview()
{
    Bench b;
    QVERIFY(b.open(layoutAround(), 2));
    const PlacementWidgets &w = *b.w;
    QVERIFY(focusInWindow(b.dialog.get(), w.length));
    CDiskWidget *block = w.block;

    // How many sectors a drag covers depends on the pixel scale, so the new length is read back
    // from the block and only its bounds are checked.
    w.dragLengthEdge(50);

    const qint64 length = block->getLength();
    // The drag must shorten the partition, yet not below its 1,000,000 used sectors.
    QVERIFY2(length < 2000000 && length >= 1000000, qPrintable(QString::number(length)));
    // Dragging the end leaves the start, and with it the space before, where it was.
    QCOMPARE(block->getStart(), qint64(3000063));
    QCOMPARE(w.before->diskSize(), qint64(1000000));
    QCOMPARE(w.length->diskSize(), length);
    QCOMPARE(w.after->diskSize(), 6000000 - 1000000 - length);

    // The preview's free block after the partition took the freed sectors.
    CDiskBar *bar = w.bar;
    const int i = bar->m_widgets.indexOf(b.previewBlock);
    QVERIFY(i >= 0 && i + 1 < bar->m_widgets.size());
    QCOMPARE(b.previewBlock->getLength(), length);
    CDiskWidget *next = bar->m_widgets.at(i + 1);
    QVERIFY(next->isFreeSpace());
    QCOMPARE(next->getStart(), 3000063 + length);
    // Comes to 5,000,000 - length, the same amount the box for the space after shows.
    QCOMPARE(next->getLength(), 8000063 - 3000063 - length);

    b.button("pushButtonOk")->click();
    QCOMPARE(b.f.calls(QStringLiteral("OpAddResize")),
             QStringList{QStringLiteral("OpAddResize 0 3 3000063 %1").arg(3000063 + length)});
}

void TestCResizePartitionDlg::unitChoiceReachesEveryBoxAndBlock()
{
    Bench b;
    QVERIFY(b.open(layoutAround(), 2));
    const PlacementWidgets &w = *b.w;
    // The unit is changed in one box only, and the other three and both blocks must take it over.
    w.after->unitBox()->setCurrentIndex(1);

    for (CDiskSpinBox *box : {w.shown, w.length, w.before, w.after}) {
        QCOMPARE(box->unitBox()->currentIndex(), 1);
    }
    // 2,000,000 / 2,097,152 is 0.9537, shown as 0.95.
    QCOMPARE(w.length->value(), 0.95);  // 2,000,000 sectors in GB
    // Below 1 GiB a block would show MB; the chosen unit holds.
    QVERIFY2(w.block->sizeText().startsWith(QStringLiteral("0.95 G")), qPrintable(w.block->sizeText()));
    QVERIFY2(b.previewBlock->sizeText().startsWith(QStringLiteral("0.95 G")),
             qPrintable(b.previewBlock->sizeText()));
    // Sizes are kept in sectors: the unit change changed nothing.
    QCOMPARE(w.length->diskSize(), qint64(2000000));
    QCOMPARE(w.after->diskSize(), qint64(3000000));
}

void TestCResizePartitionDlg::unchangedResizeQueuesTheSameSectors_data()
{
    QTest::addColumn<bool>("returnKey");
    QTest::newRow("Resize clicked") << false;
    // The window as it opens, the key to whatever has its focus: Resize is pressed, not Help.
    QTest::newRow("Return at once") << true;
}

void TestCResizePartitionDlg::unchangedResizeQueuesTheSameSectors()
{
    QFETCH(bool, returnKey);
    Bench b;
    QVERIFY(b.open(layoutAround(), 2));
    DialogFixtureUrlCatcher browser;
    if (returnKey) {
        QApplication::setActiveWindow(b.dialog.get());
        QVERIFY(QTest::qWaitForWindowActive(b.dialog.get()));
        // The key needs a receiver, and focusWidget() would be null if nothing had the focus.
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
        b.button("pushButtonOk")->click();
    }
    QCOMPARE(browser.urls, QList<QUrl>());
    QCOMPARE(b.dialog->result(), int(QDialog::Accepted));
    // Pressing Resize without a change is not treated as a cancel: one request with the old start
    // and end is queued.
    QCOMPARE(b.f.calls(QStringLiteral("OpAddResize")), QStringList{QStringLiteral("OpAddResize 0 3 3000063 5000063")});
    QCOMPARE(int(b.f.engine.pendingCount()), 1);
    // The dialog only queues; committing is left to whoever opened it.
    QCOMPARE(b.f.calls(QStringLiteral("OpCommit")), QStringList());
}

void TestCResizePartitionDlg::refusedRequestShowsItsReason_data()
{
    // The code the engine returns for the request. Only -22, invalid argument, leaves the dialog
    // open for another try.
    QTest::addColumn<int>("rc");
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<QString>("detail");
    QTest::newRow("invalid argument: correct the size")
        << -22 << true
        << "Failed to resize selected partition %1. Please click Close, correct the size and click Resize again.";
    QTest::newRow("any other refusal closes") << -5 << false
                                              << "Failed to resize selected partition %1. Please click Close to exit.";
}

void TestCResizePartitionDlg::refusedRequestShowsItsReason()
{
    QFETCH(int, rc);
    QFETCH(bool, staysOpen);
    QFETCH(QString, detail);

    Bench b;
    // The failure is tied to the operation's name, so it can be set before the dialog exists and
    // takes effect at the click.
    b.f.engine.setResult("OpAddResize", rc);
    QVERIFY(b.open(layoutAround(), 2));
    // The focus starts on the button, so finding it on the size box later proves that the dialog
    // moved it there.
    QVERIFY(focusInWindow(b.dialog.get(), b.button("pushButtonOk")));
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Close"));
    b.button("pushButtonOk")->click();

    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Box &box = answerer.seen().at(0);
    QCOMPARE(box.className, QStringLiteral("CErrorDialog"));
    QCOMPARE(box.title, QStringLiteral("Resize Partition"));
    QVERIFY(box.texts.contains(QStringLiteral("Failed to resize selected partition!")));
    QVERIFY2(box.texts.contains(detail.arg(GetErrorText(rc))), qPrintable(box.texts.join(QLatin1Char('|'))));
    QCOMPARE(b.dialog->isVisible(), staysOpen);
    if (staysOpen)
        // The box gets the focus of its window, which the box's closing may leave inactive.
        QCOMPARE(b.dialog->focusWidget(), static_cast<QWidget *>(b.w->length));
    else
        QCOMPARE(b.dialog->result(), int(QDialog::Rejected));
}

void TestCResizePartitionDlg::pendingLimitQueuesNothing()
{
    Bench b;
    QVERIFY(b.open(layoutAround(), 2));
    // The operations are added after the dialog has opened, which shows that the limit is looked
    // at when Resize is pressed.
    b.f.pend(20);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Apply"));
    b.button("pushButtonOk")->click();

    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Apply Operations"));
    QVERIFY(answerer.seen().at(0).texts.contains(QStringLiteral("Please apply the pending operations now!")));
    QCOMPARE(b.dialog->result(), int(QDialog::Rejected));
    QVERIFY(!b.dialog->isVisible());
    // 2 stands for Apply. The dialog does not apply anything itself: it closes as rejected and
    // leaves the answer for its opener.
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), 2);
    QCOMPARE(b.f.calls(QStringLiteral("OpAddResize")), QStringList());
    // Still 20: nothing was added, and nothing was committed either.
    QCOMPARE(int(b.f.engine.pendingCount()), 20);
}

void TestCResizePartitionDlg::helpHiddenInAnyWinPEMode()
{
    for (int mode : {0, 1, 2}) {
        G_WinPEMode = mode;
        Bench b;
        const bool opened = b.open(layoutAround(), 2);
        // Set back before the checks, since a failing QVERIFY leaves the method at once and later
        // tests would run in the changed mode. As in the property dialogs, the mode has to be read
        // while the dialog is built and shown.
        G_WinPEMode = 0;
        QVERIFY(opened);
        QCOMPARE(b.button("pushButtonHelp")->isVisible(), mode == 0);
    }
}

// Queues a grow through the dialog on the engine library the program ships, commits it, and
// reads the partition table back from the image.
void TestCResizePartitionDlg::grownPartitionReachesTheImage()
{
    ImageFixture disk;
    QVERIFY(disk.isValid());
    const QString image = disk.path();
    // One type 6 (FAT16) partition of 40,960 sectors, 20 MB, on an image of 64 MiB, which leaves
    // free space to grow into.
    QVERIFY2(disk.make("start=2048, size=40960, type=6\n", 64ll << 20),
             "sfdisk is part of the build's packages");
    QVERIFY(disk.load());
    CGetDiskInfo &binding = disk.binding;

    // value(0) gives an empty list when no disk was found; part then stays -1 and the check after
    // the loop stops the test.
    const QVector<PartitionInfo> records = binding.getDiskPartList().value(0);
    int part = -1;
    for (int i = 0; i < records.size(); ++i) {
        // Found by its first sector, since free space ahead of it may take a list position of its
        // own.
        if (records.at(i).StartingOffset == 2048 && records.at(i).PartitionType != PSI_Unallocated)
            part = i;
    }
    QVERIFY(part >= 0);
    {
        // The inner scope destroys the dialog before the commit changes the records it was built
        // on.
        CResizePartitionDlg dialog(&binding, 0, part, nullptr);
        dialog.show();
        const PlacementWidgets w(&dialog);
        QVERIFY(w.found());
        QVERIFY(focusInWindow(&dialog, w.length));
        w.length->setValue(30.0);  // MB
        // 30 * 2048 = 61,440 sectors.
        QCOMPARE(w.block->getLength(), qint64(61440));
        dialog.findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(binding.OpGetPendingCount(), 1);
    QCOMPARE(disk.commit(), 0);
    // The image is released before sfdisk reads it from outside.
    disk.unload();

    QByteArray dump;
    QVERIFY(ImageFixture::run(QStringLiteral("sfdisk"), {QStringLiteral("--dump"), image}, QByteArray(), &dump));
    // sfdisk pads its numbers with blanks, and the text includes that padding. The start must
    // still be 2048, as a grow into the space after must not move it.
    QVERIFY2(dump.contains("start=        2048, size=       61440"), dump.constData());
}

namespace {

// A shell line's output, or a null array when it fails.
QByteArray shellOutput(const QString &line)
{
    QByteArray out;
    // The sbin directories are put in front because file system tools often live there and may be
    // missing from a user's PATH.
    if (!ImageFixture::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("PATH=/usr/sbin:/sbin:$PATH; ") + line},
                          QByteArray(), &out))
        return QByteArray();
    // A command that succeeds without printing gives an empty array that is not null, so callers
    // can tell it from a failure with isNull().
    return out.isNull() ? QByteArray("") : out;
}

} // namespace

void TestCResizePartitionDlg::logicalBehindFreeSpaceReachesTheImage_data()
{
    QTest::addColumn<quint64>("start");
    QTest::addColumn<double>("newSizeMB");
    // 15 MB is 30,720 sectors against the present 41,088.
    QTest::newRow("NTFS after free space in its container, shrunk") << quint64(83968) << 15.0;
    // 30 MB is 61,440 sectors: the partition then ends at 145,408, inside the container that ends
    // at 163,840.
    QTest::newRow("NTFS after free space in its container, grown") << quint64(83968) << 30.0;
    // 21 MB is 43,008 sectors, ending at 65,536 and so well before the next logical partition's
    // EBR at 81,920.
    QTest::newRow("FAT behind free space before its container, grown") << quint64(22528) << 21.0;
}

// 80 MiB by sfdisk: free space, then a container from 20480 to the end with a FAT16 logical at
// 22528 (its EBR on the container's first sector) and an NTFS logical at 83968 (its EBR at
// 81920) behind free space in the container. The free record before either ends at its EBR,
// not at its first sector: a new size keeps the first sector where it is.
void TestCResizePartitionDlg::logicalBehindFreeSpaceReachesTheImage()
{
    QFETCH(quint64, start);
    QFETCH(double, newSizeMB);
    // The start doubles as the choice of partition: 83968 is the NTFS one, and any other value is
    // taken as the FAT one.
    const bool ntfs = start == 83968;
    const quint64 newLength = quint64(newSizeMB * 2048);
    ImageFixture disk;
    QVERIFY(disk.isValid());
    const QString image = disk.path();
    QVERIFY2(disk.make("start=20480, size=143360, type=f\nstart=22528, size=41088, type=6\n"
                       "start=83968, size=41088, type=7\n",
                       80ll << 20),
             "sfdisk is part of the build's packages");
    const QString files = disk.folder() + QStringLiteral("/files");
    // Random bytes make a misplaced or lost cluster show up in the checksum. The same file goes
    // into both file systems, so one sum serves for both.
    const QByteArray sum = shellOutput(QStringLiteral("mkdir -p '%1' && head -c 3000000 /dev/urandom > '%1/KEEP.BIN' && "
                                                      "sha256sum < '%1/KEEP.BIN'").arg(files));
    QVERIFY(!sum.isEmpty());
    QVERIFY(disk.makeFileSystem(22528, 41088, QStringLiteral("mkfs.fat"), files));
    QVERIFY(disk.makeFileSystem(83968, 41088, QStringLiteral("mkntfs"), files));
    // Loaded only after the file systems are made, so that the engine reads finished ones.
    QVERIFY(disk.load());
    CGetDiskInfo &binding = disk.binding;
    const int part = disk.position(start);
    // Position 0 would not do, because the next check looks at the record before this one.
    QVERIFY(part > 0);
    // Makes sure the case under test is there: the engine reports free space directly ahead of the
    // partition.
    QCOMPARE(binding.getDiskPartList().value(0).at(part - 1).PartitionType, quint32(PSI_Unallocated));
    {
        CResizePartitionDlg dialog(&binding, 0, part, nullptr);
        dialog.show();
        const PlacementWidgets w(&dialog);
        QVERIFY(w.found());
        QVERIFY(focusInWindow(&dialog, w.length));
        w.length->setValue(newSizeMB);
        QCOMPARE(w.block->getLength(), qint64(newLength));
        // No answer is prepared; the object is there to catch an error box and put its text into
        // the failure message.
        ModalAnswerer answerer;
        dialog.findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
        QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.seen().value(0).texts.join('|')));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(disk.commit(), 0);
    disk.unload();

    const QStringList table = disk.sfdiskPartitions();
    // The logical partition that was not resized, which must keep its start, size and type, as
    // must the container.
    const quint64 other = ntfs ? 22528 : 83968;
    for (const QString &entry : {QStringLiteral("start=20480 size=143360 type=f"),
                                 QStringLiteral("start=%1 size=%2 type=%3").arg(start).arg(newLength).arg(ntfs ? 7 : 6),
                                 QStringLiteral("start=%1 size=41088 type=%2").arg(other).arg(ntfs ? 6 : 7)})
        QVERIFY2(table.contains(entry), qPrintable(entry + " in " + table.join(" | ")));
    // Each file system as its own checker and its files as the tools we did not write see them.
    const QString part0 = image + QStringLiteral(".part");
    // Copies one partition out of the image, since the tools used here work on a file that holds a
    // single file system. The skip and count flags make dd take bytes instead of blocks: sector
    // 83968 becomes byte 42,991,616. Both calls reuse the same output file, which dd truncates
    // each time.
    auto check = [&](quint64 at, quint64 length, bool isNtfs) {
        const QString cut = QStringLiteral("dd if='%1' of='%2' bs=1M iflag=skip_bytes,count_bytes skip=%3 count=%4 "
                                           "conv=sparse status=none")
                                .arg(image, part0)
                                .arg(at * 512)
                                .arg(length * 512);
        // With -n both checkers only report and leave the copy unchanged.
        const QString checker = isNtfs ? QStringLiteral("ntfsfix -n '%1'").arg(part0) : QStringLiteral("fsck.fat -n '%1'").arg(part0);
        const QString reader = isNtfs ? QStringLiteral("ntfscat -f '%1' KEEP.BIN").arg(part0)
                                      : QStringLiteral("mcopy -n -i '%1' ::KEEP.BIN -").arg(part0);
        // A failed check here leaves the lambda only. The test is still marked as failed, and the
        // other partition is checked as well.
        QVERIFY2(!shellOutput(cut + " && " + checker).isNull(), qPrintable(checker));
        // The shell reports the status of the last command in a pipe, so a failing reader does not
        // give a null array but a checksum that differs.
        QCOMPARE(shellOutput(cut + " && " + reader + " | sha256sum"), sum);
    };
    // The cut uses the new length, so a file system that expects more sectors than the table gives
    // it is caught.
    check(start, newLength, ntfs);
    check(other, 41088, !ntfs);
}

void TestCResizePartitionDlg::typedPastALimitEndsAtIt_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");  // "Tab", "Return" or "Resize"
    QTest::addColumn<QString>("shown");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");

    // Record 2 of layoutAround in MB: 2,000,000 sectors in a region of 6,000,000 (2929.69 MB),
    // 1,000,000 of them in use and the smallest length the engine allows; either free space
    // may take up to the 1953.13 MB the partition leaves.
    QTest::newRow("size 9999, Tab") << "length" << "9999" << "Tab" << "2929.69" << qint64(2000063) << qint64(6000000);
    QTest::newRow("size 99999, Return") << "length" << "99999" << "Return" << "2929.69" << qint64(2000063)
                                        << qint64(6000000);
    QTest::newRow("size 30000.5, Resize") << "length" << "30000.5" << "Resize" << "2929.69" << qint64(2000063)
                                          << qint64(6000000);
    // 100 MB lies below the minimum of 1,000,000 sectors, which is 488.28 MB. The start stays, as
    // in a plain shrink.
    QTest::newRow("size 100, Tab") << "length" << "100" << "Tab" << "488.28" << qint64(3000063) << qint64(1000000);
    // The box ends at 4,000,000 sectors, so the partition slides to the region's end: 2,000,063 +
    // 4,000,000 = 6,000,063.
    QTest::newRow("free before 9999, Return") << "before" << "9999" << "Return" << "1953.13" << qint64(6000063)
                                              << qint64(2000000);
    QTest::newRow("free after 5000, Resize") << "after" << "5000" << "Resize" << "1953.13" << qint64(2000063)
                                             << qint64(2000000);
    // Within the limits: 0.5 MB is 1,024 sectors, so the start is 8,000,063 - 1,024 - 2,000,000 =
    // 5,999,039. Only the text is rewritten, to two decimals.
    QTest::newRow("free after 0.5, Return") << "after" << "0.5" << "Return" << "0.50" << qint64(5999039)
                                            << qint64(2000000);
    // A negative amount ends at 0, which puts the partition against the region's end.
    QTest::newRow("free after -5, Tab") << "after" << "-5" << "Tab" << "0.00" << qint64(6000063) << qint64(2000000);
}

// Typed key by key past a box's limit, the box keeps every key; when the user is done (Tab,
// Return, a click on Resize) it holds the limit, and the partition takes it. Return, like a
// click on Resize, queues that and opens nothing else: no help page, no box.
void TestCResizePartitionDlg::typedPastALimitEndsAtIt()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, shown);
    QFETCH(qint64, start);
    QFETCH(qint64, length);

    Bench b;
    // Set before open(), which hands the limit to the engine. It equals the used sectors, so both
    // lower bounds agree.
    b.minimum = 1000000;
    QVERIFY(b.open(layoutAround(), 2));
    CDiskSpinBox *typed = box == "length" ? b.w->length : box == "before" ? b.w->before : b.w->after;
    QVERIFY(focusInWindow(b.dialog.get(), typed));
    // Selects the old number so that the typed keys replace it.
    QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typed, text);
    // Before the entry is finished the box must still hold the raw text, even one beyond its
    // limit.
    QCOMPARE(typed->cleanText(), text);

    DialogFixtureUrlCatcher browser;
    ModalAnswerer boxes;
    // Sends mouse events instead of calling click(), so the button is pressed the way a user would
    // press it while the box still holds unfinished text.
    if (key == "Resize")
        QTest::mouseClick(b.button("pushButtonOk"), Qt::LeftButton);
    else
        QTest::keyClick(QApplication::focusWidget(), key == "Tab" ? Qt::Key_Tab : Qt::Key_Return);
    QCOMPARE(typed->cleanText(), shown);
    QCOMPARE(b.w->block->getStart(), start);
    QCOMPARE(b.w->block->getLength(), length);
    // 2,000,063 is the region's start, so the space before is whatever lies between it and the
    // partition.
    QCOMPARE(b.w->before->diskSize(), start - 2000063);
    QCOMPARE(b.w->after->diskSize(), 8000063 - start - length);
    QCOMPARE(browser.urls, QList<QUrl>());
    QVERIFY2(boxes.seen().isEmpty(), qPrintable(boxes.seen().value(0).title));
    // Tab only finishes the entry: the dialog stays open and nothing is queued. Return and Resize
    // also send the request.
    const bool done = key != "Tab";
    // For "size 99999, Return" the call is "OpAddResize 0 3 2000063 8000063": the limit is queued,
    // not the typed number.
    QCOMPARE(b.f.calls("OpAddResize"),
             done ? QStringList{QString("OpAddResize 0 3 %1 %2").arg(start).arg(start + length)} : QStringList());
    QCOMPARE(b.dialog->isVisible(), !done);
    if (done)
        QCOMPARE(b.dialog->result(), int(QDialog::Accepted));
}

TESSARY_TEST_CLASS(TestCResizePartitionDlg)
#include "TestCResizePartitionDlg.moc"
