/*
 * Drives the partition copy dialog through its three steps (file system check, choice of
 * destination, properties of the copy) and compares what it shows, what it returns and what it
 * asks of the engine. Most tests build a CloneBench, which loads a scripted fake engine with a
 * fixed disk layout, opens the dialog on disk 0, record 0, and clicks blocks and buttons as a user
 * would. Message boxes are modal, so a ModalAnswerer has to hold its answer before the action that
 * raises the box. The last test instead works on a disk image, commits the queued copy and
 * inspects the result with command line tools.
 */
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskWidget.h"
#include "ClonePartitionCheckDIskPage.h"
#include "ClonePartitionDlg.h"
#include "ClonePartitionSelpartitionPage.h"
#include "ClonePartitionSetpartitionType.h"
#include "DialogFixture.h"
#include "ImageFixture.h"
#include "DialogFixtureWidgets.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"
#include "WindowChild.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// The dialog's parts, as they show: its step, its buttons, its pages and the preview bar.
int step(QWidget *dialog)
{
    // The index is the position in the dialog: 0 is the check, 1 the choice of destination, 2 the
    // properties.
    return windowChild<QStackedWidget>(dialog, QStringLiteral("copySteps"))->currentIndex();
}

QPushButton *button(QWidget *dialog, const char *name)
{
    return windowChild<QPushButton>(dialog, QLatin1String(name));
}

CDiskBar *previewBar(QWidget *dialog)
{
    // The bar is searched for on each call instead of being kept, so after another visit to the
    // properties step the helpers read the bar that is in the holder then.
    return windowChild<CDiskBar>(windowChild<ClonePartitionSetpartitionType>(dialog)->previewHolder());
}

// The records the preview bar's blocks show, in the order of the bar.
QVector<PartitionInfo> previewShown(QWidget *dialog)
{
    // Records are copied by value, so the returned list can still be compared after the bar or its
    // blocks have changed. Every block must have a record, because the pointer is dereferenced
    // without a test.
    QVector<PartitionInfo> shown;
    for (CDiskWidget *w : previewBar(dialog)->m_widgets)
        shown << *w->getPartitionInfo();
    return shown;
}

// Three disks; the source is disk 0, record 0 (NTFS, 2,000,000 sectors, letter C).
//   disk 0  r0 NTFS C 63..2,000,063   r1 free 1,000,000 (short)   r2 FAT32 D   r3 free 3,000,000
//   disk 1  r0 free 2,000,000 (exactly the source's length)
//   disk 2  r0 NTFS 1,000,000         r1 free 1,999,999 (one sector short)
struct CloneBench {
    DialogFixture f;
    // Declared after the fixture so that it is destroyed first: members go in reverse order, and
    // the dialog must not outlive the engine it was opened on.
    std::unique_ptr<ClonePartitionDlg> dialog;

    // The parameters change the source alone. With the default length the records of disk 0 join
    // up without gaps: 63 + 2,000,000 = 2,000,063, then + 1,000,000 = 3,000,063, the fixed start
    // of the FAT32 partition. Another length moves the start of the free region behind the source,
    // but not the two records after that.
    explicit CloneBench(char sourceLetter = 'C', uint32_t sourceType = PSI_NTFS, uint64_t sourceLength = 2000000)
    {
        // The second argument of a record is its partition number, which starts at 1, while the
        // dialog and the tests address records by index from 0. Record 0 therefore reaches the
        // engine as partition 1.
        f.engine.addDisk(0, 8000063ull * 512).records = {
            FakeEngine::record(0, 1, 63, sourceLength, sourceType, sourceLetter, u"Sys", 500000),
            FakeEngine::record(0, 2, 63 + sourceLength, 1000000, PSI_Unallocated),
            FakeEngine::record(0, 3, 3000063, 2000000, PSI_FAT32, 'D'),
            FakeEngine::record(0, 4, 5000063, 3000000, PSI_Unallocated)};
        f.engine.addDisk(1, 2000063ull * 512).records = {FakeEngine::record(1, 1, 63, 2000000, PSI_Unallocated)};
        f.engine.addDisk(2, 3000063ull * 512).records = {FakeEngine::record(2, 1, 63, 1000000, PSI_NTFS, 'F'),
                                                         FakeEngine::record(2, 2, 1000063, 1999999, PSI_Unallocated)};
        f.engine.partitionClassMask = PC_Primary | PC_Logical;
        // Bit 0 stands for A:, so bits 4 and 6 offer E: and G:.
        f.engine.freeLetterMask = (1u << 4) | (1u << 6);  // E: and G:
        f.engine.sectorsPerCluster = 8;
    }

    // Opens the dialog and waits until the check has led it to the destination step.
    bool open()
    {
        // The fixture has to be loaded before the dialog is constructed, since the dialog is given
        // only a disk and a record index and takes its data from what was loaded.
        if (!f.load())
            return false;
        dialog.reset(new ClonePartitionDlg(0, 0, nullptr));
        dialog->show();
        // The wait runs the event loop, which the check needs to finish. It gives up after the
        // default timeout and returns false, so a dialog that ends early or asks a question makes
        // open() fail.
        return QTest::qWaitFor([&] { return step(dialog.get()) == 1; });
    }

    CDiskBar *bar(int disk) const { return windowChild<ClonePartitionSelpartitionPage>(dialog.get())->diskBars().at(disk); }

    void click(int disk, int record)
    {
        for (CDiskWidget *w : bar(disk)->m_widgets) {
            if (w->recordIndex() == record) {
                // The point is in the middle of the block horizontally and 20 pixels down. Events
                // sent straight to the widget are handled before sendEvent returns, so callers can
                // read the button states at once without waiting.
                const QPoint at(w->width() / 2, 20);
                QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(w, &press);
                QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(w, &release);
                return;
            }
        }
        // QFAIL records the failure and returns from this helper only; the calling test carries on
        // with whatever choice was there before.
        QFAIL("no block shows that record");
    }

    // Chooses a region and moves on to the properties step.
    bool toProperties(int disk, int record)
    {
        click(disk, record);
        // Clicking a disabled button would do nothing, so a refused region is reported here as
        // false instead of as a step that failed to change.
        if (!button(dialog.get(), "nextButton")->isEnabled())
            return false;
        button(dialog.get(), "nextButton")->click();
        // click() runs the connected slots before it returns, so the step can be read without a
        // wait.
        return step(dialog.get()) == 2;
    }

    ClonePartitionSetpartitionType *props() const { return windowChild<ClonePartitionSetpartitionType>(dialog.get()); }
};

} // namespace

// Each slot ending in _data supplies the rows for the test of the same name, and Qt Test runs that
// test once per row. A bench belongs to one run, but the CCommFunction singleton and G_WinPEMode
// last for the whole process, so tests that depend on them set them first.
class TestClonePartitionDlg : public QObject
{
    Q_OBJECT
private slots:
    void checkRunsBeforeTheChoice();
    void checkOutcomeDecidesTheNextStep_data();
    void checkOutcomeDecidesTheNextStep();
    void noRoomAnywhereEndsTheDialog();
    void onlyLongEnoughRegionsEnableNext_data();
    void onlyLongEnoughRegionsEnableNext();
    void regionWithoutAllowedClassIsRefused();
    void propertiesFollowSourceAndRegion_data();
    void propertiesFollowSourceAndRegion();
    void backAndNextPrepareThePropertiesAgain_data();
    void backAndNextPrepareThePropertiesAgain();
    void refusedCopyShowsItsReason();
    void pendingLimitQueuesNothing();
    void keysNeverCloseTheDialog();
    void helpHiddenOnlyInWinPEModeOne();
    void copiedPartitionReachesTheImage();
};

void TestClonePartitionDlg::checkRunsBeforeTheChoice()
{
    CloneBench b;
    // The script announces a total of 200 and then progress of 50, which is the 25 percent
    // expected on the total bar below.
    b.f.engine.setCallbacks("OpCheckPartition", {{Nt_OpBegin, AF_Check}, {Nt_OpInitProgress, 200}, {Nt_OpProgress, 50},
                                                 {Nt_TextInfo, 0, 0, "Volume is clean"}});
    QVERIFY(b.f.load());
    // The dialog is built by hand here because open() would already have waited past step 0, whose
    // locked state is what the next lines look at.
    b.dialog.reset(new ClonePartitionDlg(0, 0, nullptr));
    // Until the check has answered the dialog cannot be left.
    QCOMPARE(step(b.dialog.get()), 0);
    QVERIFY(!button(b.dialog.get(), "cancelButton")->isEnabled());
    // close() returns false when the widget refuses the close event.
    QVERIFY(!b.dialog->close());
    b.dialog->show();
    QTRY_COMPARE(step(b.dialog.get()), 1);

    QCOMPARE(b.f.calls(QStringLiteral("OpCheckPartition")), QStringList{QStringLiteral("OpCheckPartition 0 1 0")});
    // Exactly one sink is set and then cleared, so the engine keeps no pointer to a receiver that
    // may be destroyed with the dialog.
    QCOMPARE(b.f.calls(QStringLiteral("SetNotifySink")),
             (QStringList{QStringLiteral("SetNotifySink sink"), QStringLiteral("SetNotifySink null")}));
    QTRY_COMPARE(windowChild<ClonePartitionCheckDIskPage>(b.dialog.get())->textEdit()->toPlainText(), QStringLiteral("Volume is clean"));
    QCOMPARE(windowChild<ClonePartitionCheckDIskPage>(b.dialog.get())->totalBar()->value(), 25);

    // Disks 0 and 1 have a long enough region; disk 2 is one sector short.
    const QList<QLabel *> rows = windowChild<ClonePartitionSelpartitionPage>(b.dialog.get())->rowHolders();
    // A disk without a suitable region still has its row holder; the row is hidden, not left out,
    // so row numbers keep matching disk numbers.
    QCOMPARE(rows.size(), 3);
    QVERIFY(rows.at(0)->isVisibleTo(b.dialog.get()));
    QVERIFY(rows.at(1)->isVisibleTo(b.dialog.get()));
    QVERIFY(!rows.at(2)->isVisibleTo(b.dialog.get()));
    QVERIFY(button(b.dialog.get(), "cancelButton")->isEnabled());
    QVERIFY(!button(b.dialog.get(), "nextButton")->isEnabled());
    QCOMPARE(button(b.dialog.get(), "nextButton")->text(), QStringLiteral("Next"));
    QVERIFY(!button(b.dialog.get(), "backButton")->isVisibleTo(b.dialog.get()));
    // Once the check is over the same close request succeeds and counts as a rejection.
    QVERIFY(b.dialog->close());
    QCOMPARE(b.dialog->result(), int(QDialog::Rejected));
}

void TestClonePartitionDlg::checkOutcomeDecidesTheNextStep_data()
{
    // Values in a row must have exactly the type of their column, hence the int() casts and the
    // explicit QString() in the rows.
    QTest::addColumn<int>("engineResult");  // result of the check call itself
    QTest::addColumn<int>("checkAnswer");   // 1: errors found
    QTest::addColumn<QString>("press");     // button of the question, empty when none is expected
    QTest::addColumn<int>("dialogResult");  // -1: the dialog stays open on the destination step
    QTest::addColumn<int>("msgBoxResult");

    QTest::newRow("clean file system") << 0 << 0 << QString() << -1 << 0;
    // A check the engine could not run says nothing about errors; the copy may go on.
    QTest::newRow("check not possible") << -5 << 0 << QString() << -1 << 0;
    QTest::newRow("errors, user checks") << 0 << 1 << QStringLiteral("Check") << int(QDialog::Accepted) << 1;
    QTest::newRow("errors, user closes") << 0 << 1 << QStringLiteral("Close") << int(QDialog::Rejected) << 0;
}

void TestClonePartitionDlg::checkOutcomeDecidesTheNextStep()
{
    QFETCH(int, engineResult);
    QFETCH(int, checkAnswer);
    QFETCH(QString, press);
    QFETCH(int, dialogResult);
    QFETCH(int, msgBoxResult);

    CloneBench b;
    b.f.engine.setResult("OpCheckPartition", engineResult);
    b.f.engine.checkAnswer = checkAnswer;
    // The singleton keeps values from earlier tests. Starting from -1 makes the later comparison
    // with 0 prove that this dialog wrote them.
    CCommFunction::instance()->setCheckDiskNum(-1);
    CCommFunction::instance()->setCheckPartNum(-1);
    ModalAnswerer answerer;
    // The answer is set before show(), because the question appears while events are being
    // processed and would block the test until somebody answers it.
    if (!press.isEmpty())
        answerer.answer(press);
    QVERIFY(b.f.load());
    b.dialog.reset(new ClonePartitionDlg(0, 0, nullptr));
    b.dialog->show();

    // Both a clean check and one that could not run end here, on the destination step and without
    // any question asked.
    if (dialogResult < 0) {
        QTRY_COMPARE(step(b.dialog.get()), 1);
        QVERIFY(answerer.seen().isEmpty());
        QVERIFY(b.dialog->isVisible());
        return;
    }
    QTRY_VERIFY(!b.dialog->isVisible());
    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Box &box = answerer.seen().at(0);
    QCOMPARE(box.title, QStringLiteral("Copy Partition"));
    QVERIFY(box.texts.contains(QStringLiteral("Sorry, Copy Partition cannot continue.")));
    QCOMPARE(box.buttons, (QStringList{QStringLiteral("Check"), QStringLiteral("Close")}));
    QCOMPARE(b.dialog->result(), dialogResult);
    // The result tells the opener which button was pressed: 1 after Check, 0 after Close.
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), msgBoxResult);
    // The opener finds the partition to check where the dialog left it.
    QCOMPARE(CCommFunction::instance()->getCheckDiskNum(), 0);
    // This is the record index 0, not the partition number 1 that the engine was given. Both
    // numbers are stored for either answer, while only Check makes the dialog accepted.
    QCOMPARE(CCommFunction::instance()->getCheckPartNum(), 0);
    QCOMPARE(b.f.calls(QStringLiteral("OpAddCopy")), QStringList());
}

void TestClonePartitionDlg::noRoomAnywhereEndsTheDialog()
{
    // The longest free region has 3,000,000 sectors, so one sector more is the smallest source
    // that fits nowhere.
    CloneBench b('C', PSI_NTFS, 3000001);  // longer than every free region
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Close"));
    QVERIFY(b.f.load());
    b.dialog.reset(new ClonePartitionDlg(0, 0, nullptr));
    b.dialog->show();
    QTRY_VERIFY(!b.dialog->isVisible());
    QCOMPARE(b.dialog->result(), int(QDialog::Rejected));
    QCOMPARE(answerer.seen().size(), 1);
    QVERIFY(answerer.seen().at(0).texts.contains(
        QStringLiteral("There is no enough unallocated space to create a copy of the source partition. Please spare "
                       "enough unallocated space and try again.")));
}

void TestClonePartitionDlg::onlyLongEnoughRegionsEnableNext_data()
{
    QTest::addColumn<int>("disk");
    QTest::addColumn<int>("record");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("free region longer than the source") << 0 << 3 << true;
    QTest::newRow("free region exactly the source's length") << 1 << 0 << true;
    QTest::newRow("free region too short") << 0 << 1 << false;
    QTest::newRow("a partition") << 0 << 2 << false;
}

void TestClonePartitionDlg::onlyLongEnoughRegionsEnableNext()
{
    QFETCH(int, disk);
    QFETCH(int, record);
    QFETCH(bool, enabled);

    CloneBench b;
    QVERIFY(b.open());
    ModalAnswerer answerer;
    // Any good choice first, so that a refused one visibly turns Next off again.
    b.click(1, 0);
    QVERIFY(button(b.dialog.get(), "nextButton")->isEnabled());
    // For the rows on disk 0 this click moves from disk 1 to another disk; for the row on disk 1
    // it repeats the first choice, which must stay valid.
    b.click(disk, record);
    QCOMPARE(button(b.dialog.get(), "nextButton")->isEnabled(), enabled);
    // The region clicked last is the one marked.
    QVERIFY(b.bar(disk)->focusedWidget());
    QCOMPARE(b.bar(disk)->focusedWidget()->recordIndex(), record);
    QVERIFY(b.bar(disk)->focusedWidget()->m_selected);
    // A region that is too short, or a partition, is turned down by the disabled button alone,
    // with no message box.
    QVERIFY(answerer.seen().isEmpty());
    // The other disks lose their marks.
    const int other = disk == 0 ? 1 : 0;
    // In the rows on disk 0 this inspects disk 1, which was marked by the first click, so it shows
    // that the mark really was removed.
    for (CDiskWidget *w : b.bar(other)->m_widgets)
        QVERIFY(!w->m_selected);

    // A click on a caption takes the choice back.
    b.click(1, 0);
    // The click before this one turned Next on again, so the change to disabled can be seen. The
    // press alone is enough; no release is sent.
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b.bar(0)->m_label, &press);
    QVERIFY(!button(b.dialog.get(), "nextButton")->isEnabled());
}

void TestClonePartitionDlg::regionWithoutAllowedClassIsRefused()
{
    CloneBench b;
    // Region 3 of disk 0 is long enough for the source, so the refusal below can come only from
    // the partition class.
    b.f.engine.partitionClassMask = PC_Extended;
    QVERIFY(b.open());
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Close"));
    b.click(0, 3);
    // The box opens and is answered inside the click, so it can be counted as soon as click()
    // returns.
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Copy partition"));
    QVERIFY(answerer.seen().at(0).texts.contains(QStringLiteral("Sorry, Create Partition cannot continue.")));
    QVERIFY(!button(b.dialog.get(), "nextButton")->isEnabled());
    QCOMPARE(step(b.dialog.get()), 1);
}

void TestClonePartitionDlg::propertiesFollowSourceAndRegion_data()
{
    QTest::addColumn<char>("letter");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("disk");
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("previewCount");   // records of the preview bar
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QStringList>("letters");
    QTest::addColumn<uint>("fsFlag");
    QTest::addColumn<QStringList>("classes");

    // None comes first, which puts the first free letter, E:, at index 1. The test relies on that
    // order when it checks which letter is preselected.
    const QStringList free{QStringLiteral("None"), QStringLiteral("E:"), QStringLiteral("G:")};
    const QStringList both{QStringLiteral("Logical"), QStringLiteral("Primary")};
    // Disk 0 has four records, and splitting the 3,000,000 sector region into the copy and
    // 1,000,000 free sectors makes five. In the next row the copy fills the only region of disk 1,
    // so the count stays at one.
    QTest::newRow("NTFS with letter, leftover after the copy")
        << 'C' << int(PSI_NTFS) << 0 << 3 << 5 << QStringLiteral("Copy of C") << 32 << free << 4u << both;
    // No room for a logical's EBR track as well.
    QTest::newRow("FAT32 with letter, region exactly the source")
        << 'C' << int(PSI_FAT32) << 1 << 0 << 1 << QStringLiteral("Copy of C") << 11 << free << 2u
        << QStringList{QStringLiteral("Primary")};
    // A source without a letter leaves the default label ending in a space and offers None as the
    // only drive letter.
    QTest::newRow("FAT16 without letter") << char(0) << int(PSI_FAT16) << 0 << 3 << 5 << QStringLiteral("Copy of ")
                                          << 11 << QStringList{QStringLiteral("None")} << 1u << both;
}

void TestClonePartitionDlg::propertiesFollowSourceAndRegion()
{
    QFETCH(char, letter);
    QFETCH(int, type);
    QFETCH(int, disk);
    QFETCH(int, record);
    QFETCH(int, previewCount);
    QFETCH(QString, label);
    QFETCH(int, maxLength);
    QFETCH(QStringList, letters);
    QFETCH(uint, fsFlag);
    QFETCH(QStringList, classes);

    CloneBench b(letter, uint32_t(type));
    QVERIFY(b.open());
    QVERIFY(b.toProperties(disk, record));
    ClonePartitionSetpartitionType *p = b.props();
    ClonePartitionDlg &d = *b.dialog;

    QCOMPARE(button(&d, "nextButton")->text(), QStringLiteral("Copy"));
    QVERIFY(button(&d, "backButton")->isVisibleTo(&d) && button(&d, "backButton")->isEnabled());
    QCOMPARE(p->labelEdit()->text(), label);
    QCOMPARE(p->labelEdit()->maxLength(), maxLength);
    QCOMPARE(comboItems(p->driveLetterCombo()), letters);
    QCOMPARE(p->driveLetterCombo()->isEnabled(), letter != 0);
    // A source with a letter gets the first free one preselected; without a letter, None stays
    // selected and the combo is disabled.
    QCOMPARE(p->driveLetterCombo()->currentIndex(), letter != 0 ? 1 : 0);
    QCOMPARE(comboItems(p->typeCombo()), classes);
    // The copy keeps the file system of its source, so the combo shows that single type and cannot
    // be changed.
    QCOMPARE(comboItems(p->fileSystemCombo()), QStringList{GetPartitionTypeName(type)});
    QVERIFY(!p->fileSystemCombo()->isEnabled());
    QCOMPARE(comboItems(p->clusterCombo()), QStringList{GetClusterSizeText(8)});

    // The preview: the copy at the region's start with the source's length, and a free block for
    // a leftover longer than one cylinder.
    const QVector<PartitionInfo> preview = previewShown(&d);
    QCOMPARE(preview.size(), previewCount);
    // The records before the region are unchanged, so the copy sits at the region's own index and
    // a leftover comes directly after it.
    const PartitionInfo &copy = preview.at(record);
    const QVector<PartitionInfo> destination = b.f.binding->getDiskPartList().at(disk);
    QCOMPARE(quint64(copy.StartingOffset), quint64(destination.at(record).StartingOffset));
    QCOMPARE(quint64(copy.PartitionLength), quint64(2000000));
    QCOMPARE(quint32(copy.PartitionType), quint32(type));
    // Five preview records against four on the disk means there is a leftover. For region 3 of
    // disk 0 it starts at 5,000,063 + 2,000,000 = 7,000,063 and is 1,000,000 sectors long.
    if (previewCount > destination.size()) {
        const PartitionInfo &leftover = preview.at(record + 1);
        QCOMPARE(quint32(leftover.PartitionType), quint32(PSI_Unallocated));
        QCOMPARE(quint64(leftover.StartingOffset), quint64(destination.at(record).StartingOffset) + 2000000);
        QCOMPARE(quint64(leftover.PartitionLength), quint64(destination.at(record).PartitionLength) - 2000000);
    }
    QVERIFY(previewBar(&d));
    QVERIFY(!previewBar(&d)->isEnabled());

    // What the user sets reaches the preview block and the request.
    p->typeCombo()->setCurrentIndex(p->typeCombo()->findText(QStringLiteral("Primary")));
    // The spaces at both ends would reveal any trimming on the way to the preview or the request.
    p->labelEdit()->setText(QStringLiteral(" Backup "));
    CDiskWidget *block = nullptr;
    for (CDiskWidget *w : previewBar(&d)->m_widgets) {
        if (w->recordIndex() == record)
            block = w;
    }
    QVERIFY(block);
    // Only the start is compared, so the block may show further text after the label.
    QVERIFY2(block->nameText().startsWith(QStringLiteral(" Backup ")), qPrintable(block->nameText()));
    QCOMPARE(block->letterText(), letter != 0 ? QStringLiteral("E:") : QString());

    button(&d, "nextButton")->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    const CopyPartitionParam &sent = b.f.engine.lastCopy;
    // The engine is given the disk and the partition number, so record 0 appears as 1.
    QCOMPARE(b.f.engine.copySource, qMakePair(0, 1));
    QCOMPARE(sent.DestinationDisk, quint32(destination.at(record).disk_num));
    QCOMPARE(sent.DestinationPart, quint32(destination.at(record).part_num));
    QCOMPARE(quint64(sent.StartOffSet), quint64(destination.at(record).StartingOffset));
    // The request carries the length of the whole region, not of the copy. For region 3 of disk 0
    // that is 3,000,000 sectors, although the preview draws the copy with 2,000,000.
    QCOMPARE(quint64(sent.PartitionLenght), quint64(destination.at(record).PartitionLength));
    QCOMPARE(sent.PartitionType, fsFlag);
    QCOMPARE(sent.PartitionClass, quint32(PC_Primary));
    QCOMPARE(requestLabel(sent.PartitionVolume, 260), QStringLiteral(" Backup "));
    QCOMPARE(sent.PartitionDriver, letter != 0 ? 'E' : char(0));
    // Accepting the dialog only queues the copy; it is counted as one pending operation.
    QCOMPARE(int(b.f.engine.pendingCount()), 1);
}

void TestClonePartitionDlg::backAndNextPrepareThePropertiesAgain_data()
{
    QTest::addColumn<QString>("typed");  // empty: the label is left as the dialog filled it
    QTest::addColumn<QString>("label");
    QTest::newRow("typed label kept") << "Mine" << "Mine";
    QTest::newRow("default filled again") << QString() << "Copy of C";
}

void TestClonePartitionDlg::backAndNextPrepareThePropertiesAgain()
{
    QFETCH(QString, typed);
    QFETCH(QString, label);
    CloneBench b;
    QVERIFY(b.open());
    QVERIFY(b.toProperties(0, 3));
    if (!typed.isEmpty()) {
        // Keyboard focus exists only in the active window, so the dialog is activated before the
        // label can receive keys.
        QApplication::setActiveWindow(b.dialog.get());
        b.props()->labelEdit()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), b.props()->labelEdit());
        // Ctrl+A selects the default label so that typing replaces it. Key events are used because
        // setText() would neither emit textEdited nor mark the field as modified, as real typing
        // does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QCOMPARE(b.props()->labelEdit()->text(), typed);
    }
    // Index 2 is G:. The second visit is expected to be back at index 1, so unlike a typed label a
    // chosen letter is not carried over.
    b.props()->driveLetterCombo()->setCurrentIndex(2);

    button(b.dialog.get(), "backButton")->click();
    QCOMPARE(step(b.dialog.get()), 1);
    // Going back drops the chosen region, so a new one has to be clicked before Next works again.
    QVERIFY(!button(b.dialog.get(), "nextButton")->isEnabled());
    QCOMPARE(button(b.dialog.get(), "nextButton")->text(), QStringLiteral("Next"));
    QVERIFY(!button(b.dialog.get(), "backButton")->isVisibleTo(b.dialog.get()));

    // The second visit uses another disk, so the preview must shrink from five records to one; a
    // bar left from the first visit would be noticed.
    QVERIFY(b.toProperties(1, 0));
    QCOMPARE(b.props()->labelEdit()->text(), label);
    QCOMPARE(b.props()->driveLetterCombo()->currentIndex(), 1);
    QCOMPARE(previewShown(b.dialog.get()).size(), 1);
    // The preview is built from the label shown, not the default it replaced.
    const PartitionInfo made = previewShown(b.dialog.get()).at(0);
    // The label is collected up to its terminating zero, or 130 characters at most.
    QString shown;
    for (int i = 0; i < 130 && made.VolumeLabel[i]; ++i)
        shown += QChar(made.VolumeLabel[i]);
    QCOMPARE(shown, label);
    // One preview bar in the holder, not one per visit.
    QCOMPARE(b.props()->previewHolder()->findChildren<CDiskBar *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

void TestClonePartitionDlg::refusedCopyShowsItsReason()
{
    CloneBench b;
    // Only the queueing call is made to fail; the check still succeeds, so the dialog can reach
    // its last step.
    b.f.engine.setResult("OpAddCopy", -5);
    QVERIFY(b.open());
    QVERIFY(b.toProperties(0, 3));
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Close"));
    button(b.dialog.get(), "nextButton")->click();
    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Box &box = answerer.seen().at(0);
    QCOMPARE(box.title, QStringLiteral("Copy Partition"));
    QVERIFY(box.texts.contains(QStringLiteral("Failed to create a copy!")));
    QVERIFY(box.texts.contains(
        QStringLiteral("Failed to create a copy %1. Please click Close to exit.").arg(GetErrorText(-5))));
    // A refused copy ends the dialog after the message instead of returning to the properties.
    QCOMPARE(b.dialog->result(), int(QDialog::Rejected));
    QVERIFY(!b.dialog->isVisible());
}

void TestClonePartitionDlg::pendingLimitQueuesNothing()
{
    CloneBench b;
    QVERIFY(b.open());
    QVERIFY(b.toProperties(0, 3));
    // The operations are added after the properties step is reached, so the limit is met when Copy
    // is pressed and not while the dialog opens.
    b.f.pend(20);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Apply"));
    button(b.dialog.get(), "nextButton")->click();
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Apply Operations"));
    QCOMPARE(b.dialog->result(), int(QDialog::Rejected));
    // Here 2 tells the opener that Apply was chosen, apart from the 1 and 0 left by the question
    // about file system errors.
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), 2);
    QCOMPARE(b.f.calls(QStringLiteral("OpAddCopy")), QStringList());
}

void TestClonePartitionDlg::keysNeverCloseTheDialog()
{
    CloneBench b;
    QVERIFY(b.open());
    // QDialog normally rejects itself on Escape and lets Return and Enter press the default
    // button, so these checks guard the dialog's own key handling.
    QTest::keyClick(b.dialog.get(), Qt::Key_Escape);
    QVERIFY(b.dialog->isVisible());
    // Return with Next off does nothing; with Next on it moves on; keypad Enter never does.
    QTest::keyClick(b.dialog.get(), Qt::Key_Return);
    QCOMPARE(step(b.dialog.get()), 1);
    b.click(0, 3);
    // Next is on at this point, so staying on step 1 is due to the key and not to a disabled
    // button.
    QTest::keyClick(b.dialog.get(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(step(b.dialog.get()), 1);
    QTest::keyClick(b.dialog.get(), Qt::Key_Return);
    QCOMPARE(step(b.dialog.get()), 2);
    QTest::keyClick(b.dialog.get(), Qt::Key_Escape);
    QVERIFY(b.dialog->isVisible());
    QCOMPARE(b.f.calls(QStringLiteral("OpAddCopy")), QStringList());
}

void TestClonePartitionDlg::helpHiddenOnlyInWinPEModeOne()
{
    for (int mode : {0, 1, 2}) {
        // The mode is set before the bench opens its dialog, since the dialog shows or hides the
        // button while opening.
        G_WinPEMode = mode;
        CloneBench b;
        const bool opened = b.open();
        // The mode is restored before the first check, because a failing QVERIFY leaves the
        // function at once and would pass the mode on to later tests.
        G_WinPEMode = 0;
        QVERIFY(opened);
        QCOMPARE(button(b.dialog.get(), "helpButton")->isVisible(), mode != 1);
    }
}

// Copies a FAT partition through the dialog on the engine library the program ships, commits,
// and finds the copy's file system on the image.
void TestClonePartitionDlg::copiedPartitionReachesTheImage()
{
    ImageFixture disk;
    QVERIFY(disk.isValid());
    // The first partition covers sectors 2048 to 22527 and the second begins at 43008, which
    // leaves 43008 - 22528 = 20480 free sectors between them.
    const QString image = disk.path();
    // The gap between the two partitions is exactly the source's length, so the copy needs no
    // growing of its file system.
    QVERIFY2(disk.make("start=2048, size=20480, type=6\nstart=43008, size=20480, type=83\n", 64ll << 20),
             "sfdisk is part of the build's packages");
    // The offset is given in sectors and the size in blocks of 1024 bytes, so 10240 blocks fill
    // the 20480 sectors of the first partition.
    QVERIFY(ImageFixture::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-n"),
                                                          QStringLiteral("SOURCE"), QStringLiteral("--offset"),
                                                          QStringLiteral("2048"), image, QStringLiteral("10240")}));
    QVERIFY(disk.load());
    CGetDiskInfo &binding = disk.binding;

    // value(0) gives an empty list when no disk was loaded, and the check on the indexes below
    // then fails cleanly instead of an out-of-range access.
    const QVector<PartitionInfo> records = binding.getDiskPartList().value(0);
    int source = -1;
    int target = -1;
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i).StartingOffset == 2048 && records.at(i).PartitionType != PSI_Unallocated)
            source = i;
        else if (records.at(i).PartitionType == PSI_Unallocated && records.at(i).StartingOffset == 22528)
            target = i;
    }
    QVERIFY(source >= 0 && target > source);
    QCOMPARE(quint64(records.at(target).PartitionLength), quint64(20480));
    // Kept in a variable because the tools at the end still need the start sector after the disk
    // has been unloaded.
    const quint64 targetStart = records.at(target).StartingOffset;
    {
        // The inner block destroys the dialog before the commit and the unload, so it is gone when
        // the disk data it was showing changes.
        ClonePartitionDlg dialog(0, source, nullptr);
        ModalAnswerer answerer;
        dialog.show();
        // The check runs on an actual file system here, so it is allowed 30 seconds instead of the
        // default wait.
        QTRY_COMPARE_WITH_TIMEOUT(step(&dialog), 1, 30000);
        // value(0) yields an empty box when none was seen, so the failure text can be built even
        // if the check passes.
        QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.seen().value(0).texts.join(QLatin1Char('|'))));
        for (CDiskWidget *w : windowChild<ClonePartitionSelpartitionPage>(&dialog)->diskBars().at(0)->m_widgets) {
            if (w->recordIndex() == target)
                w->selectWidget();
        }
        QVERIFY(button(&dialog, "nextButton")->isEnabled());
        button(&dialog, "nextButton")->click();
        QComboBox *type = windowChild<ClonePartitionSetpartitionType>(&dialog)->typeCombo();
        QVERIFY(type->findText(QStringLiteral("Primary")) >= 0);
        type->setCurrentIndex(type->findText(QStringLiteral("Primary")));
        windowChild<ClonePartitionSetpartitionType>(&dialog)->labelEdit()->setText(QStringLiteral("COPY"));
        button(&dialog, "nextButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // Nothing has been written so far; the dialog left one pending operation and commit() carries
    // it out on the image.
    QCOMPARE(binding.OpGetPendingCount(), 1);
    QCOMPARE(disk.commit(), 0);
    disk.unload();

    QByteArray dump;
    QVERIFY(ImageFixture::run(QStringLiteral("sfdisk"), {QStringLiteral("--dump"), image}, QByteArray(), &dump));
    // sfdisk pads the start to twelve characters, so 22528 is searched for with seven spaces in
    // front of it.
    QVERIFY2(dump.contains("start=" + QByteArray::number(targetStart).rightJustified(12, ' ')), dump.constData());
    QByteArray probe;
    // blkid expects the offset in bytes: 22528 * 512 = 11,534,336. With -p it probes the image
    // itself and does not answer from its cache.
    QVERIFY(ImageFixture::run(QStringLiteral("blkid"),
                             {QStringLiteral("-p"), QStringLiteral("-O"), QString::number(targetStart * 512),
                              QStringLiteral("-o"), QStringLiteral("export"), image},
                             QByteArray(), &probe));
    QVERIFY2(probe.contains("TYPE=vfat"), probe.constData());
    // The source was formatted with the label SOURCE, so finding COPY shows that the label typed
    // in the dialog was written to the new file system.
    QVERIFY2(probe.contains("LABEL=COPY"), probe.constData());
}

// The .moc file is included after this line because the class with Q_OBJECT is defined in a source
// file and not in a header.
TESSARY_TEST_CLASS(TestClonePartitionDlg)
#include "TestClonePartitionDlg.moc"
