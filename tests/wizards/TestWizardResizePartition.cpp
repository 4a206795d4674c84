/*
 * Drives the partition-resizing wizard through Qt widgets and checks what it shows, what request
 * it computes and what reaches the engine. Most tests load made-up disks into a fake engine, walk
 * to the size page, type into a box or emit the drag signals, and compare the resulting record in
 * sectors with hand-computed numbers. The request then travels from the size page over the confirm
 * page to a worker that queues and commits it, so tests that commit wait for the page change or
 * the box that follows. Two data-driven tests instead run against a disk image and examine the
 * written result with command-line tools. The wizard pages have to be walked in order: welcome 0,
 * choice 1, size 2, confirm 3, progress 4, finish 5.
 */
#include "WizardSteps.h"
#include "../widgets/EngineFixture.h"
#include "../dialogs/DialogFixtureUrlCatcher.h"
#include "CCommFunction.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskWidget.h"
#include "CLimitSpinBox.h"
#include "CWizardResizePartition.h"
#include "CWizardThread.h"
#include "ModalAnswerer.h"
#include "Globals.h"
#include "ImageFixture.h"
#include "TestRegistry.h"
#include "confirmResizeWizard.h"
#include "progressResizeWizard.h"
#include "setSpaceResizeWizard.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

// Sectors per MB at 512 bytes each: 2048 * 512 = 1,048,576.
const qint64 kMB = 2048;

// Disk 0: C: NTFS with no free space before it, 1,000,000 free, D: FAT32 of 1500 MB (1,000,000
// sectors used), 1000 MB free, E: NTFS (boot), 1,000,000 free at the end. Disk 1: one FAT16
// filling it.
struct ResizeFixture {
    EngineFixture f;

    // smallLength sets the length of the only partition on disk 1. The default of 2097151 is one
    // sector under 1 GB (2097152 sectors), which puts it just below the point where the page
    // switches from MB to GB. tailFree adds free sectors behind the last partition of disk 2.
    explicit ResizeFixture(quint64 smallLength = 2097151, quint64 tailFree = 0)
    {
        // The records have to be contiguous and end with the disk: 63 + 2,000,000 + 1,000,000 +
        // 3,072,000 + 2,048,000 + 2,000,000 + 1,000,000 = 11,120,063 sectors. Changing one length
        // shifts the later starts, and the sector numbers expected throughout the tests with them.
        f.engine.addDisk(0, 11120063ull * 512).records = {
            FakeEngine::record(0, 1, 63, 2000000, PSI_NTFS, 'C', u"System", 1000000),
            FakeEngine::record(0, 2, 2000063, 1000000, PSI_Unallocated),
            FakeEngine::record(0, 3, 3000063, 3072000, PSI_FAT32, 'D', u"DATA", 2072000),
            FakeEngine::record(0, 4, 6072063, 2048000, PSI_Unallocated),
            FakeEngine::record(0, 5, 8120063, 2000000, PSI_NTFS, 'E', u"BOOT", 1500000, PC_Primary, 0x04),
            FakeEngine::record(0, 6, 10120063, 1000000, PSI_Unallocated)};
        // 63 leading sectors plus the partition make up the whole disk, so no free space is left
        // on either side whatever smallLength is.
        f.engine.addDisk(1, (smallLength + 63) * 512).records = {
            FakeEngine::record(1, 1, 63, smallLength, PSI_FAT16, 'F', u"SMALL", 1000)};
        // Disk 2: a small partition at the end of a large free region.
        FakeEngine::Disk &last = f.engine.addDisk(2, (10020063 + tailFree) * 512);
        last.records = {FakeEngine::record(2, 1, 63, 10000000, PSI_Unallocated),
                        FakeEngine::record(2, 2, 10000063, 20000, PSI_NTFS, 'G', u"TAIL", 10000)};
        // With tailFree at 0 no record is added, so the partition really is the last entry rather
        // than being followed by a free region of length zero.
        if (tailFree)
            last.records.push_back(FakeEngine::record(2, 3, 10020063, tailFree, PSI_Unallocated));
        // Resizing has to be in the mask, or the choice page would not enable Next and
        // toSizePage() would fail.
        f.engine.actionMask = AF_Resize | AF_Move | AF_Delete;
        // On disk 0 the used sizes (1,000,000 sectors for C: and D:, 500,000 for E:) lie above
        // this minimum and the regions lie below the maximum. The limits the tests meet there
        // therefore come from the used size and the free neighbours, not from the engine.
        f.engine.limitMinimum = 16065;
        f.engine.limitMaximum = 11000000;
    }
};

// Clicks the real button instead of calling QWizard::next(). A click on a disabled button does
// nothing, so a wrongly disabled Next shows up as a page that did not change.
void next(QWizard &wizard)
{
    wizard.button(QWizard::NextButton)->click();
}

bool nextEnabled(QWizard &wizard)
{
    return wizard.button(QWizard::NextButton)->isEnabled();
}

// Shown, active (the boxes act only on what the user types into the focused box) and on the
// size page with record `record` of disk `disk`.
bool toSizePage(CWizardResizePartition &wizard, int disk, int record)
{
    // The constructor makes the window modal; that is undone before it is shown so that the test
    // can go on driving it without modality in the way.
    wizard.setModal(false);
    wizard.show();
    // Focus can be given to a box only in an active window, and typeInto() relies on that focus.
    // If the window does not become active the helper gives up here instead of failing later on a
    // value.
    QApplication::setActiveWindow(&wizard);
    if (!QTest::qWaitForWindowActive(&wizard))
        return false;
    next(wizard);
    // `record` is the zero-based place in the disk's record list, not the partition number: record
    // 2 of disk 0 is D:, whose part_num is 3.
    CDiskWidget *block = blockOf(wizard.diskBars().at(disk), record);
    if (!block)
        return false;
    block->selectWidget();
    next(wizard);
    // Landing on any other page means that Next was refused for this record, which callers see as
    // false.
    return wizard.currentId() == 2;
}

// The block on the size page that the user drags within the region.
CDiskWidget *sizeBlock(CWizardResizePartition &wizard)
{
    return named<CDiskWidget>(&wizard, "sizeBlock");
}

// The chosen partition's block in the bar that travels along with the pages.
CDiskWidget *chosenBlock(CWizardResizePartition &wizard, int record)
{
    return blockOf(wizard.selectedDiskBar(), record);
}

// The free space the request leaves before and after the partition in its region, in sectors.
qint64 spaceBefore(CWizardResizePartition &wizard)
{
    // The start is cast to signed before the subtraction, so a request that begins before the
    // region gives a negative number in the failure message instead of a huge unsigned one.
    return qint64(wizard.newRecord().StartingOffset) - sizeBlock(wizard)->boundaryMin();
}

qint64 spaceAfter(CWizardResizePartition &wizard)
{
    const PartitionInfo record = wizard.newRecord();
    // Start plus length is the first sector past the partition, and boundaryMax() is likewise the
    // first sector past the region. For untouched D: that is 8,120,063 - (3,000,063 + 3,072,000) =
    // 2,048,000.
    return sizeBlock(wizard)->boundaryMax() - qint64(record.StartingOffset + record.PartitionLength);
}

// Sets a value as if the user had entered it. The value arrives in one step, so this does not
// exercise half-typed text; the tests that need that use clickInto() and typeOver().
void typeInto(QDoubleSpinBox *box, double value)
{
    box->setFocus(Qt::OtherFocusReason);
    // Focus must be there before setValue(), since a change in an unfocused box is not treated as
    // user input. On failure this macro returns from the helper alone, and the calling test runs
    // on with the failure already recorded.
    QTRY_VERIFY(box->hasFocus());
    box->setValue(value);
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. Because the class is declared in a .cpp file, the generated .moc has to be
// included at the end of that file.
class TestWizardResizePartition : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and every data row. Both settings are global to the process, so a
    // value left by one test would otherwise carry over into the next.
    void init() { G_WinPEMode = 0; CCommFunction::instance()->setMsgBoxResult(0); }

    void windowAndPages();
    void choiceGate_data();
    void choiceGate();
    void sizePageStartsFromTheNeighbourhood_data();
    void sizePageStartsFromTheNeighbourhood();
    void typedNewSize_data();
    void typedNewSize();
    void typedFreeSpaceMovesThePartition();
    void typingIsTakenWhenFinished_data();
    void typingIsTakenWhenFinished();
    void unitSwitchKeepsTheValues();
    void dragOfTheSizeBlock();
    void blockFollowsItsRecordPastADroppedGap();
    void barTravelsAndComesBack();
    void queuesTheComputedSectorsAndFinishes();
    void failureBox_data();
    void failureBox();
    void restartQuestionHoldsTheFinishPage();
    void resizesOnTheEngineStandIn_data();
    void resizesOnTheEngineStandIn();
    void resizesALogicalOnTheEngineStandIn_data();
    void resizesALogicalOnTheEngineStandIn();
    void typedPastALimitEndsAtIt_data();
    void typedPastALimitEndsAtIt();
};

// Checks what the user sees before doing anything: window, page ids, titles, and one bar per disk
// of the fixture.
void TestWizardResizePartition::windowAndPages()
{
    ResizeFixture fx;
    QVERIFY(fx.f.load());
    QWidget launcher;
    CWizardResizePartition wizard(&launcher, 0);  // as the launcher opens it
    QCOMPARE(wizard.parentWidget(), &launcher);
    QCOMPARE(wizard.windowTitle(), QString("Resize Partition Wizard"));
    QCOMPARE(wizard.size(), QSize(633, 449));
    QVERIFY(wizard.isModal());
    QCOMPARE(wizard.pageIds(), QList<int>({0, 1, 2, 3, 4, 5}));
    QCOMPARE(wizard.page(0)->title(), QString("Welcome to the Resize Partition Wizard"));
    QCOMPARE(wizard.page(1)->title(), QString("Which Partition to Resize"));
    QCOMPARE(wizard.page(2)->title(), QString("New Partition Size and Location"));
    // The button text belongs to the confirm page alone, because pressing Next there is the step
    // that starts the work.
    QCOMPARE(wizard.page(3)->buttonText(QWizard::NextButton), QString("Resize now"));
    QCOMPARE(wizard.page(5)->title(), QString("Resize Partition Finished"));
    QCOMPARE(wizard.diskBars().size(), 3);
    // 11,120,063 sectors / 2,097,152 per GB = 5.302, shown with two decimals as 5.30.
    QCOMPARE(wizard.diskBars().at(0)->m_label->text(), QString("  Disk0  5.30 GB"));
    QCOMPARE(wizard.m_sizePage->m_unitBoxes[3]->itemText(1), QString("MB"));
}

// Each row names what is chosen on disk 0 and which actions the engine allows at that moment. The
// last two rows allow resizing, so there Next must stay off because no partition is chosen, not
// because of the mask.
void TestWizardResizePartition::choiceGate_data()
{
    QTest::addColumn<int>("record");  // -1: the disk's caption
    QTest::addColumn<quint32>("actions");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("resizable partition") << 2 << quint32(AF_Resize) << true;
    QTest::newRow("partition the engine will not resize") << 2 << quint32(AF_Move | AF_Delete) << false;
    QTest::newRow("free region") << 1 << quint32(AF_Resize) << false;
    QTest::newRow("disk caption") << -1 << quint32(AF_Resize) << false;
}

// Next on the choice page must follow the latest choice. A valid partition on another disk is
// chosen first, so a row expecting false proves that Next was switched off again and not merely
// left off.
void TestWizardResizePartition::choiceGate()
{
    QFETCH(int, record);
    QFETCH(quint32, actions);
    QFETCH(bool, enabled);
    ResizeFixture fx;
    QVERIFY(fx.f.load());
    CWizardResizePartition wizard;
    wizard.setModal(false);
    wizard.show();
    next(wizard);
    // A first choice on the other disk, which the second one unmarks.
    CDiskWidget *other = blockOf(wizard.diskBars().at(1), 0);
    other->selectWidget();
    QVERIFY(nextEnabled(wizard));
    // The mask changes after the disks are loaded and the wizard is built, so the row passes only
    // if the allowed actions are asked for when a partition is chosen.
    fx.f.engine.actionMask = actions;
    if (record < 0)
        QTest::mouseClick(wizard.diskBars().at(0)->m_label, Qt::LeftButton);
    else
        blockOf(wizard.diskBars().at(0), record)->selectWidget();
    QCOMPARE(nextEnabled(wizard), enabled);
    // One choice holds across all bars: choosing on disk 0, even just its caption, has to clear
    // the mark on disk 1.
    QVERIFY(!other->m_selected);
}

// A region is the partition plus the free space touching it on either side. The unit column is 0
// for GB and 1 for MB and depends on the partition's length: 2,097,152 sectors open in GB, one
// sector less opens in MB.
void TestWizardResizePartition::sizePageStartsFromTheNeighbourhood_data()
{
    QTest::addColumn<int>("disk");
    QTest::addColumn<int>("record");
    QTest::addColumn<quint64>("smallLength");
    QTest::addColumn<qint64>("regionStart");
    QTest::addColumn<qint64>("regionEnd");
    QTest::addColumn<qint64>("freeBefore");
    QTest::addColumn<qint64>("freeAfter");
    QTest::addColumn<int>("unit");
    QTest::addColumn<bool>("boot");
    QTest::addColumn<quint64>("tailFree");
    QTest::addColumn<int>("blockX");  // -1: from the free space before
    // D: lies between two free regions: 1,000,000 + 3,072,000 + 2,048,000 = 6,120,000 sectors,
    // which is 8,120,063 - 2,000,063. At 1.46 GB it opens in GB.
    QTest::newRow("free on both sides") << 0 << 2 << 2097151ull << qint64(2000063) << qint64(8120063)
                                        << qint64(1000000) << qint64(2048000) << 0 << false << 0ull << -1;
    QTest::newRow("free only after") << 0 << 0 << 2097151ull << qint64(63) << qint64(3000063) << qint64(0)
                                     << qint64(1000000) << 1 << false << 0ull << -1;
    QTest::newRow("boot partition") << 0 << 4 << 2097151ull << qint64(6072063) << qint64(11120063)
                                    << qint64(2048000) << qint64(1000000) << 1 << true << 0ull << -1;
    QTest::newRow("no free neighbour, one sector under a GB") << 1 << 0 << 2097151ull << qint64(63)
                                                              << qint64(2097214) << qint64(0) << qint64(0) << 1
                                                              << false << 0ull << -1;
    QTest::newRow("no free neighbour, exactly a GB") << 1 << 0 << 2097152ull << qint64(63) << qint64(2097215)
                                                     << qint64(0) << qint64(0) << 0 << false << 0ull << -1;
    // The block would start less than 9 pixels from the frame's right end.
    QTest::newRow("at the far end, nothing after") << 2 << 1 << 2097151ull << qint64(63) << qint64(10020063)
                                                   << qint64(10000000) << qint64(0) << 1 << false << 0ull << 566;
    // With 100 free sectors behind it the block has to sit one pixel further left than in the row
    // before, so that it does not touch the frame's end.
    QTest::newRow("at the far end, free after") << 2 << 1 << 2097151ull << qint64(63) << qint64(10020163)
                                                << qint64(10000000) << qint64(100) << 1 << false << 100ull << 565;
}

// Checks the size page as it opens, before any input: the region, the numbers and units in the
// boxes, which boxes may be edited, and where the block is drawn.
void TestWizardResizePartition::sizePageStartsFromTheNeighbourhood()
{
    QFETCH(int, disk);
    QFETCH(int, record);
    QFETCH(quint64, smallLength);
    QFETCH(qint64, regionStart);
    QFETCH(qint64, regionEnd);
    QFETCH(qint64, freeBefore);
    QFETCH(qint64, freeAfter);
    QFETCH(int, unit);
    QFETCH(bool, boot);
    QFETCH(quint64, tailFree);
    QFETCH(int, blockX);
    ResizeFixture fx(smallLength, tailFree);
    QVERIFY(fx.f.load());
    CWizardResizePartition wizard;
    QVERIFY(toSizePage(wizard, disk, record));
    QCOMPARE(sizeBlock(wizard)->boundaryMin(), regionStart);
    QCOMPARE(sizeBlock(wizard)->boundaryMax(), regionEnd);
    QCOMPARE(spaceBefore(wizard), freeBefore);
    QCOMPARE(spaceAfter(wizard), freeAfter);
    // Opening the page is not a change, so there is nothing to go on with yet.
    QVERIFY(!nextEnabled(wizard));

    setSpaceResizeWizard *page = wizard.m_sizePage;
    for (QComboBox *box : page->m_unitBoxes)
        QCOMPARE(box->currentIndex(), unit);
    // Sectors per shown unit: 2,097,152 for GB (index 0), 2048 for MB (index 1).
    const double perUnit = unit == 0 ? 2097152.0 : 2048.0;
    const PartitionInfo chosen = wizard.selectedRecord();
    // The box holds a value rounded to two decimals, so the expected one goes through the same
    // rounding: 3,072,000 / 2,097,152 = 1.4648 becomes 1.46. A comparison with the unrounded
    // quotient would fail.
    QCOMPARE(page->m_sizeBeforeBox->value(), QString::number(chosen.PartitionLength / perUnit, 'f', 2).toDouble());
    QCOMPARE(page->m_newSizeBox->value(), page->m_sizeBeforeBox->value());
    QCOMPARE(page->m_freeBeforeBox->value(), QString::number(freeBefore / perUnit, 'f', 2).toDouble());
    QCOMPARE(page->m_freeAfterBox->value(), QString::number(freeAfter / perUnit, 'f', 2).toDouble());
    QVERIFY(!page->m_sizeBeforeBox->isEnabled());
    // A boot partition must keep its start, so neither free-space box can be edited; its size
    // still can.
    QCOMPARE(page->m_freeBeforeBox->isEnabled(), !boot);
    QCOMPARE(page->m_freeAfterBox->isEnabled(), !boot);
    // The largest size is the whole region, except for a boot partition, which cannot take the
    // space before it: 5,048,000 - 2,048,000 = 3,000,000 sectors, shown as 1464.84 MB.
    const qint64 top = boot ? regionEnd - regionStart - freeBefore : regionEnd - regionStart;
    QCOMPARE(page->m_newSizeBox->maximum(), QString::number(top / perUnit, 'f', 2).toDouble());

    CDiskWidget *block = sizeBlock(wizard);
    QCOMPARE(block->parentWidget(), page->m_blockFrame);
    // The region is scaled to 575 pixels and the position is cut to whole pixels. For D:,
    // 1,000,000 / (6,120,000 / 575) = 93.95 gives 93.
    QCOMPARE(block->x(), blockX >= 0 ? blockX : int(freeBefore / (double(regionEnd - regionStart) / 575.0)));
    QCOMPARE(block->boundaryMin(), regionStart);
    QCOMPARE(block->boundaryMax(), regionEnd);
    // Used size is length minus free sectors, 3,072,000 - 2,072,000 = 1,000,000 for D:. It is the
    // lower limit for shrinking.
    QCOMPARE(block->getUsedSize(), qint64(chosen.PartitionLength - chosen.FreeSectors));
    // The comparison is repeated while events are processed, giving the layout time to settle.
    // Joining the list makes a failure print every entry.
    QTRY_COMPARE(squeezed(page).join(" | "), QString());
}

// For every row newSize + freeBefore + freeAfter must add up to the region of 6,120,000 sectors.
// leftEdge says which edge the wizard is expected to mark as the moving one.
void TestWizardResizePartition::typedNewSize_data()
{
    QTest::addColumn<double>("typedMB");
    QTest::addColumn<qint64>("newSize");
    QTest::addColumn<qint64>("freeBefore");
    QTest::addColumn<qint64>("freeAfter");
    QTest::addColumn<bool>("leftEdge");
    // D: 3,072,000 sectors with 1,000,000 free before and 2,048,000 (1000 MB) free after it.
    QTest::newRow("grow into the space after") << 2000.0 << qint64(4096000) << qint64(1000000) << qint64(1024000)
                                               << false;
    QTest::newRow("shrink") << 1000.0 << qint64(2048000) << qint64(1000000) << qint64(3072000) << false;
    // 2800 MB is 5,734,400 sectors, more than the 5,120,000 available without moving the start.
    // The end goes to the region's end and the start moves left until 6,120,000 - 5,734,400 =
    // 385,600 sectors remain in front.
    QTest::newRow("beyond the space after moves the start") << 2800.0 << qint64(5734400) << qint64(385600)
                                                           << qint64(0) << true;
    // The boundary case: 2500 MB = 5,120,000 sectors is exactly D: plus the space after it. The
    // start does not change, yet the left edge is the one marked.
    QTest::newRow("exactly up to the region end keeps the start") << 2500.0 << qint64(5120000) << qint64(1000000)
                                                                  << qint64(0) << true;
    // 100 MB is 204,800 sectors, less than the 1,000,000 in use, so the used size is taken and
    // 4,120,000 sectors become free behind it.
    QTest::newRow("below the used size gives the used size") << 100.0 << qint64(1000000) << qint64(1000000)
                                                             << qint64(4120000) << false;
}

// A new size takes space after the partition first and moves the start only when that runs out.
// The test follows one typed size into the request, the other boxes and the bar's block, which
// must all agree.
void TestWizardResizePartition::typedNewSize()
{
    QFETCH(double, typedMB);
    QFETCH(qint64, newSize);
    QFETCH(qint64, freeBefore);
    QFETCH(qint64, freeAfter);
    QFETCH(bool, leftEdge);
    ResizeFixture fx;
    QVERIFY(fx.f.load());
    CWizardResizePartition wizard;
    QVERIFY(toSizePage(wizard, 0, 2));
    // D: opens in GB; the rows are in MB, so the unit has to be switched before typing or 2000
    // would mean 2000 GB.
    wizard.m_sizePage->m_unitBoxes[1]->setCurrentIndex(1);
    typeInto(wizard.m_sizePage->m_newSizeBox, typedMB);
    QCOMPARE(spaceBefore(wizard), freeBefore);
    QCOMPARE(spaceAfter(wizard), freeAfter);
    QCOMPARE(chosenBlock(wizard, 2)->isResizingLeft(), leftEdge);
    QCOMPARE(chosenBlock(wizard, 2)->isResizingRight(), !leftEdge);
    QCOMPARE(wizard.newRecord().StartingOffset, quint64(2000063 + freeBefore));
    QCOMPARE(wizard.newRecord().PartitionLength, quint64(newSize));
    QVERIFY(nextEnabled(wizard));
    // The box is rewritten with the size really taken. After the row that types 100 it reads
    // 488.28, which is 1,000,000 / 2048.
    QCOMPARE(wizard.m_sizePage->m_newSizeBox->value(), QString::number(newSize / 2048.0, 'f', 2).toDouble());
    QCOMPARE(wizard.m_sizePage->m_freeAfterBox->value(), QString::number(freeAfter / 2048.0, 'f', 2).toDouble());

    // The bar that travelled along shows the partition where it will be.
    CDiskWidget *moved = chosenBlock(wizard, 2);
    QCOMPARE(moved->getStart(), qint64(2000063 + freeBefore));
    QCOMPARE(moved->getLength(), newSize);
}

// A free-space box shifts the whole partition: the length stays at 3,072,000 sectors, and what one
// side gains the other loses, with both sides together remaining 3,048,000.
void TestWizardResizePartition::typedFreeSpaceMovesThePartition()
{
    ResizeFixture fx;
    QVERIFY(fx.f.load());
    CWizardResizePartition wizard;
    QVERIFY(toSizePage(wizard, 0, 2));
    wizard.m_sizePage->m_unitBoxes[0]->setCurrentIndex(1);
    // Switching the unit at one box switches the others too, so the free-space boxes filled below
    // are read in MB.
    QCOMPARE(wizard.m_sizePage->m_unitBoxes[1]->currentIndex(), 1);

    typeInto(wizard.m_sizePage->m_freeBeforeBox, 100.0);  // 204,800 sectors
    QCOMPARE(spaceBefore(wizard), qint64(204800));
    // 6,120,000 - 204,800 - 3,072,000 = 2,843,200.
    QCOMPARE(spaceAfter(wizard), qint64(2843200));
    QVERIFY(chosenBlock(wizard, 2)->isMovedWhole());
    QCOMPARE(wizard.newRecord().StartingOffset, quint64(2204863));
    QCOMPARE(wizard.newRecord().PartitionLength, quint64(3072000));
    QVERIFY(nextEnabled(wizard));

    typeInto(wizard.m_sizePage->m_freeAfterBox, 0.0);
    QCOMPARE(spaceAfter(wizard), qint64(0));
    QCOMPARE(spaceBefore(wizard), qint64(3048000));

    // Back to where it was: nothing left to do.
    typeInto(wizard.m_sizePage->m_freeAfterBox, 1000.0);
    QCOMPARE(spaceAfter(wizard), qint64(2048000));
    QCOMPARE(spaceBefore(wizard), qint64(1000000));
    // Next depends on the difference from the original record, not on whether something was typed.
    // 1000 MB is exactly 2,048,000 sectors, so the original place is hit to the sector.
    QVERIFY(!nextEnabled(wizard));
}

void TestWizardResizePartition::typingIsTakenWhenFinished_data()
{
    QTest::addColumn<QString>("box");     // "size", "before" or "after"
    QTest::addColumn<QString>("text");    // typed in GB, key by key
    QTest::addColumn<QString>("finish");  // "Return", "Tab" or "Next"
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");

    // D: 3,072,000 sectors (1.46 GB) with 1,000,000 free before and 2,048,000 free after it.
    QTest::newRow("1.15 GB, Return") << "size" << "1.15" << "Return" << qint64(3000063) << qint64(2411724);
    QTest::newRow("1.25 GB, the focus leaves") << "size" << "1.25" << "Tab" << qint64(3000063) << qint64(2621440);
    QTest::newRow("1.05 GB, Next") << "size" << "1.05" << "Next" << qint64(3000063) << qint64(2202009);
    // 0.15 GB is 314,572 sectors, so the start becomes 2,000,063 + 314,572 = 2,314,635.
    QTest::newRow("0.15 GB before it, Return") << "before" << "0.15" << "Return" << qint64(2314635) << qint64(3072000);
    // 0.05 GB is 104,857 sectors left at the end, so the start is 8,120,063 - 104,857 - 3,072,000
    // = 4,943,206.
    QTest::newRow("0.05 GB after it, Next") << "after" << "0.05" << "Next" << qint64(4943206) << qint64(3072000);
    // The size it has, typed again: no change, so Next goes away again.
    QTest::newRow("the same size, Return") << "size" << "1.46" << "Return" << qint64(3000063) << qint64(3072000);
    // Less than the 1,000,000 sectors in use: the box then shows the used size (0.48).
    QTest::newRow("below the used size, Return") << "size" << "0.15" << "Return" << qint64(3000063) << qint64(1000000);
}

// A size is typed key by key into the focused box: the box shows what is typed, untouched, and
// only when the user is done (Return, Tab, Next) do the partition and the other boxes follow.
void TestWizardResizePartition::typingIsTakenWhenFinished()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, finish);
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    ResizeFixture fx;
    QVERIFY(fx.f.load());
    CWizardResizePartition wizard;
    QVERIFY(toSizePage(wizard, 0, 2));
    setSpaceResizeWizard *page = wizard.m_sizePage;
    QCOMPARE(page->m_unitBoxes[1]->currentIndex(), 0);
    QDoubleSpinBox *typed = box == "size" ? page->m_newSizeBox
                          : box == "before" ? page->m_freeBeforeBox : page->m_freeAfterBox;
    QVERIFY(!nextEnabled(wizard));

    QVERIFY(clickInto(typed));
    typeOver(text);
    QCOMPARE(typed->cleanText(), text);
    // While keys are still coming in the request must stay untouched. Taking each key at once
    // would apply the leading "1" of "1.15" as a size of its own.
    QCOMPARE(wizard.newRecord().StartingOffset, quint64(3000063));
    QCOMPARE(wizard.newRecord().PartitionLength, quint64(3072000));
    // Nothing else has followed yet.
    if (typed != page->m_newSizeBox)
        QCOMPARE(page->m_newSizeBox->cleanText(), QString("1.46"));
    if (typed != page->m_freeAfterBox)
        QCOMPARE(page->m_freeAfterBox->cleanText(), QString("0.98"));
    // Next is already enabled although the request has not changed, since otherwise the user could
    // not finish the typing by clicking it.
    QVERIFY(nextEnabled(wizard));

    // Both watchers have to exist before the finishing key, so that a help page or a box opened by
    // that key is recorded.
    DialogFixtureUrlCatcher browser;
    ModalAnswerer boxes;
    if (finish == "Next") {
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
        // The click has to take the typed text first and change the page afterwards; the request
        // checked below shows whether the text got in.
        QCOMPARE(wizard.currentId(), 3);
    } else {
        const bool changed = length != 3072000 || start != 3000063;
        // The key goes to whatever widget holds the focus, as a real key press would, not directly
        // to the typed box.
        QTest::keyClick(QApplication::focusWidget(), finish == "Tab" ? Qt::Key_Tab : Qt::Key_Return);
        // Return takes the size, then goes on as Next would: only when there is a change.
        QCOMPARE(wizard.currentId(), finish == "Return" && changed ? 3 : 2);
        // Retyping the same size leaves the size page with Next off. After a real change Next is
        // on, be it on the size page (Tab) or on the confirm page (Return).
        QCOMPARE(nextEnabled(wizard), changed);
    }
    // Nothing else opens: no help page, no box.
    QCOMPARE(browser.urls, QList<QUrl>());
    QVERIFY2(boxes.seen().isEmpty(), qPrintable(boxes.seen().value(0).title));
    QCOMPARE(wizard.newRecord().StartingOffset, quint64(start));
    QCOMPARE(wizard.newRecord().PartitionLength, quint64(length));
    // The other boxes followed, the bar shows the partition where it will lie.
    const qint64 before = start - 2000063;
    QCOMPARE(page->m_newSizeBox->cleanText(), QString::number(length / 2097152.0, 'f', 2));
    QCOMPARE(page->m_freeBeforeBox->cleanText(), QString::number(before / 2097152.0, 'f', 2));
    QCOMPARE(page->m_freeAfterBox->cleanText(), QString::number((8120063 - start - length) / 2097152.0, 'f', 2));
    QCOMPARE(chosenBlock(wizard, 2)->getStart(), start);
    QCOMPARE(chosenBlock(wizard, 2)->getLength(), length);
}

// The unit is a way of showing the sectors, so switching it must change the numbers, the step and
// the block's text but not the request.
void TestWizardResizePartition::unitSwitchKeepsTheValues()
{
    ResizeFixture fx;
    QVERIFY(fx.f.load());
    CWizardResizePartition wizard;
    QVERIFY(toSizePage(wizard, 0, 2));
    setSpaceResizeWizard *page = wizard.m_sizePage;
    // The arrow step is 1.0 in GB and 7.8 in MB.
    QCOMPARE(page->m_newSizeBox->singleStep(), 1.0);

    // The switch is made at box 2 here and at box 3 further down, so the boxes are shown to follow
    // one another whichever was used.
    page->m_unitBoxes[2]->setCurrentIndex(1);
    for (QComboBox *box : page->m_unitBoxes)
        QCOMPARE(box->currentIndex(), 1);
    // Shown in MB, not clamped to the ranges the GB boxes had.
    QCOMPARE(page->m_freeAfterBox->value(), 1000.0);
    QCOMPARE(page->m_newSizeBox->value(), 1500.0);
    QCOMPARE(page->m_sizeBeforeBox->value(), 1500.0);
    for (QDoubleSpinBox *box : {page->m_sizeBeforeBox, page->m_newSizeBox, page->m_freeBeforeBox, page->m_freeAfterBox})
        QCOMPARE(box->singleStep(), 7.8);
    QVERIFY(sizeBlock(wizard)->m_fixedSizeUnit);
    QVERIFY(sizeBlock(wizard)->sizeText().contains(" M "));
    // Nothing moved.
    QCOMPARE(spaceBefore(wizard), qint64(1000000));
    // The rewritten boxes emit value changes of their own; taken as input, they would count as a
    // change and enable Next.
    QVERIFY(!nextEnabled(wizard));

    page->m_unitBoxes[3]->setCurrentIndex(0);
    QCOMPARE(page->m_newSizeBox->singleStep(), 1.0);
    QCOMPARE(page->m_freeBeforeBox->singleStep(), 1.0);
    QVERIFY(sizeBlock(wizard)->sizeText().contains(" G "));
}

// Plays a drag through the block's signals instead of mouse moves. Changed reports the position
// while dragging and updates the boxes; ApplyChanged comes on release and makes it the request.
void TestWizardResizePartition::dragOfTheSizeBlock()
{
    ResizeFixture fx;
    QVERIFY(fx.f.load());
    CWizardResizePartition wizard;
    QVERIFY(toSizePage(wizard, 0, 2));
    CDiskWidget *block = sizeBlock(wizard);
    // While it is dragged the block has the focus and places itself.
    block->setFocus();
    QTRY_VERIFY(block->hasFocus());
    // Marks the left edge as the one being dragged. The mark has to reach the bar's block on
    // release, which isResizingLeft() checks below.
    block->setChangeMarks(true, false, false);
    // The numbers are the new start, the length and the used size. Before it: 2,500,063 -
    // 2,000,063 = 500,000 sectors; after it: 6,120,000 - 500,000 - 3,500,000 = 2,120,000.
    emit block->Changed(block->getIndex(), 2500063, 3500000, 1000000);
    setSpaceResizeWizard *page = wizard.m_sizePage;
    QCOMPARE(page->m_freeBeforeBox->value(), QString::number(500000 / 2097152.0, 'f', 2).toDouble());
    QCOMPARE(page->m_newSizeBox->value(), QString::number(3500000 / 2097152.0, 'f', 2).toDouble());
    QCOMPARE(page->m_freeAfterBox->value(), QString::number(2120000 / 2097152.0, 'f', 2).toDouble());
    QVERIFY(!nextEnabled(wizard));  // nothing is taken over until the button is released
    emit block->ApplyChanged(block->getIndex(), 2500063, 3500000, 1000000);
    QCOMPARE(wizard.newRecord().StartingOffset, 2500063ull);
    QCOMPARE(wizard.newRecord().PartitionLength, 3500000ull);
    QCOMPARE(spaceBefore(wizard), qint64(500000));
    QCOMPARE(spaceAfter(wizard), qint64(2120000));
    QVERIFY(chosenBlock(wizard, 2)->isResizingLeft());
    QVERIFY(nextEnabled(wizard));
    // The travelling bar has a free block of 500,000 sectors before the partition now.
    CDiskBar *bar = wizard.diskBars().at(0);
    const int at = bar->m_widgets.indexOf(chosenBlock(wizard, 2));
    // The partition must not be the bar's first block, or the lookup of its left neighbour below
    // would go out of range.
    QVERIFY(at > 0);
    QCOMPARE(bar->m_widgets.at(at - 1)->getLength(), 500000);
}

// Record indexes and block indexes differ once a record gets no block. Here record 1 is block 0,
// so code that used one index for the other would resize or draw the wrong entry.
void TestWizardResizePartition::blockFollowsItsRecordPastADroppedGap()
{
    // The 100-sector gap before the partition is too small for a block of its own, so the
    // partition's block is the bar's first.
    EngineFixture f;
    f.engine.addDisk(0, 3000163ull * 512).records = {FakeEngine::record(0, 1, 63, 100, PSI_Unallocated),
                                                     FakeEngine::record(0, 2, 163, 2000000, PSI_NTFS, 'C', u"", 500000),
                                                     FakeEngine::record(0, 3, 2000163, 1000000, PSI_Unallocated)};
    f.engine.actionMask = AF_Resize;
    f.engine.limitMinimum = 16065;
    f.engine.limitMaximum = 3000000;
    QVERIFY(f.load());
    CWizardResizePartition wizard;
    QCOMPARE(blockOf(wizard.diskBars().at(0), 1), wizard.diskBars().at(0)->m_widgets.at(0));
    QVERIFY(toSizePage(wizard, 0, 1));
    QCOMPARE(wizard.selectedRecord().part_num, 2u);
    QCOMPARE(chosenBlock(wizard, 1)->getStart(), 163);
    // The gap has no block, but its 100 sectors still belong to the region, which starts at 63 and
    // not at the partition's start of 163.
    QCOMPARE(sizeBlock(wizard)->boundaryMin(), qint64(63));
    QCOMPARE(spaceBefore(wizard), qint64(100));
    // 1000 MB is 2,048,000 sectors, 48,000 more than now. The space behind covers that, so the
    // start stays at 163.
    typeInto(wizard.m_sizePage->m_newSizeBox, 1000.0);  // MB
    QCOMPARE(chosenBlock(wizard, 1)->getStart(), 163);
    QCOMPARE(chosenBlock(wizard, 1)->getLength(), 2048000);
    QCOMPARE(wizard.getPartNum(), 2);
}

// There is one bar object per disk, and it is handed from page to page by changing its parent.
// Going back must return it to its holder, enabled and without the preview, or the choice page
// would show a layout that does not exist.
void TestWizardResizePartition::barTravelsAndComesBack()
{
    ResizeFixture fx;
    QVERIFY(fx.f.load());
    CWizardResizePartition wizard;
    QVERIFY(toSizePage(wizard, 0, 2));
    CDiskBar *bar = wizard.diskBars().at(0);
    QCOMPARE(bar->parentWidget(), wizard.m_sizePage->m_afterFrame);
    // Outside the choice page the bar is a picture of the result, so it must not take clicks.
    QVERIFY(!bar->isEnabled());
    wizard.m_sizePage->m_unitBoxes[1]->setCurrentIndex(1);
    typeInto(wizard.m_sizePage->m_newSizeBox, 1000.0);
    next(wizard);
    QCOMPARE(wizard.currentId(), 3);
    QCOMPARE(bar->parentWidget(), wizard.m_confirmPage->m_afterFrame);
    // The confirm page shows the old state in a second bar, since the travelling one already shows
    // the new state: 3,072,000 sectors before against 2,048,000 after.
    CDiskBar *before = wizard.m_confirmPage->m_beforeFrame->findChild<CDiskBar *>();
    QVERIFY(before);
    QCOMPARE(before->parentWidget(), wizard.m_confirmPage->m_beforeFrame);
    QCOMPARE(blockOf(before, 2)->getLength(), 3072000);
    QTRY_COMPARE(squeezed(wizard.currentPage()).join(" | "), QString());

    wizard.back();
    QCOMPARE(bar->parentWidget(), wizard.m_sizePage->m_afterFrame);
    // One step back keeps the request, so the user can adjust it.
    QCOMPARE(wizard.newRecord().PartitionLength, quint64(2048000));
    wizard.back();
    QCOMPARE(wizard.currentId(), 1);
    QCOMPARE(bar->parentWidget(), wizard.diskBarHolders().at(0));
    QVERIFY(bar->isEnabled());
    // Going back as far as the choice page drops the choice too; Next waits for a new one.
    QVERIFY(!nextEnabled(wizard));
    // The preview is gone: the bar shows the disk as cached.
    QCOMPARE(blockOf(bar, 2)->getLength(), 3072000);
    blockOf(bar, 0)->selectWidget();
    QVERIFY(nextEnabled(wizard));
    next(wizard);
    // Choosing C: now must start from its own region and length, with nothing left over from D:'s
    // shrunken size.
    QCOMPARE(sizeBlock(wizard)->boundaryMin(), qint64(63));
    QCOMPARE(wizard.newRecord().PartitionLength, quint64(2000000));
}

// Follows one request to the end on the fake engine: the sectors queued, the summary text, the
// progress events and the closing of the wizard.
void TestWizardResizePartition::queuesTheComputedSectorsAndFinishes()
{
    ResizeFixture fx;
    QVERIFY(fx.f.load());
    // These notifications are played back during the commit, so the progress page sees a
    // beginning, some progress and an end.
    fx.f.engine.setCallbacks("OpCommit", {{Nt_OpBegin, 2}, {Nt_OpInitProgress, 10}, {Nt_OpProgress, 3}, {Nt_OpEnd}});
    CWizardResizePartition wizard;
    QVERIFY(toSizePage(wizard, 0, 2));
    wizard.m_sizePage->m_unitBoxes[1]->setCurrentIndex(1);
    // 123.45 * 2048 = 252,825.6, cut to 252,825.
    typeInto(wizard.m_sizePage->m_freeBeforeBox, 123.45);  // 252,825 sectors: no alignment
    next(wizard);
    next(wizard);
    QCOMPARE(wizard.currentId(), 4);
    const QStringList summary = wizard.m_progressPage->m_summary->toPlainText().split('\n');
    QCOMPARE(summary, QStringList({"Partition Type: Primary", "Volume: DATA", "Hard Disk Drive: Disk 0",
                                   "Partition Size: 1.46 GB -> 1.46 GB", "Drive Letter: D", "File Type: FAT32",
                                   "Cluster size: 4K"}));
    // The commit runs on the worker, so the finish page appears some time after the click and has
    // to be waited for.
    QTRY_COMPARE(wizard.currentId(), 5);
    // Disk, partition number, first sector and the sector after the last: 2,000,063 + 252,825 =
    // 2,252,888, and 3,072,000 more gives 5,324,888. The engine receives the computed sectors
    // without rounding.
    QCOMPARE(fx.f.calls("OpAddResize"), QStringList({"OpAddResize 0 3 2252888 5324888"}));
    QCOMPARE(fx.f.engine.callCount("OpCommit"), 1);
    QCOMPARE(wizard.m_progressPage->m_totalBar->value(), 99);
    // The sink must be unregistered by the end, since the engine would otherwise go on reporting
    // to a page that is about to be destroyed.
    QVERIFY(!fx.f.engine.registeredSink());
    // On the finish page the Cancel button serves as Finish, and pressing it has to accept the
    // dialog, not reject it.
    QCOMPARE(wizard.button(QWizard::CancelButton)->text(), QString("Finish"));
    wizard.button(QWizard::CancelButton)->click();
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
}

// The commits column tells the two failures apart: when queuing is refused nothing may be
// committed, and a failing commit is tried just once.
void TestWizardResizePartition::failureBox_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("commits");
    QTest::newRow("queuing refused") << "OpAddResize" << 0;
    QTest::newRow("commit failed") << "OpCommit" << 1;
}

// Whichever step fails, the user gets one box with the engine's error text, and closing it ends
// the wizard as rejected.
void TestWizardResizePartition::failureBox()
{
    QFETCH(QString, failing);
    QFETCH(int, commits);
    ResizeFixture fx;
    QVERIFY(fx.f.load());
    fx.f.engine.setResult(failing.toStdString(), -12);
    CWizardResizePartition wizard;
    QVERIFY(toSizePage(wizard, 0, 2));
    wizard.m_sizePage->m_unitBoxes[1]->setCurrentIndex(1);
    typeInto(wizard.m_sizePage->m_newSizeBox, 1000.0);
    next(wizard);
    // The answerer has to be in place before Next is clicked, because the failure box is modal and
    // would otherwise wait for a user.
    ModalAnswerer answerer;
    answerer.answer("Close");
    next(wizard);
    QTRY_VERIFY(!wizard.isVisible());
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QString("Resize Partition Wizard"));
    QVERIFY(answerer.seen().at(0).texts.contains("Failed to resize selected partition!"));
    QVERIFY(answerer.seen().at(0).texts.contains(
        QString("Failed to resize selected partition %1. Please click Close to exit.").arg(GetErrorText(-12))));
    QCOMPARE(fx.f.engine.callCount("OpCommit"), commits);
}

// When the engine asks for a restart during the commit, the wizard asks the user and must then
// stay on the progress page instead of reporting that it finished.
void TestWizardResizePartition::restartQuestionHoldsTheFinishPage()
{
    ResizeFixture fx;
    QVERIFY(fx.f.load());
    fx.f.engine.setCallbacks("OpCommit", {{Nt_Restart2Native}});
    CWizardResizePartition wizard;
    QVERIFY(toSizePage(wizard, 0, 2));
    wizard.m_sizePage->m_unitBoxes[1]->setCurrentIndex(1);
    typeInto(wizard.m_sizePage->m_newSizeBox, 1000.0);
    next(wizard);
    ModalAnswerer answerer;
    answerer.answer("Restart");
    next(wizard);
    QTRY_COMPARE(answerer.seen().size(), 1);
    // With the worker ended, processing events delivers the signals it had queued. Whatever it
    // still had to say has then arrived before the late signal is sent by hand.
    QVERIFY(wizard.worker()->wait(10000));
    QCoreApplication::processEvents();
    // The finish waits for the restart: a late report of it does not leave the progress page.
    emit wizard.worker()->signalShowFinishPage();
    QCOMPARE(wizard.currentId(), 4);
    QCOMPARE(answerer.seen().at(0).title, QString("Resize Partition Wizard"));
    QCOMPARE(fx.f.engine.callCount("OpRestart2Native"), 1);
    // The restart flag lives in a singleton and init() does not reset it, so it is cleared here
    // for the tests that follow.
    CCommFunction::instance()->setRestartFlag(false);
}

// Sizes stay within the reach of the FAT's tables: 22 MB is 45,056 sectors and 21.5 MB is 44,032,
// both under 45,172.
void TestWizardResizePartition::resizesOnTheEngineStandIn_data()
{
    QTest::addColumn<double>("newSizeMB");     // 0: keep the size
    QTest::addColumn<double>("freeBeforeMB");  // -1: keep the place
    // The FAT16 of 41,088 sectors has tables for up to 45,172.
    QTest::newRow("grow into the space after") << 22.0 << -1.0;
    QTest::newRow("move towards the end") << 0.0 << 10.0;
    QTest::newRow("grow and move") << 21.5 << 4.0;
}

// The wizard queues and commits on the engine library the program ships; the image is then
// judged by sfdisk, blkid, fsck.fat and mtools.
void TestWizardResizePartition::resizesOnTheEngineStandIn()
{
    QFETCH(double, newSizeMB);
    QFETCH(double, freeBeforeMB);
    ImageFixture image;
    QVERIFY(image.isValid());
    QVERIFY2(image.make("start=2048, size=41088, type=6\n", 64ll << 20), "sfdisk is one of the build's packages");
    QVERIFY(image.makeFat16(2048, 41088, "DATA"));
    // The checksum of a file written beforehand is compared at the end, which shows that the
    // contents moved along and not just the partition entry.
    const QByteArray sum = image.putRandomFile(2048, "KEEP.BIN", 5000000);
    QVERIFY(!sum.isEmpty());

    QVERIFY(image.load());
    CGetDiskInfo &binding = image.binding;
    quint64 start = 0;
    quint64 length = 0;
    {
        CWizardResizePartition wizard;
        int record = -1;
        const QVector<PartitionInfo> records = binding.getDiskPartList().value(0);
        for (int i = 0; i < records.size(); ++i) {
            // The partition is looked up by its start, because its index depends on whether a free
            // region is listed in front of it.
            if (records.at(i).StartingOffset == 2048 && records.at(i).PartitionType != PSI_Unallocated)
                record = i;
        }
        QVERIFY(record >= 0);
        QVERIFY(toSizePage(wizard, 0, record));
        QCOMPARE(wizard.m_sizePage->m_unitBoxes[1]->currentIndex(), 1);
        if (newSizeMB > 0)
            typeInto(wizard.m_sizePage->m_newSizeBox, newSizeMB);
        if (freeBeforeMB >= 0)
            typeInto(wizard.m_sizePage->m_freeBeforeBox, freeBeforeMB + (2048 - sizeBlock(wizard)->boundaryMin()) / 2048.0);
        // Taken while the wizard still exists; the checks on the image run after it is gone.
        start = wizard.newRecord().StartingOffset;
        length = wizard.newRecord().PartitionLength;
        QVERIFY(nextEnabled(wizard));
        next(wizard);
        ModalAnswerer answerer;
        next(wizard);
        QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), 5, 60000);
        QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.seen().value(0).texts.join('|')));
        QVERIFY(wizard.worker()->wait(10000));
        QCOMPARE(binding.OpGetPendingCount(), 0);
    }
    // The wizard ended with its scope above, and the image is unloaded before outside tools read
    // what was written.
    image.unload();

    if (newSizeMB > 0)
        QCOMPARE(length, quint64(newSizeMB * 2048));
    else
        QCOMPARE(length, quint64(41088));
    if (freeBeforeMB >= 0)
        QVERIFY2(qAbs(qint64(start) - qint64(2048 + freeBeforeMB * 2048)) < 20, qPrintable(QString::number(start)));
    else
        QCOMPARE(start, quint64(2048));

    const QString dump = image.sfdiskDump();
    const QRegularExpressionMatch entry =
        QRegularExpression(QStringLiteral("start=\\s*(\\d+), size=\\s*(\\d+), type=(\\w+)")).match(dump);
    QVERIFY2(entry.hasMatch(), qPrintable(dump));
    QCOMPARE(entry.captured(1).toULongLong(), start);
    QCOMPARE(entry.captured(2).toULongLong(), length);
    QCOMPARE(entry.captured(3), QString("6"));
    QCOMPARE(image.blkidValue(start, "TYPE"), QString("vfat"));
    QCOMPARE(image.blkidValue(start, "LABEL"), QString("DATA"));
    QVERIFY(image.fatIsClean(start, length));
    QCOMPARE(image.fileSum(start, "KEEP.BIN"), sum);
}

// 80 MiB by sfdisk: free space, then a container from 20480 to the end holding two logicals of
// 41,088 sectors: a FAT16 at 22528 (its EBR on the container's first sector; tables for up to
// 45,172 sectors), and an NTFS at 83968 (its EBR at 81920) behind free space in the container
// (63616 .. 81920), with free space after it to the end.
void TestWizardResizePartition::resizesALogicalOnTheEngineStandIn_data()
{
    QTest::addColumn<quint64>("partStart");
    QTest::addColumn<double>("newSizeMB");     // 0: keep the size
    QTest::addColumn<double>("freeBeforeMB");  // -1: keep the place
    QTest::addColumn<quint64>("wantStart");
    QTest::addColumn<quint64>("wantLength");   // 0: as far as its file system reaches
    const quint64 fat = 22528, ntfs = 83968;
    QTest::newRow("after free space in its container: shrink") << ntfs << 15.0 << -1.0 << ntfs << quint64(30720);
    QTest::newRow("after free space in its container: grow into the space after") << ntfs << 30.0 << -1.0 << ntfs << quint64(61440);
    // Its region starts a track after the free space does (20,289 sectors before it); the move
    // stays clear of its old EBR.
    QTest::newRow("after free space in its container: move towards the front") << ntfs << 0.0 << 9.0 << quint64(63616 + 63 + 18432) << quint64(41088);
    QTest::newRow("after free space in its container: move to the front, over its old EBR") << ntfs << 0.0 << 0.0 << quint64(63616 + 63) << quint64(41088);
    QTest::newRow("behind free space before its container: grow") << fat << 21.0 << -1.0 << fat << quint64(43008);
    // 60 MB is 122,880 sectors, more than the tables can address. The expected length is read from
    // the wizard at run time, so the column holds 0.
    QTest::newRow("behind free space before its container: grow past its FAT's reach") << fat << 60.0 << -1.0 << fat << quint64(0);
    QTest::newRow("behind free space before its container: move to the container's front") << fat << 0.0 << 0.0 << quint64(20480 + 63) << quint64(41088);
    QTest::newRow("behind free space before its container: move towards the end") << fat << 0.0 << 5.0 << quint64(20480 + 63 + 10240) << quint64(41088);
}

// Logical partitions need their EBR moved or rewritten together with the data. After each change
// the test checks all three table entries and both file systems, so damage to the untouched
// neighbour is noticed as well.
void TestWizardResizePartition::resizesALogicalOnTheEngineStandIn()
{
    QFETCH(quint64, partStart);
    QFETCH(double, newSizeMB);
    QFETCH(double, freeBeforeMB);
    QFETCH(quint64, wantStart);
    QFETCH(quint64, wantLength);
    ImageFixture image;
    QVERIFY(image.isValid());
    QVERIFY2(image.make("start=20480, size=143360, type=f\nstart=22528, size=41088, type=6\n"
                              "start=83968, size=41088, type=7\n", 80ll << 20),
             "sfdisk is one of the build's packages");
    QVERIFY(image.makeFat16(22528, 41088, "FIRST"));
    const QByteArray fatSum = image.putRandomFile(22528, "KEEP.BIN", 5000000);
    QVERIFY(!fatSum.isEmpty());
    const QByteArray ntfsSum = image.makeNtfsWithFile(83968, 41088, "SECOND", "KEEP.BIN", 3000000);
    QVERIFY(!ntfsSum.isEmpty());

    QVERIFY(image.load());
    CGetDiskInfo &binding = image.binding;
    {
        CWizardResizePartition wizard;
        int record = -1;
        const QVector<PartitionInfo> records = binding.getDiskPartList().value(0);
        for (int i = 0; i < records.size(); ++i) {
            if (records.at(i).StartingOffset == partStart && records.at(i).PartitionType != PSI_Unallocated)
                record = i;
        }
        // Greater than 0, not just found, because the record before it is read next. The rows
        // depend on that record being free space.
        QVERIFY(record > 0);
        QCOMPARE(records.at(record - 1).PartitionType, quint32(PSI_Unallocated));
        QVERIFY(toSizePage(wizard, 0, record));
        if (newSizeMB > 0)
            typeInto(wizard.m_sizePage->m_newSizeBox, newSizeMB);
        if (freeBeforeMB >= 0)
            typeInto(wizard.m_sizePage->m_freeBeforeBox, freeBeforeMB);
        if (wantLength == 0) {
            // The box holds the size where the engine's limit for the FAT is, short of the region.
            const qint64 largest = chosenBlock(wizard, record)->getMaxLength();
            QVERIFY(largest > 41088);
            QVERIFY(largest < sizeBlock(wizard)->boundaryMax() - sizeBlock(wizard)->boundaryMin());
            wantLength = quint64(largest);
            // The box shows the limit with two decimals, so the two may differ by up to half of
            // 0.01 MB.
            QVERIFY(qAbs(wizard.m_sizePage->m_newSizeBox->maximum() - wantLength / 2048.0) < 0.01);
        }
        QCOMPARE(wizard.newRecord().StartingOffset, wantStart);
        QCOMPARE(wizard.newRecord().PartitionLength, wantLength);
        QVERIFY(nextEnabled(wizard));
        next(wizard);
        // A box (the failure box) is closed and shown here rather than left to block the run.
        ModalAnswerer answerer;
        answerer.answer("");
        next(wizard);
        // Waits for either outcome, so a failure box ends the wait at once and its text is printed
        // by the next check, rather than the full minute running out.
        QTRY_VERIFY_WITH_TIMEOUT(wizard.currentId() == 5 || !answerer.seen().isEmpty(), 60000);
        QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.seen().value(0).texts.join('|')));
        QVERIFY(wizard.worker()->wait(10000));
    }
    image.unload();

    const bool fat = partStart == 22528;
    // The partition chosen in the row is expected at its new place and the other one where it was
    // created.
    const quint64 fatStart = fat ? wantStart : 22528, fatLength = fat ? wantLength : 41088;
    const quint64 ntfsStart = fat ? 83968 : wantStart, ntfsLength = fat ? 41088 : wantLength;
    const QString dump = image.sfdiskDump();
    // The numbers are padded to 12 characters because sfdisk aligns them in its dump. The first
    // entry is the container, which must keep its start and size.
    for (const QString &entry : {QString("start=%1, size=%2, type=f").arg(20480, 12).arg(143360, 12),
                                 QString("start=%1, size=%2, type=6").arg(fatStart, 12).arg(fatLength, 12),
                                 QString("start=%1, size=%2, type=7").arg(ntfsStart, 12).arg(ntfsLength, 12)})
        QVERIFY2(dump.contains(entry), qPrintable(entry + " in\n" + dump));
    QVERIFY(image.fatIsClean(fatStart, fatLength));
    QCOMPARE(image.fileSum(fatStart, "KEEP.BIN"), fatSum);
    QVERIFY(image.ntfsIsClean(ntfsStart, ntfsLength));
    QCOMPARE(image.ntfsFileSum(ntfsStart, ntfsLength, "KEEP.BIN"), ntfsSum);
}

// The shown column is the limit rounded to two decimals, while start and length are the exact
// sectors. The two need not convert into each other, and the request has to hold the exact ones.
void TestWizardResizePartition::typedPastALimitEndsAtIt_data()
{
    QTest::addColumn<QString>("box");   // "size", "before" or "after"
    QTest::addColumn<QString>("text");  // typed in GB, key by key
    QTest::addColumn<QString>("key");   // "Tab", "Return" or "Next"
    QTest::addColumn<QString>("shown");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");

    // D: 3,072,000 sectors (1.46 GB, 1,000,000 in use) in a region of 6,120,000 (shown as 2.92,
    // a little more than the region) from 2,000,063; either free space may take up to the 1.45
    // the partition leaves.
    QTest::newRow("size 9.5, Tab") << "size" << "9.5" << "Tab" << "2.92" << qint64(2000063) << qint64(6120000);
    QTest::newRow("size 99999, Return") << "size" << "99999" << "Return" << "2.92" << qint64(2000063)
                                        << qint64(6120000);
    QTest::newRow("size 150.5, Next") << "size" << "150.5" << "Next" << "2.92" << qint64(2000063) << qint64(6120000);
    // Under the box's minimum and the size in use: the size in use, which the box then shows.
    QTest::newRow("size 0, Tab") << "size" << "0" << "Tab" << "0.48" << qint64(3000063) << qint64(1000000);
    // The space left by D: is 3,048,000 sectors, shown as 1.45. The start becomes 2,000,063 +
    // 3,048,000 = 5,048,063, flush with the region's end; converting 1.45 back would leave a gap
    // of about 7,000 sectors.
    QTest::newRow("free before 9.5, Return") << "before" << "9.5" << "Return" << "1.45" << qint64(5048063)
                                             << qint64(3072000);
    QTest::newRow("free after 5, Tab") << "after" << "5" << "Tab" << "1.45" << qint64(2000063) << qint64(3072000);
    QTest::newRow("free before -1, Next") << "before" << "-1" << "Next" << "0.00" << qint64(2000063)
                                          << qint64(3072000);
}

// Typed key by key past a box's limit, the box keeps every key; when the user is done (Tab,
// Return, Next) it holds the limit and the partition takes it. Return, like Next, then goes on
// to the review page.
void TestWizardResizePartition::typedPastALimitEndsAtIt()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, shown);
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    ResizeFixture fx;
    QVERIFY(fx.f.load());
    CWizardResizePartition wizard;
    QVERIFY(toSizePage(wizard, 0, 2));
    setSpaceResizeWizard *page = wizard.m_sizePage;
    QDoubleSpinBox *typed = box == "size" ? page->m_newSizeBox
                          : box == "before" ? page->m_freeBeforeBox : page->m_freeAfterBox;
    QVERIFY(clickInto(typed));
    typeOver(text);
    // The text must still be there in full, so the box may not cut or refuse keys while the user
    // is typing.
    QCOMPARE(typed->cleanText(), text);

    if (key == "Next")
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
    else
        QTest::keyClick(QApplication::focusWidget(), key == "Tab" ? Qt::Key_Tab : Qt::Key_Return);
    QCOMPARE(typed->cleanText(), shown);
    QCOMPARE(wizard.newRecord().StartingOffset, quint64(start));
    QCOMPARE(wizard.newRecord().PartitionLength, quint64(length));
    QCOMPARE(chosenBlock(wizard, 2)->getStart(), start);
    QCOMPARE(chosenBlock(wizard, 2)->getLength(), length);
    // Tab finishes the entry and stays on the size page; the other two keys lead to the confirm
    // page.
    QCOMPARE(wizard.currentId(), key == "Tab" ? 2 : 3);
    if (key != "Tab") {
        // Back on the size page the change is still there, and so is Next.
        QTest::mouseClick(wizard.button(QWizard::BackButton), Qt::LeftButton);
        QCOMPARE(wizard.currentId(), 2);
        QCOMPARE(typed->cleanText(), shown);
        QVERIFY(nextEnabled(wizard));
    }
}

TESSARY_TEST_CLASS(TestWizardResizePartition)
#include "TestWizardResizePartition.moc"
