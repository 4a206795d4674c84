/*
 * Drives the create-partition wizard page by page as a user would and checks what it shows, what
 * request it builds and what ends up on disk. Some tests run on a scripted engine whose free
 * regions, masks and results are set by fixtures and whose calls are recorded; others run the real
 * engine on an image file and read the partition table back afterwards. In both cases the data is
 * loaded first, then the wizard is built, a free record is picked, and pages are passed with Next.
 * The pages carry the ids 1 (choice), 2 (sizes), 3 (format), 4 (review), 5 (work under way) and 6
 * (finished). Lengths and offsets are compared in sectors of 512 bytes, while the boxes show GB or
 * MB rounded to two decimals.
 */
#include "WizardSteps.h"
#include "CDiskBar.h"
#include "CDiskWidget.h"
#include "CLimitSpinBox.h"
#include "CWizardCreatPartition.h"
#include "../widgets/EngineFixture.h"
#include "../dialogs/DialogFixtureUrlCatcher.h"
#include "../dialogs/DialogFixtureWidgets.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"
#include "Globals.h"
#include "ImageFixture.h"
#include "partitionTypeCreatWizard.h"
#include "setSpaceCreatWizard.h"
#include "confirmCreatWizard.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>

namespace {

// Types into a box the way a user does: with the keyboard focus on it.
void type(QWidget *window, QDoubleSpinBox *box, double value)
{
    // Qt gives keyboard focus to a widget in the active window, so the window is activated before
    // the box asks for focus.
    QApplication::setActiveWindow(window);
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // setValue clamps to the box's range and signals the change, so a value past the limit arrives
    // as the limit. If the focus wait above fails, the macro returns here early and the box keeps
    // its old value.
    box->setValue(value);
}

// Gives the keyboard focus to a field and returns it once it has it.
QWidget *focus(QWidget *window, QWidget *field)
{
    QApplication::setActiveWindow(window);
    field->setFocus();
    // The wait ends as soon as focus arrives and gives nullptr on a timeout, so callers can wrap
    // the call in QVERIFY.
    return QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }) ? field : nullptr;
}

// Steps a focused list down with the arrow key until it shows the text.
bool arrowTo(QComboBox *box, const QString &text)
{
    // The keys go to whatever holds the focus, so the caller must have focused the box first. The
    // count bounds the loop: a text that isn't in the list ends it instead of looping forever.
    for (int i = 0; i < box->count() && box->currentText() != text; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // The loop can end by a match or by running out of steps, so the text is compared once more.
    return box->currentText() == text;
}

// The last unallocated region of disk 0 that starts at or behind sector from; -1 without one.
int lastFreeRegionFrom(quint64 from)
{
    // value(0) yields an empty list when there is no disk 0, which makes the result -1.
    const QVector<PartitionInfo> records = G_PVL->getDiskPartList().value(0);
    int region = -1;
    // The result is an index into the disk's record list, the number the pick helpers take, not a
    // partition number. A later match overwrites an earlier one, so the last one wins.
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i).PartitionType == PSI_Unallocated && records.at(i).StartingOffset >= from)
            region = i;
    }
    return region;
}

// Makes and loads a 64 MiB image with one 20 MiB Linux partition; the free region behind it,
// -1 when a step fails.
int loadImageWithFreeTail(ImageFixture &image)
{
    // QTest::qVerify is called directly because the QVERIFY macro contains a bare return, which
    // doesn't compile in a function that returns int. The failure is still recorded, and the -1
    // lets the test stop at its own check.
    if (!QTest::qVerify(image.make("start=2048, size=40960, type=83\n", 64ll << 20), "image.make()",
                        "sfdisk is part of the build's packages", __FILE__, __LINE__)
        || !QTest::qVerify(image.load(), "image.load()", "", __FILE__, __LINE__))
        return -1;
    // The partition covers sectors 2048 to 43007 (2048 + 40960 = 43008), so the search starts at
    // the first sector behind it and skips a free gap in front of the partition.
    return lastFreeRegionFrom(43008);
}

} // namespace

// Qt Test runs the private slots in the order they are declared; a slot ending in _data fills the
// table for the test of the same name, which then runs once per row.
class TestWizardCreatPartition : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and each data row, so a mode left in the global by an
    // earlier test doesn't carry over.
    void init() { G_WinPEMode = 0; }

    void regionTakesInFreeNeighbours_data();
    void regionTakesInFreeNeighbours();
    void selectionNeedsTheCreateBit();
    void cancelAsksOnTheChoicePages();
    void typedSizesStayInsideTheRegion();
    void typedSpaceKeepsItsKeys();
    void draggingTheBlockSetsTheSizes();
    void blockNearTheRightEndIsKeptVisible_data();
    void blockNearTheRightEndIsKeptVisible();
    void formatChoicesReachTheRequest_data();
    void formatChoicesReachTheRequest();
    void engineFailureShowsTheBoxAndCloses_data();
    void engineFailureShowsTheBoxAndCloses();
    void createsAFormattedPartitionOnTheImage_data();
    void createsAFormattedPartitionOnTheImage();
    void typedChoicesSurviveBackAndNext();
    void staysOnItsSideOfTheExtendedEdge_data();
    void staysOnItsSideOfTheExtendedEdge();
    void refusedRequestKeepsEveryChoice();
    void typedPastALimitEndsAtIt_data();
    void typedPastALimitEndsAtIt();
};

// Disk 0: NTFS, free, the free region of the test, free, NTFS. Disk 1: no free space.
struct NeighbourFixture {
    // The constructor only describes the disks. A test can still change masks on f.engine before
    // it calls f.load(), and has to call that before it builds a wizard.
    EngineFixture f;
    explicit NeighbourFixture(quint64 length, quint64 freeBefore = 1000000)
    {
        // The first partition gives up as much as the free record behind it takes, so the record
        // under test starts at 3000063 for any freeBefore. With 1000000 the free space begins at
        // 2000063, with 100 at 2999963. The records must stay contiguous, since merging neighbours
        // depends on one ending where the next begins.
        f.engine.addDisk(0, 16ull << 30).records = {
            FakeEngine::record(0, 1, 63, 3000000 - freeBefore, PSI_NTFS, 'C'),
            FakeEngine::record(0, 2, 3000063 - freeBefore, freeBefore, PSI_Unallocated),
            FakeEngine::record(0, 3, 3000063, length, PSI_Unallocated),
            FakeEngine::record(0, 4, 3000063 + length, 500000, PSI_Unallocated),
            FakeEngine::record(0, 5, 3500063 + length, 1000000, PSI_NTFS, 'D')};
        // This disk is full from the wizard's point of view and lets a test check that its bar is
        // hidden.
        f.engine.addDisk(1, 4ull << 30).records = {FakeEngine::record(1, 1, 63, 4000000, PSI_NTFS, 'E')};
        f.engine.actionMask = AF_Create;
        f.engine.filesystemMask = FST_FAT32 | FST_NTFS;
    }
};

// Disk 0: one free region of 2 GB.
struct OneFreeRegionFixture {
    EngineFixture f;
    OneFreeRegionFixture()
    {
        // 4194304 sectors are 2 GB. The region starts at sector 63, which is why expected start
        // offsets in the tests read 63 + space before. The 7 is the record's own number; its list
        // index, used for picking, is 0.
        f.engine.addDisk(0, 4ull << 30).records = {FakeEngine::record(0, 7, 63, 4194304, PSI_Unallocated)};
        f.engine.actionMask = AF_Create;
    }
};

// Lengths are in sectors, and unit is the index in the unit boxes: 0 for GB, 1 for MB. 2097152
// sectors of 512 bytes are exactly 1 GB, so the first two rows sit on either side of the switch.
void TestWizardCreatPartition::regionTakesInFreeNeighbours_data()
{
    QTest::addColumn<quint64>("length");
    QTest::addColumn<quint64>("freeBefore");
    QTest::addColumn<int>("unit");
    QTest::newRow("exactly 1 GB starts in GB") << quint64(2097152) << quint64(1000000) << 0;
    QTest::newRow("one sector less starts in MB") << quint64(2097151) << quint64(1000000) << 1;
    // The bar has no block for a free region of a cylinder or less: blocks and records differ.
    QTest::newRow("free neighbour without a block") << quint64(2097152) << quint64(100) << 0;
}

// Picks the middle one of three adjacent free records and checks that the region spans all three
// while the new partition starts out covering just the picked one.
void TestWizardCreatPartition::regionTakesInFreeNeighbours()
{
    QFETCH(quint64, length);
    QFETCH(quint64, freeBefore);
    QFETCH(int, unit);
    NeighbourFixture fx(length, freeBefore);
    QVERIFY(fx.f.load());
    CWizardCreatPartition wizard;
    wizard.setModal(false);
    wizard.show();
    QVERIFY(nextPage(wizard));
    QCOMPARE(wizard.currentId(), 1);
    QVERIFY(!wizard.diskBarHolders().at(0)->isHidden());
    QVERIFY2(wizard.diskBarHolders().at(1)->isHidden(), "a disk without free space is not offered");

    // The second number is the index in the disk's record list, so 2 is the free record at
    // 3000063.
    QVERIFY(pick(wizard, 0, 2));
    QVERIFY(nextPage(wizard));
    QCOMPARE(wizard.currentId(), 2);

    // The region begins with the free record before the picked one: 2000063 in the first row,
    // 2999963 in the row with 100 free sectors.
    QCOMPARE(wizard.regionStart(), 3000063 - freeBefore);
    QCOMPARE(wizard.beforeSectors(), freeBefore);
    // The chosen region's block is the one marked on the disk's bar.
    CDiskWidget *region = blockOf(wizard.selectedDiskBar(), 2);
    QVERIFY(region);
    QVERIFY(region->m_selected);
    QCOMPARE(wizard.createRequest().StartOffSet, quint64(3000063));
    // The last sector of the free record behind the picked one: 3000063 + 2097152 + 500000 - 1 =
    // 5597214 in the first row.
    QCOMPARE(wizard.regionEnd(), 3000063 + length + 500000 - 1);
    QCOMPARE(wizard.afterSectors(), quint64(500000));
    QCOMPARE(wizard.newLength(), length);
    QCOMPARE(wizard.regionLength(), length);
    // The bar already draws the picked record as an NTFS partition, although no file system has
    // been chosen yet; its type is no longer PSI_Unallocated.
    QCOMPARE(region->getPartitionInfo()->PartitionType, quint32(PSI_NTFS));

    setSpaceCreatWizard *page = wizard.m_spacePage;
    for (QComboBox *box : page->m_unitBoxes)
        QCOMPARE(box->currentIndex(), unit);
    const double scale = unit == 0 ? 2097152.0 : 2048.0;
    // The boxes hold two decimals, so the expected value is rounded the same way before comparing.
    // In GB, 1000000 sectors are 0.4768 and show as 0.48, while 100 sectors show as 0.00 even
    // though beforeSectors() still reports 100.
    QCOMPARE(page->m_freeBeforeBox->value(), QString::number(freeBefore / scale, 'f', 2).toDouble());
    QCOMPARE(page->m_freeAfterBox->value(), QString::number(500000 / scale, 'f', 2).toDouble());
    QCOMPARE(page->m_sizeAfterBox->value(), QString::number(length / scale, 'f', 2).toDouble());
    QVERIFY(!page->m_sizeBeforeBox->isEnabled());
    QCOMPARE(page->m_sizeAfterBox->singleStep(), unit == 0 ? 1.0 : 7.8);

    // The disk's bar came along, and the unit follows any of the four boxes.
    QCOMPARE(wizard.selectedDiskBar()->parentWidget(), page->m_barArea);
    // The bar is only for viewing on this page; disabling it keeps a click from changing the
    // selection under the sizes being edited.
    QVERIFY(!wizard.selectedDiskBar()->isEnabled());
    page->m_unitBoxes[2]->setCurrentIndex(1 - unit);
    for (QComboBox *box : page->m_unitBoxes)
        QCOMPARE(box->currentIndex(), 1 - unit);
    // Switching the unit must convert the display alone. The row with 2097151 sectors shows this:
    // it reads 1.00 in GB, and taking the length back from the box would give 2097152, one sector
    // more than the record has.
    QCOMPARE(wizard.newLength(), length);
}

// Checks that Next depends on the actions the engine allows for the picked record, and that going
// Back undoes the selection.
void TestWizardCreatPartition::selectionNeedsTheCreateBit()
{
    NeighbourFixture fx(2097152);
    // Other actions are allowed here, so it is the absence of AF_Create in particular that must
    // keep Next disabled.
    fx.f.engine.actionMask = AF_Delete | AF_Format;
    QVERIFY(fx.f.load());
    CWizardCreatPartition wizard;
    QVERIFY(showAndPick(wizard, 0, 2));
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());

    // The mask changes without a reload, so the second pick enables Next only if the wizard asks
    // the engine again at selection time.
    fx.f.engine.actionMask = AF_Create;
    QVERIFY(pick(wizard, 0, 2));
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
    QVERIFY(nextPage(wizard));

    // Back to the choice: the bar is home and enabled, selections count again.
    wizard.back();
    QCOMPARE(wizard.currentId(), 1);
    QCOMPARE(wizard.selectedDiskBar()->parentWidget(), wizard.diskBarHolders().at(0));
    QVERIFY(wizard.selectedDiskBar()->isEnabled());
    // Returning to the choice page drops the earlier selection, so the user has to pick again
    // before going on.
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
    QVERIFY(pick(wizard, 0, 1));
    QVERIFY(nextPage(wizard));
    // The request follows the new pick: record 1 starts at 3000063 - 1000000 = 2000063, and
    // nothing of the first choice at 3000063 remains.
    QCOMPARE(wizard.createRequest().StartOffSet, quint64(2000063));
}

void TestWizardCreatPartition::cancelAsksOnTheChoicePages()
{
    NeighbourFixture fx(2097152);
    QVERIFY(fx.f.load());
    CWizardCreatPartition wizard;
    QVERIFY(pickAndGoOn(wizard, 0, 2));
    // The answer has to be queued before the click, because the question box runs its own event
    // loop and click() doesn't return until the box is closed.
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Cancel"));
    wizard.button(QWizard::CancelButton)->click();
    // Answering Cancel declines the exit, so the wizard stays open on the same page.
    QVERIFY(wizard.isVisible());
    QCOMPARE(wizard.currentId(), 2);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QString("Create Partition Wizard"));
    QVERIFY(answerer.seen().at(0).texts.contains("Are you sure you want to exit the Wizard?"));
    QCOMPARE(fx.f.calls("OpAddCreate").size(), 0);
}

// One free region of 2 GB: size, then space before, then a size that no longer fits.
void TestWizardCreatPartition::typedSizesStayInsideTheRegion()
{
    OneFreeRegionFixture fx;
    QVERIFY(fx.f.load());
    CWizardCreatPartition wizard;
    QVERIFY(pickAndGoOn(wizard, 0, 0));
    setSpaceCreatWizard *page = wizard.m_spacePage;
    // The region is 2 GB, so the page starts in GB and the values in the table are GB.
    QCOMPARE(page->unit(), 0);

    struct Step {
        QDoubleSpinBox *box;
        double value;
        quint64 before, length, after;
    };
    // In the third step 1.75 GB are 3670016 sectors, leaving 4194304 - 3670016 = 524288 for both
    // spaces; the space before shrinks from 1048576 to that and the space after drops to 0. In the
    // fourth, 0.25 GB after are 524288 sectors, so the space before gives way and the size stays.
    const Step steps[] = {
        {page->m_sizeAfterBox, 1.0, 0, 2097152, 2097152},
        {page->m_freeBeforeBox, 0.5, 1048576, 2097152, 1048576},
        // No longer fits after the space before it: that space shrinks, none is left after.
        {page->m_sizeAfterBox, 1.75, 524288, 3670016, 0},
        {page->m_freeAfterBox, 0.25, 0, 3670016, 524288},
        // More than the region (the box stops at its end): the whole region.
        {page->m_sizeAfterBox, 5.0, 0, 4194304, 0},
    };
    for (const Step &s : steps) {
        type(&wizard, s.box, s.value);
        QCOMPARE(wizard.beforeSectors(), s.before);
        QCOMPARE(wizard.newLength(), s.length);
        QCOMPARE(wizard.afterSectors(), s.after);
        // The request counts from the start of the disk, so the region's first sector, 63, is
        // added to the space before.
        QCOMPARE(wizard.createRequest().StartOffSet, 63 + s.before);
        QCOMPARE(wizard.createRequest().PartitionLenght, s.length);
        // The disk's bar shows the new partition where it will be.
        QCOMPARE(blockOf(wizard.selectedDiskBar(), 0)->getStart(), qint64(63 + s.before));
        QCOMPARE(blockOf(wizard.selectedDiskBar(), 0)->getLength(), qint64(s.length));
    }
}

// A space typed key by key into the focused box stays as typed ("0.15" passes through "0"),
// and the box on the other side and the block follow it.
void TestWizardCreatPartition::typedSpaceKeepsItsKeys()
{
    OneFreeRegionFixture fx;
    QVERIFY(fx.f.load());
    CWizardCreatPartition wizard;
    QVERIFY(pickAndGoOn(wizard, 0, 0));
    setSpaceCreatWizard *page = wizard.m_spacePage;
    // A size of 1 GB leaves 2097152 sectors for the two spaces to share; with the partition
    // filling the region both would be limited to 0.
    type(&wizard, page->m_sizeAfterBox, 1.0);

    // The second pass starts with 0.85 in the box it types into, left there by the first, so it
    // also covers replacing a value the page wrote itself.
    for (QDoubleSpinBox *box : {page->m_freeBeforeBox, page->m_freeAfterBox}) {
        QApplication::setActiveWindow(&wizard);
        QVERIFY(clickInto(box));
        typeOver(QStringLiteral("0.15"));
        QCOMPARE(box->cleanText(), QString("0.15"));
        // 0.15 * 2097152 is 314572.8, and the fraction is dropped, not rounded. The other space
        // gets the exact remainder, 1782580 sectors, which shows as 0.85.
        const quint64 typed = 314572;
        const quint64 other = 2097152 - typed;
        QCOMPARE(box == page->m_freeBeforeBox ? wizard.beforeSectors() : wizard.afterSectors(), typed);
        QCOMPARE(box == page->m_freeBeforeBox ? wizard.afterSectors() : wizard.beforeSectors(), other);
        QDoubleSpinBox *otherBox = box == page->m_freeBeforeBox ? page->m_freeAfterBox : page->m_freeBeforeBox;
        QCOMPARE(otherBox->cleanText(), QString("0.85"));
        QCOMPARE(wizard.createRequest().StartOffSet, 63 + wizard.beforeSectors());
    }
}

// The block's signals are emitted directly, so the numbers are exact and don't depend on pixel
// positions. Changed stands for the moving mouse and ApplyChanged for its release.
void TestWizardCreatPartition::draggingTheBlockSetsTheSizes()
{
    OneFreeRegionFixture fx;
    QVERIFY(fx.f.load());
    CWizardCreatPartition wizard;
    QVERIFY(pickAndGoOn(wizard, 0, 0));
    // The block is looked up by object name, so renaming it in the wizard breaks this test and the
    // one on its position.
    CDiskWidget *block = named<CDiskWidget>(&wizard, "newPartitionBlock");
    QVERIFY(block->m_isNewPartition);
    QVERIFY(block->m_resizable);

    // Moved whole to the middle with half the region's length, then released.
    block->setChangeMarks(false, false, true);
    // The start is counted from the disk's first sector: 63 + 1048576 = 1048639. The boxes must
    // follow already while dragging, before the release is reported.
    emit block->Changed(block->getIndex(), 63 + 1048576, 2097152, 0);
    QCOMPARE(wizard.beforeSectors(), quint64(1048576));
    QCOMPARE(wizard.newLength(), quint64(2097152));
    QCOMPARE(wizard.afterSectors(), quint64(1048576));
    QCOMPARE(wizard.m_spacePage->m_sizeAfterBox->value(), 1.0);
    QCOMPARE(wizard.m_spacePage->m_freeBeforeBox->value(), 0.5);
    QCOMPARE(wizard.m_spacePage->m_freeAfterBox->value(), 0.5);
    // The release repeats the last position; the request and the disk's bar are checked after it.
    emit block->ApplyChanged(block->getIndex(), 63 + 1048576, 2097152, 0);
    QCOMPARE(wizard.createRequest().StartOffSet, quint64(63 + 1048576));
    QCOMPARE(wizard.createRequest().PartitionLenght, quint64(2097152));
    // The disk's bar shows free space on both sides of the new partition.
    int freeBlocks = 0;
    // qAsConst keeps the range loop from detaching, and so copying, the shared container.
    for (CDiskWidget *w : qAsConst(wizard.selectedDiskBar()->m_widgets))
        freeBlocks += w->isFreeSpace() ? 1 : 0;
    QCOMPARE(freeBlocks, 2);
    // The next page shows the new partition's record where the drag left it.
    QVERIFY(nextPage(wizard));
    QCOMPARE(blockOf(wizard.selectedDiskBar(), 0)->getPartitionInfo()->StartingOffset, quint64(63 + 1048576));
}

// With 16 MB used by the partition, the rows leave 0, 1 and 1032 MB behind it. x is the block's
// left edge in pixels within its parent, so these numbers change with the layout or the block's
// minimum width.
void TestWizardCreatPartition::blockNearTheRightEndIsKeptVisible_data()
{
    QTest::addColumn<double>("before");  // MB, typed after a size of 16 MB in a 2048 MB region
    QTest::addColumn<int>("x");
    QTest::newRow("flush with the end") << 2032.0 << 566;
    QTest::newRow("a little space after") << 2031.0 << 565;
    QTest::newRow("well inside") << 1000.0 << 280;
}

void TestWizardCreatPartition::blockNearTheRightEndIsKeptVisible()
{
    QFETCH(double, before);
    QFETCH(int, x);
    OneFreeRegionFixture fx;
    QVERIFY(fx.f.load());
    CWizardCreatPartition wizard;
    QVERIFY(pickAndGoOn(wizard, 0, 0));
    // The region opens in GB; without this switch 16.0 would be taken as 16 GB and stop at the
    // region's size.
    wizard.m_spacePage->m_unitBoxes[0]->setCurrentIndex(1);
    // The size goes first because the space before is limited to what the partition leaves free.
    // At 16 MB it may reach 2048 - 16 = 2032, the value of the first row.
    type(&wizard, wizard.m_spacePage->m_sizeAfterBox, 16.0);
    type(&wizard, wizard.m_spacePage->m_freeBeforeBox, before);
    QCOMPARE(named<CDiskWidget>(&wizard, "newPartitionBlock")->x(), x);
}

// Each row gives the engine's masks, the user's choices, and what the request and the review page
// must then contain. The masks are bit sets, and the expected codes are the raw numbers stored in
// the request.
void TestWizardCreatPartition::formatChoicesReachTheRequest_data()
{
    QTest::addColumn<quint32>("fsMask");
    QTest::addColumn<quint32>("letterMask");
    QTest::addColumn<quint32>("classMask");
    QTest::addColumn<QString>("fileSystem");  // chosen; empty keeps the wizard's choice
    QTest::addColumn<QString>("cluster");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<int>("fsCode");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("partClass");
    QTest::addColumn<int>("sectorsPerCluster");
    QTest::addColumn<QStringList>("summary");

    // The letter mask counts from A at bit 0, so 0x30 has bits 4 and 5 set and offers E and F; the
    // first is preselected. A 4K cluster is 8 sectors of 512 bytes. Logical is expected when both
    // classes are allowed and the user picks neither.
    QTest::newRow("NTFS, first free letter, logical")
        << quint32(7) << quint32(0x30) << quint32(PC_Logical | PC_Primary) << QString() << "4K"
        << QStringList{"FAT16", "FAT32", "NTFS", "Unformatted"} << 4 << "E:" << 4 << 8
        << QStringList{"Partition Type: NTFS", "Hard Disk Drive: Disk0", "Partition Size: 1.00 GB",
                       "Drive Letter: E:", "Volume: Data", "File Type: Logical"};
    // Choosing Default must put the engine's clusterDefault, 4 sectors, into the request and not a
    // marker value. 0x8 is bit 3, which is D.
    QTest::newRow("FAT16 with the default cluster")
        << quint32(FST_FAT16 | FST_FAT32) << quint32(0x8) << quint32(PC_Primary) << "FAT16" << "Default"
        << QStringList{"FAT16", "FAT32", "Unformatted"} << 1 << "D:" << 1 << 4
        << QStringList{"Partition Type: FAT16", "Hard Disk Drive: Disk0", "Partition Size: 1.00 GB",
                       "Drive Letter: D:", "Volume: Data", "File Type: Primary"};
    // With no file system allowed, Unformatted is all that remains. The review page writes None
    // for type and letter, while the request carries code 0, an empty letter and cluster size 0.
    QTest::newRow("nothing allowed, no letter free")
        << quint32(0) << quint32(0) << quint32(PC_Primary) << QString() << QString()
        << QStringList{"Unformatted"} << 0 << "" << 1 << 0
        << QStringList{"Partition Type: None", "Hard Disk Drive: Disk0", "Partition Size: 1.00 GB",
                       "Drive Letter: None", "Volume: Data", "File Type: Primary"};
}

void TestWizardCreatPartition::formatChoicesReachTheRequest()
{
    QFETCH(quint32, fsMask);
    QFETCH(quint32, letterMask);
    QFETCH(quint32, classMask);
    QFETCH(QString, fileSystem);
    QFETCH(QString, cluster);
    QFETCH(QStringList, offered);
    QFETCH(int, fsCode);
    QFETCH(QString, letter);
    QFETCH(int, partClass);
    QFETCH(int, sectorsPerCluster);
    QFETCH(QStringList, summary);

    EngineFixture f;
    // The record number 9 differs from the list index 1, so the call recorded at the end shows
    // which of the two reaches the engine.
    f.engine.addDisk(0, 4ull << 30).records = {FakeEngine::record(0, 1, 63, 2000000, PSI_NTFS, 'C'),
                                               FakeEngine::record(0, 9, 2000063, 2097152, PSI_Unallocated)};
    f.engine.actionMask = AF_Create;
    f.engine.filesystemMask = fsMask;
    f.engine.freeLetterMask = letterMask;
    f.engine.partitionClassMask = classMask;
    // The limits are in sectors. Doubling from 1 to 128 gives eight sizes, 512Bytes to 64K, and
    // the Default entry makes nine.
    f.engine.clusterMinimum = 1;
    f.engine.clusterDefault = 4;
    f.engine.clusterMaximum = 128;
    QVERIFY(f.load());
    CWizardCreatPartition wizard;
    QVERIFY(pickAndGoOn(wizard, 0, 1));
    QVERIFY(nextPage(wizard));
    QCOMPARE(wizard.currentId(), 3);

    partitionTypeCreatWizard *page = wizard.m_formatPage;
    QCOMPARE(comboItems(page->m_fileSystemBox), offered);
    if (!fileSystem.isEmpty())
        page->m_fileSystemBox->setCurrentText(fileSystem);
    // An unformatted partition has neither label nor cluster size to set, so both fields must be
    // disabled.
    if (fsMask == 0) {
        QVERIFY(!page->m_labelEdit->isEnabled());
        QVERIFY(!page->m_clusterBox->isEnabled());
    } else {
        QCOMPARE(comboItems(page->m_clusterBox),
                 (QStringList{"Default", "512Bytes", "1K", "2K", "4K", "8K", "16K", "32K", "64K"}));
        page->m_clusterBox->setCurrentText(cluster);
    }
    QCOMPARE(page->m_driveLetterBox->itemText(0), QString("None"));
    // None plus one entry for each set bit: 0x30 gives 3 entries, 0x8 gives 2 and an empty mask
    // gives 1.
    QCOMPARE(page->m_driveLetterBox->count(), letter.isEmpty() ? 1 : qPopulationCount(letterMask) + 1);
    // setText also works on a disabled field, which is why the unformatted row still finds Data in
    // the summary and in the request.
    page->m_labelEdit->setText(QStringLiteral("Data"));

    QVERIFY(nextPage(wizard));
    QCOMPARE(wizard.currentId(), 4);
    QCOMPARE(wizard.button(QWizard::NextButton)->text(), QString("Create now"));
    QCOMPARE(wizard.m_confirmPage->m_summary->toPlainText().split('\n'), summary);

    const CreatePartitionParam request = wizard.createRequest();
    QCOMPARE(request.StartOffSet, quint64(2000063));
    QCOMPARE(request.PartitionLenght, quint64(2097152));
    // The casts to int give both sides of QCOMPARE the same type and make a failure print as a
    // number.
    QCOMPARE(int(request.PartitionFilesystemType), fsCode);
    QCOMPARE(QString::fromLatin1(request.PartitionDirveLetter), letter);
    QCOMPARE(int(request.PartitionClass), partClass);
    QCOMPARE(int(request.PartitionSectorsPerCluster), sectorsPerCluster);
    // An unformatted partition still carries the label last written.
    QCOMPARE(requestLabel(request.PartitionVolume, 130), QString("Data"));

    // Next on the review page starts the work; the finish page comes later through the event loop,
    // so its id is waited for.
    QVERIFY(nextPage(wizard));
    QTRY_COMPARE(wizard.currentId(), 6);
    // The recorded call reads disk, record number, start and length. Exactly one such call is
    // expected, so a request queued twice fails here.
    QCOMPARE(f.calls("OpAddCreate"), QStringList{"OpAddCreate 0 9 2000063 2097152"});
    QCOMPARE(f.calls("OpCommit").size(), 1);
    QCOMPARE(f.calls("SetNotifySink").value(0), QString("SetNotifySink sink"));
    // The wizard must take its sink away from the engine again when the work is over, or the
    // engine would keep a pointer to an object that goes away with the wizard. value(1) gives an
    // empty string until that second call exists, so the wait can poll it.
    QTRY_COMPARE(f.calls("SetNotifySink").value(1), QString("SetNotifySink null"));
    QCOMPARE(wizard.button(QWizard::CancelButton)->text(), QString("Finish"));
}

// failing names the engine call that returns VE_READ_DISK, and commits is how often OpCommit may
// have been reached by the time the box closes.
void TestWizardCreatPartition::engineFailureShowsTheBoxAndCloses_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("commits");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("detail");
    // Refused when queued, nothing changed: the user is back on the review page to correct it.
    QTest::newRow("refused when queued") << "OpAddCreate" << 0 << false
                                         << "Failed to create new partition due to read disk failure, Please click "
                                            "Close, then click Back to change the new partition.";
    QTest::newRow("failed in the commit")
        << "OpCommit" << 1 << true
        << "Failed to create new partition due to read disk failure, Please click Close to exit.";
}

void TestWizardCreatPartition::engineFailureShowsTheBoxAndCloses()
{
    QFETCH(QString, failing);
    QFETCH(int, commits);
    QFETCH(bool, closes);
    QFETCH(QString, detail);
    EngineFixture f;
    f.engine.addDisk(0, 4ull << 30).records = {FakeEngine::record(0, 9, 63, 2097152, PSI_Unallocated)};
    f.engine.actionMask = AF_Create;
    f.engine.filesystemMask = FST_NTFS;
    // The result stays in force until it is set again, which the retry at the end makes use of.
    f.engine.setResult(failing.toStdString(), VE_READ_DISK);
    QVERIFY(f.load());
    CWizardCreatPartition wizard;
    QVERIFY(showAndPick(wizard, 0, 0));
    // Three steps lead from the choice page to the review page with the preset values; the next
    // one starts the work.
    for (int i = 0; i < 3; ++i)
        QVERIFY(nextPage(wizard));
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Close"));
    QVERIFY(nextPage(wizard));
    // No pending answer means that the box came up and was closed; only then is the wizard's own
    // reaction checked.
    QTRY_VERIFY(answerer.pendingAnswers() == 0);
    QTRY_COMPARE(wizard.isVisible(), !closes);
    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Box box = answerer.seen().at(0);
    QCOMPARE(box.title, QString("Create Partition Wizard"));
    QVERIFY2(box.texts.contains("Failed to create new partition!"), qPrintable(box.texts.join('|')));
    QVERIFY2(box.texts.contains(detail), qPrintable(box.texts.join('|')));
    QCOMPARE(f.calls("OpCommit").size(), commits);
    // A failed commit may have changed the disk, so the wizard closes as rejected and there is no
    // page left to test. The rest applies to the refused request.
    if (closes) {
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        return;
    }
    QCOMPARE(wizard.currentId(), int(CWizardCreatPartition::ConfirmPage));
    QVERIFY(wizard.button(QWizard::NextButton)->isVisible());
    QVERIFY(wizard.button(QWizard::BackButton)->isVisible());
    QVERIFY(wizard.button(QWizard::CancelButton)->isEnabled());
    // Once the engine takes it, the same request goes out again and is committed.
    f.engine.setResult("OpAddCreate", 0);
    QVERIFY(nextPage(wizard));
    QTRY_COMPARE(wizard.currentId(), int(CWizardCreatPartition::FinishPage));
    // Two calls were queued, the refused one and the repeat, but one commit: the refused request
    // never got that far.
    QCOMPARE(f.calls("OpAddCreate").size(), 2);
    QCOMPARE(f.calls("OpCommit").size(), 1);
}

void TestWizardCreatPartition::createsAFormattedPartitionOnTheImage_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<QString>("partClass");
    QTest::addColumn<QString>("mbrType");
    QTest::addColumn<QString>("blkidType");
    QTest::addColumn<QStringList>("checker");  // run with the partition's file last

    // The type is the partition table's hexadecimal id as text. Both checkers get -n, which makes
    // them report without writing, so a problem isn't repaired behind the test's back.
    QTest::newRow("FAT16, primary") << "FAT16" << "Primary" << "6" << "vfat" << QStringList{"fsck.fat", "-n"};
    QTest::newRow("NTFS, logical") << "NTFS" << "Logical" << "7" << "ntfs" << QStringList{"ntfsfix", "-n"};
}

// The wizard on the engine library the program ships: the new partition is in the table,
// where and as large as asked, with the chosen file system and label, and its checker is happy.
void TestWizardCreatPartition::createsAFormattedPartitionOnTheImage()
{
    QFETCH(QString, fileSystem);
    QFETCH(QString, partClass);
    QFETCH(QString, mbrType);
    QFETCH(QString, blkidType);
    QFETCH(QStringList, checker);
    const bool logical = partClass == QLatin1String("Logical");

    ImageFixture image;
    const int region = loadImageWithFreeTail(image);
    QVERIFY(region >= 0);
    const quint64 regionStart = G_PVL->getDiskPartList().value(0).at(region).StartingOffset;

    {
        // The inner scope destroys the wizard before the image is unloaded, so it never outlives
        // the data it was built on.
        CWizardCreatPartition wizard;
        QVERIFY(pickAndGoOn(wizard, 0, region));
        // About 43 MB are free behind the partition ((131072 - 43008) / 2048), under 1 GB, so the
        // page opens in MB.
        QCOMPARE(wizard.m_spacePage->unit(), 1);
        type(&wizard, wizard.m_spacePage->m_sizeAfterBox, 16.0);  // MB
        QVERIFY(nextPage(wizard));
        partitionTypeCreatWizard *page = wizard.m_formatPage;
        // setCurrentText on a list that isn't editable does nothing when the text is absent.
        // Checking first keeps the test from going on with another file system.
        QVERIFY2(page->m_fileSystemBox->findText(fileSystem) >= 0,
                 qPrintable(comboItems(page->m_fileSystemBox).join(',')));
        page->m_fileSystemBox->setCurrentText(fileSystem);
        page->m_labelEdit->setText(QStringLiteral("WIZDATA"));
        QVERIFY(comboItems(page->m_partitionTypeBox).contains(partClass));
        page->m_partitionTypeBox->setCurrentText(partClass);
        QVERIFY(nextPage(wizard));
        QVERIFY(nextPage(wizard));
        QCOMPARE(wizard.currentId(), 5);
        // The real engine formats the partition here, which can take longer than the usual five
        // seconds of a QTRY check, so up to a minute is allowed.
        QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), 6, 60000);
    }
    image.unload();

    // A logical partition comes inside a new extended one, behind its own boot record.
    const QList<ImageFixture::Part> table = image.table();
    // The old partition and the new one make 2; a logical one adds the extended partition around
    // it and makes 3.
    QCOMPARE(table.size(), logical ? 3 : 2);
    QCOMPARE(table.at(0).start, quint64(2048));
    const ImageFixture::Part made = table.last();
    QCOMPARE(made.type, mbrType);
    if (logical) {
        QCOMPARE(table.at(1).start, regionStart);
        QVERIFY(made.start > regionStart);
        // The 16 MB asked for cover the extended partition as a whole. The logical one starts
        // later, behind the boot record, but ends at the same sector, regionStart + 32768, so it
        // is smaller than 16 MB.
        QCOMPARE(made.start + made.size, regionStart + 16 * 2048);
    } else {
        QCOMPARE(made.start, regionStart);
        QCOMPARE(made.size, quint64(16 * 2048));
    }
    // The partition is copied to a file of its own, so probing and checking tools see a file
    // system that begins at offset 0.
    const QString part = image.extract(made.start, made.size);
    const QMap<QString, QString> found = ImageFixture::probe(part);
    QCOMPARE(found.value("TYPE"), blkidType);
    QCOMPARE(found.value("LABEL"), QString("WIZDATA"));
    QVERIFY(ImageFixture::run(checker.first(), checker.mid(1) << part));
}

// Back to the size page and Next again refills the format lists; a long NTFS label, and the
// letter, class and cluster the user picked, must come through it and reach the image.
void TestWizardCreatPartition::typedChoicesSurviveBackAndNext()
{
    ImageFixture image;
    const int region = loadImageWithFreeTail(image);
    QVERIFY(region >= 0);

    // Twenty characters fit an NTFS label but not the 11 of a FAT label, so a detour through a FAT
    // entry while the list is refilled would show up as a shorter text.
    const QString label = QStringLiteral("TwentyCharsLabel-001");
    QString letter;
    {
        CWizardCreatPartition wizard;
        QVERIFY(pickAndGoOn(wizard, 0, region));
        type(&wizard, wizard.m_spacePage->m_sizeAfterBox, 16.0);  // MB
        QVERIFY(nextPage(wizard));
        partitionTypeCreatWizard *page = wizard.m_formatPage;
        // A FAT type first in the list is what used to cut the label on the way back.
        QCOMPARE(comboItems(page->m_fileSystemBox).value(0), QString("FAT16"));
        // The preselected type is not the first entry. Refilling the list may pass through FAT16
        // before NTFS is restored, which is the case this test needs.
        QCOMPARE(page->m_fileSystemBox->currentText(), QString("NTFS"));

        QVERIFY(focus(&wizard, page->m_labelEdit));
        typeOver(label);  // over "New Volume"
        QCOMPARE(page->m_labelEdit->text(), label);
        // The last free letter and the last class, neither of which the page starts with.
        QVERIFY(page->m_driveLetterBox->count() > 2);
        QVERIFY(focus(&wizard, page->m_driveLetterBox));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        letter = page->m_driveLetterBox->currentText();
        QCOMPARE(page->m_driveLetterBox->currentIndex(), page->m_driveLetterBox->count() - 1);
        // Logical comes first and is the preset, so the End key below really changes the class.
        QCOMPARE(comboItems(page->m_partitionTypeBox), (QStringList{"Logical", "Primary"}));
        QVERIFY(focus(&wizard, page->m_partitionTypeBox));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(page->m_partitionTypeBox->currentText(), QString("Primary"));
        QVERIFY(focus(&wizard, page->m_clusterBox));
        QVERIFY(arrowTo(page->m_clusterBox, QStringLiteral("4K")));

        wizard.button(QWizard::BackButton)->click();
        QCOMPARE(wizard.currentId(), 2);
        QVERIFY(nextPage(wizard));
        QCOMPARE(wizard.currentId(), 3);
        // Each field is compared with what was picked before Back; a refill that fell back to
        // presets would show another letter, Logical or Default.
        QCOMPARE(page->m_fileSystemBox->currentText(), QString("NTFS"));
        QCOMPARE(page->m_labelEdit->text(), label);
        QCOMPARE(page->m_driveLetterBox->currentText(), letter);
        QCOMPARE(page->m_partitionTypeBox->currentText(), QString("Primary"));
        QCOMPARE(page->m_clusterBox->currentText(), QString("4K"));

        QVERIFY(nextPage(wizard));
        // The fields on the page and the request are separate, so the values are checked again in
        // what goes to the engine.
        const CreatePartitionParam request = wizard.createRequest();
        QCOMPARE(requestLabel(request.PartitionVolume, 130), label);
        QCOMPARE(QString::fromLatin1(request.PartitionDirveLetter), letter);
        QCOMPARE(int(request.PartitionClass), int(PC_Primary));
        QVERIFY(nextPage(wizard));
        QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), 6, 60000);
    }
    image.unload();

    // Primary: no extended partition appears around it.
    const QList<ImageFixture::Part> table = image.table();
    QCOMPARE(table.size(), 2);
    const ImageFixture::Part made = table.last();
    QCOMPARE(made.type, QString("7"));
    const QMap<QString, QString> found = ImageFixture::probe(image.extract(made.start, made.size));
    QCOMPARE(found.value("TYPE"), QString("ntfs"));
    QCOMPARE(found.value("LABEL"), label);
}

// The region's end is given as start plus length: 100000 + 300000 = 400000 and 67584 + 32416 =
// 100000.
void TestWizardCreatPartition::staysOnItsSideOfTheExtendedEdge_data()
{
    QTest::addColumn<quint64>("regionStart");
    QTest::addColumn<QString>("box");        // "size" or "after"
    QTest::addColumn<double>("megabytes");
    QTest::addColumn<quint64>("regionEnd");
    QTest::addColumn<QString>("made");       // the new entry as "sfdisk --dump" shows it

    // The logical partition starts 63 sectors into the extended one, behind its boot record:
    // 100000 + 63 = 100063, and 400000 - 100063 = 299937 sectors remain.
    QTest::newRow("logical space, no space after it")
        << quint64(100000) << "after" << 0.0 << quint64(400000) << "start=100063 size=299937 type=7";
    // The region holds 32416 sectors, about 15.8 MB, so 1000 MB is cut to the whole region. The
    // new partition must end right where the extended one begins.
    QTest::newRow("primary space before it, the largest size offered")
        << quint64(67584) << "size" << 1000.0 << quint64(100000) << "start=67584 size=32416 type=7";
}

// 256 MiB: a FAT16, primary free space, an empty extended partition, primary free space. The
// free records beside the chosen one lie across the extended partition's edge, where the
// engine puts neither a primary nor a logical: the region is the chosen record alone, and
// what is typed is created there.
void TestWizardCreatPartition::staysOnItsSideOfTheExtendedEdge()
{
    QFETCH(quint64, regionStart);
    QFETCH(QString, box);
    QFETCH(double, megabytes);
    QFETCH(quint64, regionEnd);
    QFETCH(QString, made);

    ImageFixture image;
    // The first partition ends at 67583, free space follows up to 99999, the extended partition
    // covers 100000 to 399999, and the rest of the 524288 sectors is free again.
    QVERIFY(image.make("start=2048, size=65536, type=6\nstart=100000, size=300000, type=5\n", 256ll << 20));
    QVERIFY(image.load());
    const int region = recordStartingAt(G_PVL->getDiskPartList().value(0), regionStart, true);
    QVERIFY(region > 0);
    {
        CWizardCreatPartition wizard;
        QVERIFY(pickAndGoOn(wizard, 0, region));
        QCOMPARE(wizard.regionStart(), regionStart);
        QCOMPARE(wizard.regionEnd(), regionEnd);
        // Zero on both sides shows that the free records across the edge were not merged, although
        // they touch the chosen one.
        QCOMPARE(wizard.beforeSectors(), quint64(0));
        QCOMPARE(wizard.afterSectors(), quint64(0));
        setSpaceCreatWizard *page = wizard.m_spacePage;
        type(&wizard, box == "size" ? page->m_sizeAfterBox : page->m_freeAfterBox, megabytes);
        QCOMPARE(wizard.createRequest().StartOffSet, regionStart);
        // The length must be exact to the sector. Rounding the two-decimal value from the box
        // would miss the edge or cross it.
        QCOMPARE(wizard.createRequest().PartitionLenght, regionEnd - regionStart);
        QVERIFY(nextPage(wizard));
        wizard.m_formatPage->m_fileSystemBox->setCurrentText("NTFS");
        QVERIFY(nextPage(wizard));
        // No box is expected. The answer is queued so that a failure box would close and be
        // reported instead of blocking the test.
        ModalAnswerer answerer;
        answerer.answer(QStringLiteral("Close"));
        QVERIFY(nextPage(wizard));
        // Waits for either outcome, so a failure ends the wait at once; the next check then prints
        // the texts of the box as the reason.
        QTRY_VERIFY_WITH_TIMEOUT(wizard.currentId() == 6 || !answerer.seen().isEmpty(), 60000);
        QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.seen().value(0).texts.join('|')));
    }
    image.unload();

    const QStringList entries = image.sfdiskPartitions();
    // The extended partition must keep its start and size whichever side the new partition was put
    // on.
    QVERIFY2(entries.contains("start=100000 size=300000 type=5"), qPrintable(entries.join('\n')));
    QVERIFY2(entries.contains(made), qPrintable(entries.join('\n')));
    QVERIFY(ImageFixture::run("sfdisk", {"--verify", image.path()}));
}

// A label FAT cannot hold is refused when the wizard queues it. The failure box says why, and
// the user is back on the review page with every choice; the corrected label is created.
void TestWizardCreatPartition::refusedRequestKeepsEveryChoice()
{
    ImageFixture image;
    const int region = loadImageWithFreeTail(image);
    QVERIFY(region >= 0);
    const quint64 regionStart = G_PVL->getDiskPartList().value(0).at(region).StartingOffset;
    {
        CWizardCreatPartition wizard;
        QVERIFY(pickAndGoOn(wizard, 0, region));
        type(&wizard, wizard.m_spacePage->m_sizeAfterBox, 16.0);  // MB
        QVERIFY(nextPage(wizard));
        partitionTypeCreatWizard *page = wizard.m_formatPage;
        page->m_fileSystemBox->setCurrentText("FAT16");
        page->m_partitionTypeBox->setCurrentText("Primary");
        QVERIFY(focus(&wizard, page->m_labelEdit));
        // The dot is what the FAT label can't hold; the corrected label further down differs in
        // that one character.
        typeOver(QStringLiteral("MY.DATA"));
        QVERIFY(nextPage(wizard));

        ModalAnswerer answerer;
        answerer.answer(QStringLiteral("Close"));
        QVERIFY(nextPage(wizard));
        QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), int(CWizardCreatPartition::ConfirmPage), 30000);
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY2(answerer.seen().at(0).texts.contains(
                     "Failed to create new partition due to illegal byte sequence, Please click Close, then click "
                     "Back to change the new partition."),
                 qPrintable(answerer.seen().at(0).texts.join('|')));
        // The refused request must not stay in the engine's queue, or the second attempt would
        // commit it along with the corrected one.
        QCOMPARE(G_PVL->OpGetPendingCount(), 0);
        QCOMPARE(wizard.newLength(), quint64(16 * 2048));

        wizard.button(QWizard::BackButton)->click();
        QCOMPARE(wizard.currentId(), int(CWizardCreatPartition::FormatPage));
        QCOMPARE(page->m_fileSystemBox->currentText(), QString("FAT16"));
        QCOMPARE(page->m_partitionTypeBox->currentText(), QString("Primary"));
        // The rejected label is still in the field, so the user can correct it instead of typing
        // it again.
        QCOMPARE(page->m_labelEdit->text(), QString("MY.DATA"));
        QVERIFY(focus(&wizard, page->m_labelEdit));
        typeOver(QStringLiteral("MYDATA"));
        QVERIFY(nextPage(wizard));
        QVERIFY(nextPage(wizard));
        QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), int(CWizardCreatPartition::FinishPage), 60000);
        // Still the one box from the first attempt, so the second went through without complaint.
        QCOMPARE(answerer.seen().size(), 1);
    }
    image.unload();

    const QStringList entries = image.sfdiskPartitions();
    QVERIFY2(entries.contains(QString("start=%1 size=%2 type=6").arg(regionStart).arg(16 * 2048)),
             qPrintable(entries.join('\n')));
    QCOMPARE(image.blkidValue(regionStart, "LABEL"), QString("MYDATA"));
    QVERIFY(image.fatIsClean(regionStart, 16 * 2048));
}

// before and length are the sectors expected once the key has been handled; shown is the text the
// box must then display. Limits are the same whether the value is a little too large or has more
// digits than the limit itself.
void TestWizardCreatPartition::typedPastALimitEndsAtIt_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");  // "Tab", "Return" or "Next"
    QTest::addColumn<QString>("shown");
    QTest::addColumn<quint64>("before");
    QTest::addColumn<quint64>("length");

    // A region of 2 GB with a new partition of 1 GB at its start: the size may go from one
    // cylinder (shown as 0.01) to 2.00, either space up to the 1.00 the partition leaves.
    QTest::newRow("size 9.5, Tab") << "size" << "9.5" << "Tab" << "2.00" << quint64(0) << quint64(4194304);
    QTest::newRow("size 500, Return") << "size" << "500" << "Return" << "2.00" << quint64(0) << quint64(4194304);
    QTest::newRow("size 150.5, Next") << "size" << "150.5" << "Next" << "2.00" << quint64(0) << quint64(4194304);
    // The lower limit is one cylinder, 16065 sectors, or 0.0077 GB, which shows as 0.01. The
    // length must be that exact limit and not the displayed value converted back, which would be
    // 20971 sectors.
    QTest::newRow("size 0, Tab") << "size" << "0" << "Tab" << "0.01" << quint64(0) << quint64(16065);
    // A value inside the range must pass unchanged: 1.5 * 2097152 = 3145728.
    QTest::newRow("size in range, Return") << "size" << "1.5" << "Return" << "1.50" << quint64(0) << quint64(3145728);
    // With the partition at 1 GB the space before can take the other 1 GB, 2097152 sectors, which
    // moves the partition to the region's end without shrinking it.
    QTest::newRow("free before 150.5, Tab") << "before" << "150.5" << "Tab" << "1.00" << quint64(2097152)
                                            << quint64(2097152);
    QTest::newRow("free after 9.5, Next") << "after" << "9.5" << "Next" << "1.00" << quint64(0) << quint64(2097152);
    QTest::newRow("free before -1, Return") << "before" << "-1" << "Return" << "0.00" << quint64(0)
                                            << quint64(2097152);
}

// Typed key by key past a box's limit, the box keeps every key; when the user is done (Tab,
// Return, Next) it holds the limit and the new partition takes it. Return, like Next, then
// goes on to the format page.
void TestWizardCreatPartition::typedPastALimitEndsAtIt()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, shown);
    QFETCH(quint64, before);
    QFETCH(quint64, length);

    OneFreeRegionFixture fx;
    QVERIFY(fx.f.load());
    CWizardCreatPartition wizard;
    QVERIFY(pickAndGoOn(wizard, 0, 0));
    setSpaceCreatWizard *page = wizard.m_spacePage;
    // Sets the starting point the rows assume: 1 GB for the partition and 1 GB left for the
    // spaces.
    type(&wizard, page->m_sizeAfterBox, 1.0);
    QDoubleSpinBox *typed = box == "size" ? page->m_sizeAfterBox
                          : box == "before" ? page->m_freeBeforeBox : page->m_freeAfterBox;
    QVERIFY(clickInto(typed));
    typeOver(text);
    // The text is out of range here and must stay as typed; correcting it before the user is done
    // would alter the number mid-entry.
    QCOMPARE(typed->cleanText(), text);

    // Both watchers exist before the key is sent, so they notice a web page being opened or a
    // message box appearing as a side effect of Return or Next.
    DialogFixtureUrlCatcher browser;
    ModalAnswerer boxes;
    if (key == "Next")
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
    else
        QTest::keyClick(QApplication::focusWidget(), key == "Tab" ? Qt::Key_Tab : Qt::Key_Return);
    // No address was opened, so Return acted as Next and didn't press some other button of the
    // wizard.
    QCOMPARE(browser.urls, QList<QUrl>());
    QVERIFY2(boxes.seen().isEmpty(), qPrintable(boxes.seen().value(0).title));
    QCOMPARE(typed->cleanText(), shown);
    QCOMPARE(wizard.beforeSectors(), before);
    QCOMPARE(wizard.newLength(), length);
    // The space after gets whatever is left: for a typed size of 0 that is 4194304 - 0 - 16065 =
    // 4178239 sectors.
    QCOMPARE(wizard.afterSectors(), 4194304 - before - length);
    QCOMPARE(wizard.createRequest().StartOffSet, 63 + before);
    QCOMPARE(wizard.createRequest().PartitionLenght, length);
    // Tab merely leaves the box, while Return and Next also turn the page, and the corrected value
    // has to be taken over before that happens.
    const int after = key == "Tab" ? CWizardCreatPartition::SpacePage : CWizardCreatPartition::FormatPage;
    QCOMPARE(wizard.currentId(), after);
}

// The Q_OBJECT class is declared in a .cpp file, so the meta-object code moc generates for it has
// to be included at the end, after the class is complete.
TESSARY_TEST_CLASS(TestWizardCreatPartition)
#include "TestWizardCreatPartition.moc"
