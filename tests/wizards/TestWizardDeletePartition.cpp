/*
 * Drives the delete wizard from page to page and checks what it shows, what it asks the engine to
 * do and what remains on disk. Most tests describe disks as record lists for a fake engine that
 * logs its calls; two work on a partitioned disk image, which is read back after the wizard is
 * gone. The disk list has to be loaded before the wizard is built, and answers to message boxes
 * are queued before the action that opens them. The page ids used in the checks are 2 for
 * shredding, 3 for review, 4 for progress and 5 for the finish page.
 */
#include "WizardSteps.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskWidget.h"
#include "CWizardDeletePartition.h"
#include "NotifySink.h"
#include "../widgets/EngineFixture.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"
#include "Globals.h"
#include "ImageFixture.h"
#include "confirmOperationWizard.h"
#include "delThread.h"
#include "progressWizard.h"
#include "smashDataWizard.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QTextEdit>
#include <QtTest>

namespace {

// A record without a block counts as unmarked, so a negated check does not by itself prove that
// the block exists.
bool isMarked(CWizardDeletePartition &wizard, int disk, int record)
{
    CDiskWidget *w = blockOf(wizard.diskBars().value(disk), record);
    return w && w->m_selected;
}

constexpr quint32 F = PSI_Unallocated;
constexpr quint32 N = PSI_NTFS;

// (type, length) per record of disk 0, laid end to end from sector 63.
using Layout = QList<QPair<quint32, quint64>>;

// Start sectors are running sums: {N, 1000000}, {F, 2000000} becomes record 1 at sector 63 and
// record 2 at 1000063. Record numbers count from 1, while the tests choose by list index from 0.
// All partitions get the same drive letter, and free space gets none.
std::vector<PartitionInfo> records(const Layout &layout)
{
    std::vector<PartitionInfo> out;
    quint64 start = 63;
    uint32_t part = 1;
    for (const auto &r : layout) {
        out.push_back(FakeEngine::record(0, part++, start, r.second, r.first, r.first == F ? 0 : 'E'));
        start += r.second;
    }
    return out;
}

} // namespace

class TestWizardDeletePartition : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before every test function and again for every data row, so a mode left
    // behind by an earlier test does not carry over.
    void init() { G_WinPEMode = 0; }

    void afterListMergesFreeNeighbours_data();
    void afterListMergesFreeNeighbours();
    void whatCanBeChosen_data();
    void whatCanBeChosen();
    void diskCaptionClearsOtherDisks();
    void cancelAsksBeforeLosingTheChoice();
    void goingBackKeepsOrDropsTheChoice();
    void shredChoiceReachesTheRequest_data();
    void shredChoiceReachesTheRequest();
    void progressLogsOnlyChangedPercents();
    void restartAskedUnderTheWizardsTitle();
    void deletesOnTheImage_data();
    void deletesOnTheImage();
    void stoppedShredSaysThePartitionIsGone_data();
    void stoppedShredSaysThePartitionIsGone();
};

// The rows put the chosen record first, in the middle, last and alone, with and without free space
// beside it. In "middle, free on both sides" the records of 1000000, 2000000 and 3000000 sectors
// become one of 6000000, so five records shrink to three. "chosen" is an index into the layout,
// counted from 0.
void TestWizardDeletePartition::afterListMergesFreeNeighbours_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<Layout>("after");

    const quint64 a = 1000000, b = 2000000, c = 3000000;
    QTest::newRow("only record") << Layout{{N, a}} << 0 << Layout{{F, a}};
    QTest::newRow("first, free behind") << Layout{{N, a}, {F, b}, {N, c}} << 0 << Layout{{F, a + b}, {N, c}};
    QTest::newRow("first, partition behind") << Layout{{N, a}, {N, b}} << 0 << Layout{{F, a}, {N, b}};
    QTest::newRow("middle, free before") << Layout{{F, a}, {N, b}, {N, c}} << 1 << Layout{{F, a + b}, {N, c}};
    QTest::newRow("middle, free after") << Layout{{N, a}, {N, b}, {F, c}, {N, a}} << 1
                                        << Layout{{N, a}, {F, b + c}, {N, a}};
    QTest::newRow("middle, no free neighbour") << Layout{{N, a}, {N, b}, {N, c}} << 1 << Layout{{N, a}, {F, b}, {N, c}};
    QTest::newRow("middle, free on both sides") << Layout{{N, a}, {F, a}, {N, b}, {F, c}, {N, a}} << 2
                                                << Layout{{N, a}, {F, a + b + c}, {N, a}};
    QTest::newRow("last, free before") << Layout{{N, a}, {F, b}, {N, c}} << 2 << Layout{{N, a}, {F, b + c}};
    QTest::newRow("last, partition before") << Layout{{N, a}, {N, b}} << 1 << Layout{{N, a}, {F, b}};
}

void TestWizardDeletePartition::afterListMergesFreeNeighbours()
{
    QFETCH(Layout, layout);
    QFETCH(int, chosen);
    QFETCH(Layout, after);
    EngineFixture f;
    f.engine.addDisk(0, 16ull << 30).records = records(layout);
    QVERIFY(f.load());
    CWizardDeletePartition wizard;
    // Sets the choice directly, with no page shown; the list fetched next is worked out from it.
    wizard.getSelectPartition(0, chosen);
    const QVector<PartitionInfo> result = wizard.getPartListAfterDelete();

    // Reduced to type and length so that the result can be compared with the row as a whole, which
    // also catches a wrong number or order of records.
    Layout got;
    for (const PartitionInfo &r : result)
        got << qMakePair(quint32(r.PartitionType), quint64(r.PartitionLength));
    QCOMPARE(got, after);
    // Records stay end to end: a merged region starts where its first record did.
    quint64 start = 63;
    // For "first, free behind" the merged region of 3000000 sectors starts at 63, so the partition
    // after it has to start at 3000063. A merge that added up the lengths but kept a wrong start
    // would pass the comparison above and fail here.
    for (const PartitionInfo &r : result) {
        QCOMPARE(quint64(r.StartingOffset), start);
        start += r.PartitionLength;
    }
    // Holds in every row, also where the first record is the region just freed.
    QCOMPARE(quint32(result.first().PartitionClass), quint32(PC_Primary));
}

// Only the system and boot attributes bring up the warning; active, hidden and extended partitions
// are accepted silently. Free space is refused without any box. The warning rows answer it once
// with Delete and once with Cancel, which decides whether Next comes on.
void TestWizardDeletePartition::whatCanBeChosen_data()
{
    QTest::addColumn<quint32>("type");
    QTest::addColumn<quint32>("partClass");
    QTest::addColumn<int>("attributes");
    QTest::addColumn<QString>("answer");  // to the system warning; empty: no warning expected
    QTest::addColumn<bool>("nextEnabled");

    QTest::newRow("free space") << quint32(F) << quint32(PC_Primary) << 0 << QString() << false;
    QTest::newRow("extended partition") << quint32(0x05) << quint32(PC_Extended) << 0 << QString() << true;
    QTest::newRow("active only") << quint32(N) << quint32(PC_Primary) << int(PA_Active) << QString() << true;
    QTest::newRow("hidden only") << quint32(N) << quint32(PC_Primary) << int(PA_Hidden) << QString() << true;
    QTest::newRow("system, Delete") << quint32(N) << quint32(PC_Primary) << int(PA_System) << "Delete" << true;
    QTest::newRow("boot, Cancel") << quint32(N) << quint32(PC_Primary) << int(PA_Boot) << "Cancel" << false;
}

void TestWizardDeletePartition::whatCanBeChosen()
{
    QFETCH(quint32, type);
    QFETCH(quint32, partClass);
    QFETCH(int, attributes);
    QFETCH(QString, answer);
    QFETCH(bool, nextEnabled);
    EngineFixture f;
    f.engine.addDisk(0, 16ull << 30).records = {
        FakeEngine::record(0, 1, 63, 2000000, N, 'C'),
        FakeEngine::record(0, 2, 2000063, 3000000, type, 0, std::u16string(), 0, partClass, uint8_t(attributes))};
    QVERIFY(f.load());
    CWizardDeletePartition wizard;
    wizard.setModal(false);
    wizard.show();
    QVERIFY(nextPage(wizard));
    // A widget can report focus only while its window is the active one, and the last check of
    // this test depends on that.
    QApplication::setActiveWindow(&wizard);

    ModalAnswerer answerer;
    // Twice: the warning comes on every click.
    for (int click = 0; click < 2; ++click) {
        // The answer has to be waiting before the click, because the click is what opens the box.
        if (!answer.isEmpty())
            answerer.answer(answer);
        QVERIFY(pick(wizard, 0, 1));
        // Runs the event loop until the queued answer has been used; in rows without a warning
        // nothing is queued and it passes at once.
        QTRY_COMPARE(answerer.pendingAnswers(), 0);
        QCOMPARE(wizard.button(QWizard::NextButton)->isEnabled(), nextEnabled);
        // The block is marked in every row, even for free space and after Cancel. The mark shows
        // what was clicked, while the Next button shows whether it may be deleted.
        QVERIFY(isMarked(wizard, 0, 1));
    }
    // Two clicks give two boxes. The zero matters as much: it proves that the rows without an
    // answer opened no box at all.
    QCOMPARE(answerer.seen().size(), answer.isEmpty() ? 0 : 2);
    if (!answer.isEmpty()) {
        const ModalAnswerer::Box box = answerer.seen().at(0);
        QCOMPARE(box.title, QString("Delete Partition Wizard"));
        QVERIFY(box.texts.contains(
            "You are about to delete system disk;your computer may no longer boot or work properly."));
        // Compared as sets, so the order of the buttons in the box does not matter.
        QCOMPARE(box.buttons.toSet(), (QSet<QString>{"Delete", "Cancel"}));
    }
    // (Where a box came up, the window manager decides what has the focus after it.)
    if (nextEnabled && answer.isEmpty())
        QTRY_VERIFY(wizard.button(QWizard::NextButton)->hasFocus());
}

void TestWizardDeletePartition::diskCaptionClearsOtherDisks()
{
    EngineFixture f;
    f.engine.addDisk(0, 8ull << 30).records = {FakeEngine::record(0, 1, 63, 4000000, N, 'C')};
    f.engine.addDisk(1, 8ull << 30).records = {FakeEngine::record(1, 1, 63, 4000000, N, 'D')};
    QVERIFY(f.load());
    CWizardDeletePartition wizard;
    QVERIFY(showAndPick(wizard, 0, 0));
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
    // The label's signal is raised directly, without a mouse event; it carries disk 1 and -1 in
    // the place of a record index. The choice on disk 0 must then go, and Next with it, or the
    // wizard could go on with a partition that is no longer marked.
    emit wizard.diskBars().at(1)->m_label->FocusMe(1, -1);
    QVERIFY(!isMarked(wizard, 0, 0));
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
}

// No record is picked here, so the question comes up on the selection page even when nothing has
// been chosen yet.
void TestWizardDeletePartition::cancelAsksBeforeLosingTheChoice()
{
    EngineFixture f;
    f.engine.addDisk(0, 8ull << 30).records = {FakeEngine::record(0, 1, 63, 4000000, N, 'C')};
    QVERIFY(f.load());
    CWizardDeletePartition wizard;
    wizard.setModal(false);
    wizard.show();
    QVERIFY(nextPage(wizard));
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Cancel"));
    wizard.button(QWizard::CancelButton)->click();
    QVERIFY(wizard.isVisible());
    answerer.answer(QStringLiteral("Exit"));
    wizard.button(QWizard::CancelButton)->click();
    QVERIFY(!wizard.isVisible());
    // Leaving through Exit also ends the dialog with Accepted, so the result code alone does not
    // tell a caller that a partition was deleted.
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen().at(0).title, QString("Delete Partition Wizard"));
    QVERIFY(answerer.seen().at(0).texts.contains("Are you sure you want to exit the wizard?"));
}

void TestWizardDeletePartition::goingBackKeepsOrDropsTheChoice()
{
    EngineFixture f;
    f.engine.addDisk(0, 8ull << 30).records = {FakeEngine::record(0, 1, 63, 2000000, N, 'C'),
                                               FakeEngine::record(0, 2, 2000063, 2000000, N, 'D')};
    QVERIFY(f.load());
    CWizardDeletePartition wizard;
    // Stops on the shred page, with the second of the two partitions chosen.
    QVERIFY(pickAndGoOn(wizard, 0, 1));
    QCOMPARE(wizard.currentId(), 2);

    // Back from the shred page: the same block, Next still on.
    wizard.back();
    QVERIFY(isMarked(wizard, 0, 1));
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
    // A new choice on the same disk unmarks the one taken on before.
    QVERIFY(pick(wizard, 0, 0));
    QVERIFY(!isMarked(wizard, 0, 1));
    QVERIFY(isMarked(wizard, 0, 0));

    // Back to the start page and on again: nothing chosen.
    wizard.back();
    // Entering the selection from the start page clears the choice, whereas entering it from the
    // shred page above kept it.
    QVERIFY(nextPage(wizard));
    QVERIFY(!isMarked(wizard, 0, 0));
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());

    // The shred choice survives a visit back from the review page, not one to the selection.
    QVERIFY(pick(wizard, 0, 1));
    QVERIFY(nextPage(wizard));
    wizard.m_shredPage->m_shredButton->click();
    wizard.m_shredPage->m_levelSlider->setValue(2);
    QVERIFY(nextPage(wizard));
    QCOMPARE(wizard.currentId(), 3);
    CDiskBar *after = wizard.m_confirmPage->m_afterHolder->findChild<CDiskBar *>();
    QVERIFY(after);
    // Deleting one of two partitions still leaves two blocks: the remaining partition and the
    // freed region, which has no free neighbour to merge with.
    QCOMPARE(after->m_widgets.size(), 2);
    wizard.back();
    QVERIFY(nextPage(wizard));
    // Review to shred page and on again: the shred flag and level 2 are still in the request.
    QCOMPARE(int(wizard.removeRequest().DestroyData), 1);
    QCOMPARE(quint32(wizard.removeRequest().DectoryLevel), 2u);
    // Two steps back lead from the review page past the shred page to the selection. Going on from
    // there resets the shred page to keeping the data and hides the level, although the chosen
    // partition is the same.
    wizard.back();
    wizard.back();
    QVERIFY(nextPage(wizard));
    QVERIFY(wizard.m_shredPage->m_keepButton->isChecked());
    QVERIFY(wizard.m_shredPage->m_levelFrame->isHidden());
    QVERIFY(nextPage(wizard));
    QCOMPARE(int(wizard.removeRequest().DestroyData), 0);
}

// The partition number in the request is 2 although the test picks index 1, since records are
// numbered from 1. The first row moves the slider to 2 and still expects level 0, because the
// level counts only when shredding is on. Cancel is available during the run only for a shred.
void TestWizardDeletePartition::shredChoiceReachesTheRequest_data()
{
    QTest::addColumn<bool>("shred");
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("request");  // OpAddRemove disk part DestroyData DectoryLevel
    QTest::addColumn<bool>("cancelEnabled");

    QTest::newRow("keep, slider ignored") << false << 2 << "OpAddRemove 0 2 0 0" << false;
    QTest::newRow("shred, Primary") << true << 0 << "OpAddRemove 0 2 1 0" << true;
    QTest::newRow("shred, Medium") << true << 1 << "OpAddRemove 0 2 1 1" << true;
    QTest::newRow("shred, Advanced") << true << 2 << "OpAddRemove 0 2 1 2" << true;
}

void TestWizardDeletePartition::shredChoiceReachesTheRequest()
{
    QFETCH(bool, shred);
    QFETCH(int, slider);
    QFETCH(QString, request);
    QFETCH(bool, cancelEnabled);
    EngineFixture f;
    f.engine.addDisk(0, 8ull << 30).records = {
        FakeEngine::record(0, 1, 63, 2000000, N, 'C'),
        FakeEngine::record(0, 2, 2000063, 2097152, PSI_FAT32, 'D', u"DATA", 1000, PC_Logical)};
    // 8 sectors of 512 bytes give the "4K" cluster size in the details below. In the same way the
    // partition's 2097152 sectors are 1 GiB, shown as "1.00 GB".
    f.engine.sectorsPerCluster = 8;
    QVERIFY(f.load());
    CWizardDeletePartition wizard;
    QVERIFY(pickAndGoOn(wizard, 0, 1));
    smashDataWizard *page = wizard.m_shredPage;
    // isHidden asks for the frame's own hidden state, so the answer does not depend on whether its
    // parents are on screen.
    QVERIFY(page->m_levelFrame->isHidden());
    if (shred) {
        page->m_shredButton->click();
        QVERIFY(!page->m_levelFrame->isHidden());
        QCOMPARE(page->m_levelSlider->value(), 0);
    }
    // Set in the row that keeps the data too, where the frame is hidden and the value must not
    // reach the request.
    page->m_levelSlider->setValue(slider);
    QVERIFY(nextPage(wizard));
    QCOMPARE(wizard.button(QWizard::NextButton)->text(), QString("Delete now"));

    QSignalSpy started(wizard.worker(), &QThread::started);
    QVERIFY(nextPage(wizard));
    // The checks from here to the details text have to come before the event loop runs again,
    // because by then the finish page may have replaced the progress page.
    QCOMPARE(wizard.currentId(), 4);
    QCOMPARE(wizard.button(QWizard::CancelButton)->isEnabled(), cancelEnabled);
    QVERIFY(wizard.button(QWizard::NextButton)->isHidden());
    if (!cancelEnabled) {
        // The finish page comes only through the event loop: this close meets the running page.
        ModalAnswerer answerer;
        // With Cancel disabled, closing the window is refused silently: the wizard stays and no
        // question is asked.
        wizard.close();
        QVERIFY(wizard.isVisible());
        QVERIFY(answerer.seen().isEmpty());
    }
    QCOMPARE(wizard.m_progressPage->m_details->toPlainText().split('\n'),
             (QStringList{"Partition Type: Logical", "Volume: DATA", "Hard Disk Drive: Disk 0",
                          "Partition Size: 1.00 GB", "Drive Letter: D", "File Type: FAT32", "Cluster size: 4K"}));
    QTRY_COMPARE(wizard.currentId(), 5);
    // Comparing the whole list also proves that the engine got this request exactly once.
    QCOMPARE(f.calls("OpAddRemove"), QStringList{request});
    // The finish page has no button of its own for leaving; it relabels Cancel and enables it
    // again, even after a run in which it was disabled.
    QCOMPARE(wizard.button(QWizard::CancelButton)->text(), QString("Finish"));
    QVERIFY(wizard.button(QWizard::CancelButton)->isEnabled());
}

// Calls the progress slots directly, with no page shown and no worker running. The slots add up
// the reported amounts and turn the sum into a whole percent of the total given at the start.
void TestWizardDeletePartition::progressLogsOnlyChangedPercents()
{
    EngineFixture f;
    f.engine.addDisk(0, 8ull << 30).records = {FakeEngine::record(0, 1, 63, 2000000, N, 'C')};
    QVERIFY(f.load());
    CWizardDeletePartition wizard;
    QProgressBar *current = wizard.m_progressPage->m_currentBar;
    QProgressBar *total = wizard.m_progressPage->m_totalBar;
    wizard.slotUpdateProgressBarInit(200);
    // 42 is a marker that no report in this test produces, so a bar still showing it was not
    // written to.
    current->setValue(42);
    wizard.slotUpdateProgressBarAdd(1);  // 0 %: the same as shown last, bars untouched
    QCOMPARE(current->value(), 42);
    // The amounts add up: 1 + 2 = 3 of 200 is 1.5 %, cut down to 1.
    wizard.slotUpdateProgressBarAdd(2);  // 1 %
    QCOMPARE(current->value(), 1);
    QCOMPARE(total->value(), 1);
    // A report of the percent shown last leaves the bars alone.
    current->setValue(42);
    // Adding nothing leaves the sum at 3 of 200, which is again 1 %.
    wizard.slotUpdateProgressBarAdd(0);
    QCOMPARE(current->value(), 42);
    // The sum is now 403 of 200, which would be 201 % without the limit.
    wizard.slotUpdateProgressBarAdd(400);  // past the total: 99, never 100
    QCOMPARE(current->value(), 99);
    wizard.slotUpdateProgressBarEnd();
    // After the end reset there is no total: a late report changes nothing.
    wizard.slotUpdateProgressBarAdd(10);
    QCOMPARE(current->value(), 99);
    // 99 is still the percent shown last, for the next count as well.
    wizard.slotUpdateProgressBarInit(100);
    current->setValue(42);
    wizard.slotUpdateProgressBarAdd(99);
    QCOMPARE(current->value(), 42);
}

// The engine asks for the boot-time mode during the commit; the user agrees.
void TestWizardDeletePartition::restartAskedUnderTheWizardsTitle()
{
    EngineFixture f;
    f.engine.addDisk(0, 8ull << 30).records = {FakeEngine::record(0, 1, 63, 2000000, N, 'C'),
                                               FakeEngine::record(0, 2, 2000063, 2000000, N, 'D')};
    // The callback is tied to OpCommit, so the restart question arises while the deletion is being
    // carried out, not on a page the user can still leave.
    FakeEngine::Callback restart;
    restart.state = Nt_Restart2Native;
    f.engine.setCallbacks("OpCommit", {restart});
    QVERIFY(f.load());
    CWizardDeletePartition wizard;
    QVERIFY(pickAndGoOn(wizard, 0, 1));
    QVERIFY(nextPage(wizard));
    ModalAnswerer answerer;
    // Queued before the step that starts the deletion, since the question comes up during it.
    answerer.answer(QStringLiteral("Restart"));
    QVERIFY(nextPage(wizard));
    QTRY_COMPARE(answerer.pendingAnswers(), 0);
    QCOMPARE(answerer.seen().at(0).title, QString("Delete Partition Wizard"));
    QVERIFY(answerer.seen().at(0).texts.contains("Restart your computer now?"));
    // The user's consent shows up as a single engine call with argument 1. Nothing is undone, and
    // the wizard still goes on to its finish page.
    QTRY_COMPARE(f.calls("OpRestart2Native"), QStringList{"OpRestart2Native 1"});
    QCOMPARE(f.engine.callCount("OpUndo"), 0);
    QTRY_COMPARE(wizard.currentId(), 5);
}

void TestWizardDeletePartition::deletesOnTheImage_data()
{
    QTest::addColumn<bool>("shred");
    QTest::newRow("keep the files") << false;
    QTest::newRow("shred, Primary") << true;
}

// The wizard on the engine library the program ships: the chosen partition leaves the table, its
// neighbour keeps every byte, and a shredded range holds none of its old bytes.
void TestWizardDeletePartition::deletesOnTheImage()
{
    QFETCH(bool, shred);
    ImageFixture image;
    // Both partitions are 16384 sectors, or 8 MiB. The first ends before sector 18432, so a gap of
    // 2048 sectors separates it from its neighbour at 20480.
    QVERIFY2(image.make("start=2048, size=16384, type=83\nstart=20480, size=16384, type=83\n", 64ll << 20),
             "sfdisk is part of the build's packages");
    // Each line carries its own number, so bytes that were moved or repeated would show up in the
    // comparison, not just bytes that were lost. The loop may run past the partition's size; the
    // cut below makes it fit exactly.
    QByteArray old;
    for (int i = 0; old.size() < 16384 * 512; ++i)
        old += "old bytes of the first partition " + QByteArray::number(i) + '\n';
    old.truncate(16384 * 512);
    const QByteArray neighbour = QByteArray(16384 * 512, 'N');
    QVERIFY(image.writeSectors(2048, old));
    QVERIFY(image.writeSectors(20480, neighbour));
    QVERIFY(image.load());

    // The index is looked up by start sector because free regions are records too and shift the
    // positions in the list.
    const int chosen = recordStartingAt(G_PVL->getDiskPartList().value(0), 2048, false);
    QVERIFY(chosen >= 0);
    {
        // The inner block destroys the wizard before the image is unloaded and read.
        CWizardDeletePartition wizard;
        QVERIFY(pickAndGoOn(wizard, 0, chosen));
        // The level slider is left alone, so the shred runs at level 0.
        if (shred)
            wizard.m_shredPage->m_shredButton->click();
        QVERIFY(nextPage(wizard));
        QVERIFY(nextPage(wizard));
        QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), 5, 60000);
        // The bar stays at 99 even after a complete run, as the slots do not go higher.
        QCOMPARE(wizard.m_progressPage->m_totalBar->value(), 99);
    }
    image.unload();

    const QList<ImageFixture::Part> table = image.table();
    QCOMPARE(table.size(), 1);
    QCOMPARE(table.at(0).start, quint64(20480));
    // The whole neighbour is compared, so a write that ran past the end of the chosen partition
    // into it would be noticed.
    QCOMPARE(image.readSectors(20480, 16384), neighbour);
    const QByteArray range = image.readSectors(2048, 16384);
    if (shred) {
        QVERIFY(!range.contains("old bytes"));
        QCOMPARE(range, QByteArray(range.size(), '\0'));
    } else {
        // Without shredding only the table entry goes; all 8 MiB of the old contents are still in
        // place.
        QCOMPARE(range, old);
    }
}

void TestWizardDeletePartition::stoppedShredSaysThePartitionIsGone_data()
{
    QTest::addColumn<bool>("byCloseBox");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("window close box") << true;
}

// A 35-pass shred stopped once it has begun: the engine takes the partition away all the same,
// so the user is told that, and that its space is only partly overwritten, before the wizard
// goes; no finish page, no failure box. The table on the image is read by sfdisk.
void TestWizardDeletePartition::stoppedShredSaysThePartitionIsGone()
{
    QFETCH(bool, byCloseBox);
    ImageFixture image;
    QVERIFY2(image.make("start=2048, size=131072, type=83\n", 96ll << 20), "sfdisk is part of the build's packages");
    // 64 << 20 bytes are exactly the partition's 131072 sectors of 512 bytes. The fill is not
    // zero, so untouched sectors can be told from those the last pass has cleared.
    QVERIFY(image.writeSectors(2048, QByteArray(64 << 20, 'x')));
    QVERIFY(image.load());
    const int chosen = recordStartingAt(G_PVL->getDiskPartList().value(0), 2048, false);
    QVERIFY(chosen >= 0);
    // Declared outside the inner block because the boxes it has seen are examined after the wizard
    // is destroyed.
    ModalAnswerer answerer;
    {
        CWizardDeletePartition wizard;
        QVERIFY(pickAndGoOn(wizard, 0, chosen));
        QTest::mouseClick(wizard.m_shredPage->m_shredButton, Qt::LeftButton);
        wizard.m_shredPage->m_levelSlider->setValue(2);  // Advanced: 35 passes over 64 MB
        QVERIFY(nextPage(wizard));
        QVERIFY(nextPage(wizard));
        QCOMPARE(wizard.currentId(), 4);
        QAbstractButton *cancel = wizard.button(QWizard::CancelButton);
        QVERIFY(cancel->isEnabled());
        // The stop comes after the first progress report: the shred has begun.
        QTRY_VERIFY_WITH_TIMEOUT(wizard.m_progressPage->m_currentBar->value() > 0, 30000);

        // Queued in the order the boxes appear: first the question whether to leave, then the
        // message about the stopped operation, which opens with no further action by the test.
        answerer.answer(QStringLiteral("Exit"));
        answerer.answer(QStringLiteral("Close"));
        // A posted event is handled only once the event loop runs, in the wait below. Qt takes
        // ownership of it and deletes it, so it has to be allocated with new.
        if (byCloseBox)
            QCoreApplication::postEvent(wizard.windowHandle(), new QCloseEvent);  // as the window manager sends it
        else
            QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!wizard.isVisible(), 30000);
        QCOMPARE(answerer.pendingAnswers(), 0);
        // Still the progress page: the wizard closed without passing through the finish page.
        QCOMPARE(wizard.currentId(), 4);
    }
    // Exactly the two expected boxes, so no failure message came up in between.
    QCOMPARE(answerer.seen().size(), 2);
    QVERIFY(answerer.seen().at(0).texts.contains("Are you sure you want to exit the wizard?"));
    const ModalAnswerer::Box &told = answerer.seen().at(1);
    QCOMPARE(told.title, QString("Delete Partition Wizard"));
    QCOMPARE(told.texts, (QStringList{"The operation has been stopped!",
                                      "The partition has been deleted, and its space has been partly overwritten. "
                                      "Please click Close to exit."}));
    QCOMPARE(told.buttons, QStringList{"Close"});
    // The program shows the disk as the engine left it: one free region.
    const QVector<PartitionInfo> cached = G_PVL->getDiskPartList().value(0);
    // -1 means that no matching record starts there any more, so the cached list was refreshed
    // after the stop and does not still offer the deleted partition.
    QCOMPARE(recordStartingAt(cached, 2048, false), -1);

    image.unload();
    QCOMPARE(image.sfdiskPartitions(), QStringList());
    // Partly overwritten: the front no longer holds the old bytes, and the last pass, which
    // leaves zeros, never came.
    QVERIFY(image.readSectors(2048, 1) != QByteArray(512, 'x'));
    // Covers the whole 64 MiB; one byte other than zero is enough. Had the stop come too late and
    // the shred run to its end, this check would fail.
    QVERIFY(image.readSectors(2048, 131072) != QByteArray(131072 * 512, '\0'));
}

// Q_OBJECT is used inside a .cpp file, so the moc output has to be included here, after the class
// declaration.
TESSARY_TEST_CLASS(TestWizardDeletePartition)
#include "TestWizardDeletePartition.moc"
