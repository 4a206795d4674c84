/*
 * Drives the recovery wizard page by page, by clicks on its buttons and tables, and checks what it
 * shows and what it asks of the engine. In most tests a double replays scripted callbacks: the
 * test writes the script, loads the disks, builds the wizard and starts the search. The search
 * runs on a worker thread and its finds reach the wizard through the event loop, so results may be
 * read only after waitForSearchEnd() or a polling check. A chosen row then passes the placement
 * check, the review page and the recovery. The last three tests run the same road over disk
 * images.
 */
#include "CCommFunction.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskSelectPage.h"
#include "CDiskFindPartition.h"
#include "CDiskWidget.h"
#include "CGetDiskInfo.h"
#include "FakeEngine.h"
#include "Globals.h"
#include "ImageFixture.h"
#include "ModalAnswerer.h"
#include "ModelView.h"
#include "NotifySink.h"
#include "CSearchProgressPage.h"
#include "TableView.h"
#include "TestRegistry.h"
#include "pageFinisWizard.h"
#include "pageReviewWizard.h"
#include "progressRecoveryWizard.h"
#include "recoveryThread.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

const qint64 kCylinder = 16065;
// In sectors. The region begins where disk 0's first partition ends (63 + 2,000,000 = 2,000,063)
// and ends at 6,000,063, where the third record begins, so it has no slack on either side.
const qint64 kRegionStart = 2000063;
const qint64 kRegionLength = 4000000;
const qint64 kRegionEnd = kRegionStart + kRegionLength;

// The double, with searches that can be held open: a held search keeps asking the sink for
// progress, as a long search does, until the sink answers -1 or the test lets it end.
class SearchEngine : public FakeEngine
{
public:
    // Atomic because the test's thread and the search's worker use them at the same time. hold
    // must be set before the search starts, since it is read once when the script has been played;
    // letGo ends a held search with its scripted result; lastAnswer keeps the sink's latest reply,
    // where -1 means stop.
    std::atomic<bool> hold{false};
    std::atomic<bool> letGo{false};
    std::atomic<int> lastAnswer{0};

    // The base call is an argument, so it runs first: the call is logged and the scripted finds
    // are delivered before the search is held. A test can therefore look at finds while the search
    // still counts as running.
    int OpAutoSearch(int reserved, INotifySink *sink) override { return held(FakeEngine::OpAutoSearch(reserved, sink), sink); }
    int OpQuickSearch(int disk, int part, INotifySink *sink) override
    {
        return held(FakeEngine::OpQuickSearch(disk, part, sink), sink);
    }
    int OpCompleteSearch(int disk, int part, INotifySink *sink) override
    {
        return held(FakeEngine::OpCompleteSearch(disk, part, sink), sink);
    }

private:
    // Passes the result through when nothing is to be held or there is no sink to ask. A stop from
    // the sink replaces the scripted result with VE_CANCELLED.
    int held(int result, INotifySink *sink)
    {
        if (!hold || !sink)
            return result;
        // The limit of 20 seconds keeps a test that failed before setting letGo from leaving the
        // worker in this loop for good.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!letGo && std::chrono::steady_clock::now() < giveUp) {
            lastAnswer = sink->OnStateChanged(Nt_OpProgress, 0, 0, nullptr);
            if (lastAnswer == -1)
                return VE_CANCELLED;
            // Gives the processor to the wizard's thread between two reports; a stop is still
            // noticed within a few milliseconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return result;
    }
};

// Disk 0: NTFS, a free region of 4,000,000 sectors, NTFS. Disk 1: one NTFS partition, no free
// space. Any further disk is laid out as disk 0. One cylinder is 16065 sectors.
struct Fixture {
    // Declared before the binding it is installed into. Members are destroyed in reverse order, so
    // the binding goes first and the engine outlives it.
    SearchEngine engine;
    std::unique_ptr<CGetDiskInfo> binding{new CGetDiskInfo};

    // With freeFirst, record 1 of disk 0 is unallocated too, which puts two free regions side by
    // side. Disk sizes are given in bytes: 8,000,063 sectors is exactly the end of record 3, so no
    // sector is left over behind it.
    explicit Fixture(int diskCount = 2, bool freeFirst = false)
    {
        engine.installInto(*binding);
        for (int i = 0; i < diskCount; ++i) {
            const uint32_t d = uint32_t(i);
            if (i == 1) {
                engine.addDisk(1, 4000063ull * 512).records = {FakeEngine::record(1, 1, 63, 4000000, PSI_NTFS, 'E')};
                continue;
            }
            engine.addDisk(d, 8000063ull * 512).records = {
                FakeEngine::record(d, 1, 63, 2000000, freeFirst ? PSI_Unallocated : PSI_NTFS),
                FakeEngine::record(d, 2, kRegionStart, kRegionLength, PSI_Unallocated),
                FakeEngine::record(d, 3, kRegionEnd, 2000000, PSI_NTFS)};
        }
        // F: and G: are free.
        engine.freeLetterMask = (1u << 5) | (1u << 6);
    }
    // Clears the global only if it still points to this fixture's binding, so it never dangles
    // after the test and a binding set by someone else is left alone.
    ~Fixture()
    {
        if (G_PVL == binding.get())
            G_PVL = nullptr;
    }
    // The three steps run in this order and stop at the first that fails. G_PVL is set only after
    // all of them succeeded, so a failed load publishes nothing; tests load before they build the
    // wizard.
    bool load()
    {
        if (binding->Init() != 0 || binding->getDisk_PartInfo() != 0 || binding->OpGetDiskPhyscialInfo() != 0)
            return false;
        G_PVL = binding.get();
        return true;
    }
    // A logged call is its name followed by its arguments, as in "OpQuickSearch 0 2", so a prefix
    // picks out one function, and the bare prefix "Op" picks every operation. The order is the
    // order of the calls.
    QStringList calls(const QString &prefix) const
    {
        QStringList found;
        for (const std::string &call : engine.callLog()) {
            const QString text = QString::fromStdString(call);
            if (text.startsWith(prefix))
                found << text;
        }
        return found;
    }
};

// A callback that carries only a code and one number; for a find, which carries a record, use
// find().
FakeEngine::Callback state(int code, long a = 0)
{
    FakeEngine::Callback c;
    c.state = code;
    c.a = a;
    return c;
}

// The record has partition number 0 and no drive letter, as a deleted partition has no place in
// the disk's list. The letters the table shows for finds are therefore given by the wizard, out of
// the free ones.
FakeEngine::Callback find(uint32_t disk, qint64 start, qint64 length, uint32_t type = PSI_FAT32,
                          const std::u16string &label = u"LOST")
{
    FakeEngine::Callback c;
    c.state = Nt_FindParInfo;
    c.hasRecord = true;
    c.record = FakeEngine::record(disk, 0, quint64(start), quint64(length), type, 0, label, 1000);
    return c;
}

// The script of a whole search: begin, a count of 100 steps, the finds in the given order, all 100
// steps at once, end. An empty list gives a search that runs properly and finds nothing.
std::vector<FakeEngine::Callback> searchReporting(const std::vector<FakeEngine::Callback> &finds)
{
    std::vector<FakeEngine::Callback> script{state(Nt_OpBegin), state(Nt_OpInitProgress, 100)};
    script.insert(script.end(), finds.begin(), finds.end());
    script.push_back(state(Nt_OpProgress, 100));
    script.push_back(state(Nt_OpEnd));
    return script;
}

// click() does nothing on a disabled button, so a Next that should have been enabled shows up as
// an unchanged page in the check that follows.
void clickNext(CDiskFindPartition &wizard)
{
    wizard.button(QWizard::NextButton)->click();
}

// The wizard as a user meets it: its pages by id, their named widgets, the bars of the two
// pages that choose a region, the maps on the review page.
template <class Page>
Page *pageOf(CDiskFindPartition &wizard, int id)
{
    // A wrong id or type ends the program with a message here, so callers can use the returned
    // page without a check.
    auto *page = qobject_cast<Page *>(wizard.page(id));
    if (!page)
        qFatal("page %d is not a %s", id, Page::staticMetaObject.className());
    return page;
}

// Looks through all descendants of one page by object name. The same name can occur on several
// pages, as "completeRadio" does, so the page id is part of the question.
template <class Widget>
Widget *named(CDiskFindPartition &wizard, int id, const char *name)
{
    auto *widget = wizard.page(id)->findChild<Widget *>(QLatin1String(name));
    if (!widget)
        qFatal("page %d has no %s", id, name);
    return widget;
}

// One bar per disk, in disk order, including the bars of disks that are hidden for want of free
// space. The page for a manual search and the page for a later complete search are of the same
// class but keep lists of their own.
QList<CDiskBar *> regionBars(CDiskFindPartition &wizard)
{
    return pageOf<CDiskSelectPage>(wizard, CDiskFindPartition::PageSelRegion)->getDiskBarList();
}

QList<CDiskBar *> freeSpaceBars(CDiskFindPartition &wizard)
{
    return pageOf<CDiskSelectPage>(wizard, CDiskFindPartition::PageSelFreeSpace)->getDiskBarList();
}

CSearchProgressPage *searchPage(CDiskFindPartition &wizard)
{
    return pageOf<CSearchProgressPage>(wizard, CDiskFindPartition::PageSearch);
}

// The page of the complete search that follows a first search without finds. A complete search
// chosen from the start runs on the page of searchPage() instead.
CSearchProgressPage *fullSearchPage(CDiskFindPartition &wizard)
{
    return pageOf<CSearchProgressPage>(wizard, CDiskFindPartition::PageFullProgress);
}

progressRecoveryWizard *recoveryPage(CDiskFindPartition &wizard)
{
    return pageOf<progressRecoveryWizard>(wizard, CDiskFindPartition::PageRecovery);
}

pageFinisWizard *finishPage(CDiskFindPartition &wizard)
{
    return pageOf<pageFinisWizard>(wizard, CDiskFindPartition::PageFinish);
}

pageReviewWizard *reviewPage(CDiskFindPartition &wizard)
{
    return pageOf<pageReviewWizard>(wizard, CDiskFindPartition::PageReview);
}

// The disk maps on the review page; null before the page was shown.
CDiskBar *beforeBar(CDiskFindPartition &wizard)
{
    return reviewPage(wizard)->m_beforeHolder->findChild<CDiskBar *>(QString(), Qt::FindDirectChildrenOnly);
}

CDiskBar *afterBar(CDiskFindPartition &wizard)
{
    return reviewPage(wizard)->m_afterHolder->findChild<CDiskBar *>(QString(), Qt::FindDirectChildrenOnly);
}

// The rows both result tables show.
ModelView *model(CDiskFindPartition &wizard)
{
    return wizard.findChild<ModelView *>();
}

recoveryThread *worker(CDiskFindPartition &wizard)
{
    return wizard.findChild<recoveryThread *>();
}

// Moves the recovery page's bars while the engine recovers.
QTimer *paceTimer(CDiskFindPartition &wizard)
{
    return wizard.findChild<QTimer *>(QStringLiteral("paceTimer"));
}

// Matches by the index of the record in the disk's list, counted from 0, so on disk 0 index 1 is
// the free region. The result is null when no block shows that record.
CDiskWidget *blockOfRecord(CDiskBar *bar, int record)
{
    for (CDiskWidget *w : bar->m_widgets) {
        if (w->recordIndex() == record)
            return w;
    }
    return nullptr;
}

// Start page to the first search page, through page 2 and 3 for a manual search of the free
// region of disk 0.
void startSearch(CDiskFindPartition &wizard, bool manual, bool complete)
{
    // An automatic search needs two clicks, start page and mode page, since automatic is the mode
    // already chosen there. A manual one also passes the region page and the search mode page.
    // complete has no effect unless manual is set.
    wizard.show();
    clickNext(wizard);
    QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageMode));
    if (manual) {
        named<QRadioButton>(wizard, CDiskFindPartition::PageMode, "manualRadio")->setChecked(true);
        clickNext(wizard);
        QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageSelRegion));
        QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
        // Record 0 is an NTFS partition and record 1 the free region. Both are selected in turn to
        // show that Next follows the kind of block and not the mere fact of a selection.
        blockOfRecord(regionBars(wizard).at(0), 0)->selectWidget();
        QVERIFY2(!wizard.button(QWizard::NextButton)->isEnabled(), "a partition is no place to search");
        blockOfRecord(regionBars(wizard).at(0), 1)->selectWidget();
        QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
        clickNext(wizard);
        QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageSearchMode));
        named<QRadioButton>(wizard, CDiskFindPartition::PageSearchMode, complete ? "completeRadio" : "quickRadio")
            ->setChecked(true);
    }
    // This click starts the search. It runs on the worker, so the function returns while the
    // search may still be going on.
    clickNext(wizard);
}

// The worker ends after both ends of the search are on their way to the wizard, which then
// takes them in.
void waitForSearchEnd(CDiskFindPartition &wizard, int timeout = 10000)
{
    QTRY_VERIFY_WITH_TIMEOUT(worker(wizard)->isFinished(), timeout);
    QCoreApplication::processEvents();
}

// An item view takes mouse events on its viewport, and visualRect() answers in the viewport's
// coordinates, so both the target and the point belong to it. Column 0 stands for the whole row.
void clickRow(TableView *table, int row)
{
    table->show();
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// Writes start, length and the type in hexadecimal, plus the letter if there is one. A FAT32 find
// of 3,967,870 sectors at 2,016,128 with letter F: reads "2016128+3967870 b F:"; a free region
// ends in "db" and has no letter.
QString describe(const PartitionInfo &r)
{
    QString text = QStringLiteral("%1+%2 %3").arg(qint64(r.StartingOffset)).arg(qint64(r.PartitionLength)).arg(r.PartitionType, 0, 16);
    if (r.DriveLetter[0])
        text += QLatin1Char(' ') + QString::fromLatin1(r.DriveLetter);
    return text;
}

QStringList describeAll(const QVector<PartitionInfo> &records)
{
    QStringList list;
    for (const PartitionInfo &r : records)
        list << describe(r);
    return list;
}

QStringList rowTexts(const QAbstractItemModel *model, int row)
{
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c)
        cells << model->index(row, c).data().toString();
    return cells;
}

} // namespace

// Each test on the double makes its fixture before its wizard, so the wizard is destroyed first,
// while G_PVL and the engine still exist. Keep that order in new tests.
class TestDiskFindPartition : public QObject
{
    Q_OBJECT

private slots:
    // The mode is a global. Setting it back before each row keeps a failed check in
    // helpFollowsWinPE, which leaves that test early, from changing the tests after it.
    void init() { G_WinPEMode = 0; }

    void frameAndStartPage();
    void searchThatFindsNothingLeadsDeeper_data();
    void searchThatFindsNothingLeadsDeeper();
    void selectionPagesShowOnlyDisksWithFreeSpace();
    void searchEndTurnsThePageOnce();
    void foundPartitionIsReviewedAndRecovered();
    void placementCheck_data();
    void placementCheck();
    void afterList_data();
    void afterList();
    void searchProgress();
    void cancelWhileNothingFoundAsksExitAndStops();
    void stopSearchKeepsWhatWasFound();
    void closeRefusedWhileSearching();
    void backFromReviewKeepsResults();
    void completeSearchAfterNothingFoundRecovers();
    void noFreeLetterRecoversWithoutOne();
    void recoveryFailureBox();
    void searchFailureIsToldWithItsReason_data();
    void searchFailureIsToldWithItsReason();
    void restartQuestion_data();
    void restartQuestion();
    void helpFollowsWinPE_data();
    void helpFollowsWinPE();
    void recoversDeletedFatOnEngineStandIn();
    void recoversAnOldVolumeUnderANewOneOnEngineStandIn();
    void recoversShrunkMovedAndDeletedNtfsOnEngineStandIn();
};

void TestDiskFindPartition::frameAndStartPage()
{
    Fixture fx;
    QVERIFY(fx.load());
    CDiskFindPartition wizard(0, 0);
    QCOMPARE(wizard.windowTitle(), QString("Recover Partition Wizard"));
    QCOMPARE(wizard.size(), QSize(633, 449));
    QVERIFY(!wizard.isModal());
    QVERIFY(!(wizard.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(wizard.pageIds().size(), 11);
    QCOMPARE(wizard.buttonText(QWizard::NextButton), QString("Next >"));
    QCOMPARE(wizard.buttonText(QWizard::BackButton), QString("< Back"));
    QVERIFY(wizard.page(CDiskFindPartition::PageFinish)->isFinalPage());
    // Until the first find the table shows one row of empty cells.
    QCOMPARE(model(wizard)->rowCount(), 1);
    // The six columns are disk, drive letter, volume label, size, file system and start sector;
    // later tests read single cells by these numbers, such as 5 for the start sector.
    QCOMPARE(rowTexts(model(wizard), 0), (QStringList{"", "", "", "", "", ""}));
    QCOMPARE(model(wizard)->headerData(5, Qt::Horizontal).toString(), QString("Start Sector"));

    wizard.show();
    // Escape keeps the wizard and the keypad's Enter does nothing; Return goes on.
    QTest::keyClick(&wizard, Qt::Key_Escape);
    QVERIFY(wizard.isVisible());
    QTest::keyClick(&wizard, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageStart));
    QTest::keyClick(&wizard, Qt::Key_Return);
    QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageMode));
    // Return has moved to the mode page, so the test goes back first: the check below is about
    // Cancel on the start page.
    wizard.button(QWizard::BackButton)->click();
    // Cancel on the start page leaves without a question.
    ModalAnswerer answerer;
    wizard.button(QWizard::CancelButton)->click();
    QVERIFY(answerer.seen().isEmpty());
    // Leaving by the Cancel button ends with Accepted, not with the Rejected that a QWizard gives
    // by default. Only a failed recovery is expected to end with Rejected.
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
}

void TestDiskFindPartition::searchThatFindsNothingLeadsDeeper_data()
{
    QTest::addColumn<bool>("manual");
    QTest::addColumn<bool>("complete");
    // The engine's log line for the first search. The free region is record index 1 on disk 0,
    // which the engine knows as partition 2, hence "0 2"; the automatic search names no disk or
    // partition.
    QTest::addColumn<QString>("firstSearch");
    QTest::addColumn<int>("pageAfter");
    QTest::addColumn<bool>("offersComplete");

    QTest::newRow("automatic: pick a region for a complete search")
        << false << false << "OpAutoSearch 0" << int(CDiskFindPartition::PageSelFreeSpace) << true;
    QTest::newRow("manual quick: offer the complete search of the same region")
        << true << false << "OpQuickSearch 0 2" << int(CDiskFindPartition::PageOfferComplete) << true;
    QTest::newRow("manual complete: nothing deeper to offer")
        << true << true << "OpCompleteSearch 0 2" << int(CDiskFindPartition::PageFinish) << false;
}

void TestDiskFindPartition::searchThatFindsNothingLeadsDeeper()
{
    QFETCH(bool, manual);
    QFETCH(bool, complete);
    QFETCH(QString, firstSearch);
    QFETCH(int, pageAfter);
    QFETCH(bool, offersComplete);
    Fixture fx;
    QVERIFY(fx.load());
    CDiskFindPartition wizard(0, 0);
    startSearch(wizard, manual, complete);
    QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), pageAfter, 10000);
    waitForSearchEnd(wizard);
    // The list is compared as a whole, so a second search started by mistake when the page turned
    // would fail here.
    QCOMPARE(fx.calls("Op").filter("Search"), QStringList{firstSearch});

    if (offersComplete) {
        // The quick search of this region has just been done, so it is greyed out and the complete
        // one is already chosen; Next works at once. The other page first needs a region, because
        // an automatic search had none.
        if (pageAfter == CDiskFindPartition::PageOfferComplete) {
            QVERIFY(!named<QRadioButton>(wizard, pageAfter, "quickRadio")->isEnabled());
            QVERIFY(named<QRadioButton>(wizard, pageAfter, "completeRadio")->isChecked());
            QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
        } else {
            QVERIFY2(!wizard.button(QWizard::NextButton)->isEnabled(), "no region chosen yet");
            blockOfRecord(freeSpaceBars(wizard).at(0), 1)->selectWidget();
            QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
        }
        // Once the first search has ended without finds there is no way back to it; the only way
        // on is the deeper search or leaving.
        QVERIFY(!wizard.button(QWizard::BackButton)->isVisible());
        clickNext(wizard);
        QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageFullProgress));
        QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), int(CDiskFindPartition::PageFinish), 10000);
        waitForSearchEnd(wizard);
        // Both roads reach the same region, one by keeping the earlier choice and one by a new
        // click, so the second search is the same call in both rows.
        QCOMPARE(fx.calls("Op").filter("Search"), (QStringList{firstSearch, "OpCompleteSearch 0 2"}));
    }
    QCOMPARE(finishPage(wizard)->title(), QString("Failed to Find Deleted Partition"));
    QCOMPARE(finishPage(wizard)->m_firstLabel->text(),
             QString("Sorry but the wizard failed to find Deleted Partition in unallocated space of the hard disk."));
    QCOMPARE(finishPage(wizard)->m_secondLabel->text(), QString("Please click Finish to exit Recover Partition Wizard."));
    // On the last page the wizard's Cancel button plays the part of Finish, so that is the button
    // to press and its text is what is checked.
    QCOMPARE(wizard.button(QWizard::CancelButton)->text(), QString("Finish"));
    QVERIFY(fx.calls("OpRecoverPartitions").isEmpty());
    wizard.button(QWizard::CancelButton)->click();
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
}

// The engine's end and the worker's both reach the wizard: the second must not act as if a
// region had been chosen on the page the first one led to.
void TestDiskFindPartition::searchEndTurnsThePageOnce()
{
    Fixture fx(2, true);
    // The script contains the engine's own end, and the worker's finish follows it, which gives
    // the two ends this test is about.
    fx.engine.setCallbacks("OpAutoSearch", searchReporting({}));
    QVERIFY(fx.load());
    CDiskFindPartition wizard(0, 0);
    startSearch(wizard, false, false);
    QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), int(CDiskFindPartition::PageSelFreeSpace), 10000);
    // The page has turned by now, perhaps on the first end alone. Waiting for the worker makes
    // sure the second end has been handled too before Next is looked at.
    waitForSearchEnd(wizard);
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
}

void TestDiskFindPartition::selectionPagesShowOnlyDisksWithFreeSpace()
{
    Fixture fx;
    QVERIFY(fx.load());
    CDiskFindPartition wizard(0, 0);
    // Every disk has its bar here as well; disk 1 is only hidden, since it has no free space. This
    // holds before the wizard is shown, so isHidden() is asked and not isVisible(), which would be
    // false for all bars.
    QCOMPARE(freeSpaceBars(wizard).size(), 2);
    QVERIFY(freeSpaceBars(wizard).at(1)->isHidden());
    QVERIFY(!freeSpaceBars(wizard).at(0)->isHidden());
    // 4,000,063 sectors of 512 bytes are 2,048,032,256 bytes, or 1.91 when divided by 1024 three
    // times.
    QCOMPARE(regionBars(wizard).at(1)->m_label->text(), QString("  Disk1  1.91 GB"));

    wizard.show();
    clickNext(wizard);
    named<QRadioButton>(wizard, CDiskFindPartition::PageMode, "manualRadio")->setChecked(true);
    clickNext(wizard);
    QVERIFY(!regionBars(wizard).at(0)->parentWidget()->isHidden());
    QVERIFY(regionBars(wizard).at(1)->parentWidget()->isHidden());

    // A block on disk 1 after one on disk 0 leaves disk 0 unmarked, on both pages.
    CDiskWidget *free0 = blockOfRecord(regionBars(wizard).at(0), 1);
    free0->selectWidget();
    QVERIFY(free0->m_selected);
    // A hidden bar still reacts to selectWidget(), which lets the test select on a second disk.
    // The block is a partition, so the old mark must go and Next must turn off as well.
    blockOfRecord(regionBars(wizard).at(1), 0)->selectWidget();
    QVERIFY(!free0->m_selected);
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
    QVERIFY(blockOfRecord(regionBars(wizard).at(1), 0)->m_selected);

    // A click on a disk's caption disables Next.
    free0->selectWidget();
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
    // Sends the signal a click on the caption would send: disk 1, and -1 for no partition.
    emit regionBars(wizard).at(1)->m_label->FocusMe(1, -1);
    QVERIFY(!free0->m_selected);
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
}

void TestDiskFindPartition::foundPartitionIsReviewedAndRecovered()
{
    Fixture fx;
    // The second find lies over disk 0's first partition. It is listed all the same, because the
    // place is checked only when a row is clicked.
    fx.engine.setCallbacks("OpAutoSearch", searchReporting({find(0, kRegionStart + kCylinder, 1000000),
                                                             find(0, 63, 2000, PSI_FAT16, u"")}));
    QVERIFY(fx.load());
    CDiskFindPartition wizard(0, 0);
    startSearch(wizard, false, false);
    QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageSearch));
    waitForSearchEnd(wizard);

    CSearchProgressPage *page = searchPage(wizard);
    QCOMPARE(page->title(), QString("Which Partition to Recover"));
    QCOMPARE(named<QLabel>(wizard, CDiskFindPartition::PageSearch, "topLabel")->text(),
             QString("Please select the partition which you want to recover."));
    QVERIFY(page->m_progressBar->isHidden());
    QVERIFY(!named<QLabel>(wizard, CDiskFindPartition::PageSearch, "bottomLabel")->isHidden());
    // Finds alone do not open the way on; a row has to be chosen first.
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
    QVERIFY(wizard.button(QWizard::BackButton)->isEnabled());
    // Letters go out in row order, F: to the first find and G: to the second, so no two rows offer
    // the same one. The size is 1,000,000 sectors x 512 / 1,048,576 = 488.28 MB.
    QCOMPARE(rowTexts(model(wizard), 0),
             (QStringList{"Disk0", "F:", "LOST", "488.28 MB", "FAT32", QString::number(kRegionStart + kCylinder)}));
    QCOMPARE(rowTexts(model(wizard), 1), (QStringList{"Disk0", "G:", "", "0.98 MB", "FAT16", "63"}));

    ModalAnswerer answerer;
    clickRow(page->m_table, 0);
    QVERIFY(answerer.seen().isEmpty());
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
    clickNext(wizard);
    QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageReview));
    QCOMPARE(wizard.button(QWizard::NextButton)->text(), QString("Recovery now"));
    QVERIFY(beforeBar(wizard));
    QCOMPARE(beforeBar(wizard)->m_label->text(), QString("  Disk0  3.81 GB"));
    // The letter shown in the table is the one handed on for recovery; the second row was not
    // chosen and is not counted.
    QCOMPARE(wizard.recoverCount(), 1);
    QCOMPARE(QString::fromLatin1(wizard.recoverParts()[0].DriveLetter), QString("F:"));
    QCOMPARE(qint64(wizard.recoverParts()[0].StartingOffset), kRegionStart + kCylinder);

    clickNext(wizard);
    QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageRecovery));
    QCOMPARE(recoveryPage(wizard)->m_details->toPlainText().split('\n'),
             (QStringList{"Partition Type: FAT32", "Volume: LOST", "Hard Disk Drive: Disk0",
                          "Partition Size: 488.28 MB", "Drive Letter: F:", "File Type: Primary"}));
    QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), int(CDiskFindPartition::PageFinish), 10000);
    // A timer moves both bars while the engine works, so they could stand anywhere when it
    // finishes. They must be full at the end, with the timer stopped.
    QCOMPARE(recoveryPage(wizard)->m_totalBar->value(), 100);
    QCOMPARE(recoveryPage(wizard)->m_currentBar->value(), 100);
    QVERIFY(!paceTimer(wizard)->isActive());
    QCOMPARE(finishPage(wizard)->title(), QString("Recovery Partition Finished"));
    QCOMPARE(finishPage(wizard)->m_firstLabel->text(),
             QString("Congratulations,you have successfully recovered a deleted partition!"));
    // The logged argument is the number of partitions handed over, here one.
    QCOMPARE(fx.calls("OpRecoverPartitions"), QStringList{"OpRecoverPartitions 1"});
    // The double adds what it recovered to its disk; the binding has reloaded since.
    const QVector<PartitionInfo> disk0 = G_PVL->getDiskPartList().value(0);
    QVERIFY(std::any_of(disk0.begin(), disk0.end(), [](const PartitionInfo &r) {
        return qint64(r.StartingOffset) == kRegionStart + kCylinder && r.PartitionLength == 1000000
            && r.PartitionType == PSI_FAT32 && QString::fromLatin1(r.DriveLetter) == "F:"
            && GetVolumeLabelText(r) == "LOST";
    }));
    // The searches take the sink as an argument, the recovery none; nothing is queued or committed.
    QVERIFY(fx.calls("SetNotifySink").isEmpty());
    QVERIFY(fx.calls("OpCommit").isEmpty());
    QCOMPARE(fx.engine.pendingCount(), size_t(0));
}

void TestDiskFindPartition::placementCheck_data()
{
    QTest::addColumn<int>("disks");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<uint>("disk");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QStringList>("boxes");

    // One entry for each box, in the order the boxes appear: a refusal is told in two boxes, one
    // after the other.
    const QStringList refused{"The partition you selected can not recovery!", "Sorry, Recover Partition cannot continue."};
    // The limits are exact. A find of 4,000,000 sectors at 2,000,063 ends at 6,000,063 together
    // with the region and passes; one sector more would end inside the next partition and is
    // refused.
    QTest::newRow("fills the free region exactly") << 2 << false << 0u << kRegionStart << kRegionLength << QStringList();
    QTest::newRow("one sector past the region") << 2 << false << 0u << kRegionStart << kRegionLength + 1 << refused;
    QTest::newRow("over a partition") << 2 << false << 0u << qint64(63) << qint64(1000) << refused;
    QTest::newRow("on a disk the wizard does not know") << 2 << false << 7u << kRegionStart << qint64(1000) << refused;
    // A manual search looked inside the chosen region only: the table never refuses.
    // Disk12 is disk 12, not disk 1 or 2.
    QTest::newRow("on disk 12") << 13 << false << 12u << kRegionStart << qint64(1000) << QStringList();
    QTest::newRow("manual search") << 2 << true << 0u << kRegionStart << kRegionLength + 1 << QStringList();
}

void TestDiskFindPartition::placementCheck()
{
    QFETCH(int, disks);
    QFETCH(bool, manual);
    QFETCH(uint, disk);
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(QStringList, boxes);
    // Thirteen disks are numbered 0 to 12, so the last one has a name of two digits, "Disk12".
    Fixture fx(disks);
    fx.engine.setCallbacks(manual ? "OpQuickSearch" : "OpAutoSearch", searchReporting({find(disk, start, length)}));
    QVERIFY(fx.load());
    CDiskFindPartition wizard(0, 0);
    startSearch(wizard, manual, false);
    waitForSearchEnd(wizard);
    QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageSearch));
    QCOMPARE(model(wizard)->index(0, 0).data().toString(), QString("Disk%1").arg(disk));

    ModalAnswerer answerer;
    // A box waits for its button, so one answer for each expected box has to be queued before the
    // click that opens them.
    for (int i = 0; i < boxes.size(); ++i)
        answerer.answer("Close");
    clickRow(searchPage(wizard)->m_table, 0);
    QStringList seen;
    // Keeps only the sentences under test and drops the other texts of the box, such as those of
    // its buttons.
    for (const ModalAnswerer::Box &box : answerer.seen())
        seen << box.texts.filter(QRegularExpression("^(The|Sorry)")).join('|');
    QCOMPARE(seen, boxes);
    // A refused row leaves Next disabled, so a partition that does not fit cannot reach the review
    // page of an automatic search.
    QCOMPARE(wizard.button(QWizard::NextButton)->isEnabled(), boxes.isEmpty());
    if (!manual && boxes.isEmpty()) {
        // The find's disk is the one the review shows.
        clickNext(wizard);
        QCOMPARE(beforeBar(wizard)->m_label->text(), QString("  Disk%1  3.81 GB").arg(disk));
        QCOMPARE(afterBar(wizard)->disk(), int(disk));
    }

    if (manual) {
        // The review page shows the refusal once, and the disk after as it was.
        answerer.answer("Close");
        clickNext(wizard);
        QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageReview));
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY(answerer.seen().at(0).texts.contains("The partition you selected can not recovery!"));
        // The list is asked for once more below, outside the page. Another Close is queued in case
        // the refusal is shown again, which would otherwise wait for a user.
        answerer.answer("Close");
        QCOMPARE(describeAll(wizard.getRecoveryAfterParList()), describeAll(G_PVL->getDiskPartList().value(0)));
    }
}

void TestDiskFindPartition::afterList_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QStringList>("region");  // what takes the free region's place

    const qint64 s = kRegionStart + kCylinder;
    // The find ends at 2,016,128 + 3,967,870 = 5,983,998, and the region at 6,000,063. Exactly
    // 16,065 sectors remain, which is just enough for a free region of its own, and the same holds
    // before the find.
    QTest::newRow("a cylinder free on both sides: free, found, free")
        << s << kRegionLength - 2 * kCylinder
        << QStringList{QString("%1+%2 db").arg(kRegionStart).arg(kCylinder),
                       QString("%1+%2 b F:").arg(s).arg(kRegionLength - 2 * kCylinder),
                       QString("%1+%2 db").arg(kRegionEnd - kCylinder).arg(kCylinder)};
    // One sector more leaves 16,064 behind the find, less than a cylinder. No free record is made
    // of it; the find grows to 3,983,935 sectors and ends at 6,000,063.
    QTest::newRow("one sector short of a cylinder after: found reaches the region's end")
        << s << kRegionLength - 2 * kCylinder + 1
        << QStringList{QString("%1+%2 db").arg(kRegionStart).arg(kCylinder),
                       QString("%1+%2 b F:").arg(s).arg(kRegionEnd - s)};
    // The gap in front is 16,064 sectors, so the find starts at the region's start and keeps its
    // own end: 5,983,997 - 2,000,063 = 3,983,934 sectors. Behind it 16,066 sectors stay free.
    QTest::newRow("one sector short of a cylinder before: found starts at the region")
        << s - 1 << kRegionLength - 2 * kCylinder
        << QStringList{QString("%1+%2 b F:").arg(kRegionStart).arg(kRegionLength - kCylinder - 1),
                       QString("%1+%2 db").arg(kRegionEnd - kCylinder - 1).arg(kCylinder + 1)};
    // A gap of one sector on each side is taken in, so the find covers all 4,000,000 sectors and
    // no free record remains.
    QTest::newRow("small gaps on both sides: found takes the whole region")
        << kRegionStart + 1 << kRegionLength - 2
        << QStringList{QString("%1+%2 b F:").arg(kRegionStart).arg(kRegionLength)};
}

void TestDiskFindPartition::afterList()
{
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(QStringList, region);
    Fixture fx;
    fx.engine.setCallbacks("OpAutoSearch", searchReporting({find(0, start, length)}));
    QVERIFY(fx.load());
    CDiskFindPartition wizard(0, 0);
    startSearch(wizard, false, false);
    waitForSearchEnd(wizard);
    // The list after recovery is built from the chosen row, so a row must be selected before it is
    // asked for.
    clickRow(searchPage(wizard)->m_table, 0);
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());

    const QVector<PartitionInfo> after = wizard.getRecoveryAfterParList();
    const QVector<PartitionInfo> before = G_PVL->getDiskPartList().value(0);
    // Records 0 and 2 are the partitions around the region and must come through unchanged, in
    // their old places. Only record 1, the free region, is replaced, by one to three records.
    QCOMPARE(describeAll(after), QStringList{describe(before.at(0))} + region + QStringList{describe(before.at(2))});
    for (const PartitionInfo &r : after) {
        if (r.PartitionType == PSI_FAT32)
            QCOMPARE(GetVolumeLabelText(r), QString("LOST"));
    }
}

void TestDiskFindPartition::searchProgress()
{
    Fixture fx;
    QVERIFY(fx.load());
    CDiskFindPartition wizard(0, 0);
    // The slots are called directly, without a search. They feed the bars of both search pages at
    // once, so either bar can be read for the value.
    QProgressBar *quick = searchPage(wizard)->m_progressBar;
    QProgressBar *complete = fullSearchPage(wizard)->m_progressBar;

    // Progress before the engine's count shows nothing.
    wizard.slotUpdateProgressBarAdd(5);
    QCOMPARE(quick->value(), 0);
    wizard.slotUpdateProgressBarEnd();

    // A count of 0 is taken as 100 steps.
    wizard.slotUpdateProgressBarInit(0);
    // With 100 steps, a step is one percent, so 33 steps show 33.
    wizard.slotUpdateProgressBarAdd(33);
    QCOMPARE(quick->value(), 33);
    QCOMPARE(complete->value(), 33);
    // The sum is now 533 of 100 steps and the bar is held at 100.
    wizard.slotUpdateProgressBarAdd(500);
    QCOMPARE(quick->value(), 100);
    // 100 is now the percent last shown: reaching it again does not touch the bars.
    complete->setValue(0);
    wizard.slotUpdateProgressBarAdd(1);
    QCOMPARE(complete->value(), 0);

    wizard.slotUpdateProgressBarInit(3);
    wizard.slotUpdateProgressBarEnd();
    QCOMPARE(quick->value(), 100);
    // The end forgets the count: progress that follows shows nothing until a new one.
    wizard.slotUpdateProgressBar(0);
    // The bar was set to 0 directly above, so any movement could only come from this step, which
    // has no count to be measured against.
    wizard.slotUpdateProgressBarAdd(1);
    QCOMPARE(quick->value(), 0);
    wizard.slotUpdateProgressBarEnd();

    // A negative count is taken as 100 steps too.
    wizard.slotUpdateProgressBar(0);
    wizard.slotUpdateProgressBarInit(-4);
    wizard.slotUpdateProgressBarAdd(66);
    QCOMPARE(quick->value(), 66);
    // The end forgets the percent last shown, so 66 is shown again.
    wizard.slotUpdateProgressBarEnd();
    wizard.slotUpdateProgressBar(0);
    wizard.slotUpdateProgressBarInit(3);
    // 2 of 3 steps are 66.67 percent, cut down to 66, which is the same percent the bars showed
    // before the end. They were set to 0 in between, so only a real update brings 66 back.
    wizard.slotUpdateProgressBarAdd(2);
    QCOMPARE(quick->value(), 66);
}

void TestDiskFindPartition::cancelWhileNothingFoundAsksExitAndStops()
{
    Fixture fx;
    // Without a hold the double's search would end at once and there would be no running search to
    // cancel.
    fx.engine.hold = true;
    QVERIFY(fx.load());
    CDiskFindPartition wizard(0, 0);
    startSearch(wizard, false, false);
    QTRY_VERIFY(fx.engine.lastAnswer == 0 && fx.calls("OpAutoSearch").size() == 1);

    ModalAnswerer answerer;
    // The box offers to go on or to exit. The first click is answered with Cancel, which must
    // leave both the wizard and the search as they are; Exit follows further down.
    answerer.answer("Cancel");
    // The wizard knows the search runs: closing it is refused without a question.
    QVERIFY(!wizard.close());
    QVERIFY(answerer.seen().isEmpty());
    wizard.button(QWizard::CancelButton)->click();
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QString("Recover Partition Wizard"));
    QVERIFY(answerer.seen().at(0).texts.contains("Are you sure you want to exit the wizard?"));
    QVERIFY(answerer.seen().at(0).texts.contains(
        "You are about to exit Recover Partition Wizard, partitions that have been found will be lost."));
    QVERIFY(wizard.isVisible());
    // The sink has not asked the engine to stop, so the search goes on after the question was
    // declined.
    QCOMPARE(fx.engine.lastAnswer.load(), 0);

    answerer.answer("Exit");
    wizard.button(QWizard::CancelButton)->click();
    QVERIFY(!wizard.isVisible());
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    // The engine is told to stop at its next progress report.
    QVERIFY(worker(wizard)->wait(10000));
    QCOMPARE(fx.engine.lastAnswer.load(), -1);
}

void TestDiskFindPartition::stopSearchKeepsWhatWasFound()
{
    Fixture fx;
    fx.engine.hold = true;
    // The find is delivered and then the search is held with no end reported, the state of a long
    // search that has already found something.
    fx.engine.setCallbacks("OpAutoSearch", {state(Nt_OpInitProgress, 100), find(0, kRegionStart, 1000)});
    QVERIFY(fx.load());
    CDiskFindPartition wizard(0, 0);
    startSearch(wizard, false, false);
    QTRY_COMPARE(model(wizard)->index(0, 5).data().toString(), QString::number(kRegionStart));
    // The table cannot be used while the search runs.
    clickRow(searchPage(wizard)->m_table, 0);
    QCOMPARE(searchPage(wizard)->m_table->selectedCount(), 0);

    ModalAnswerer answerer;
    // Answers are used up in this order, one for each click on Cancel. As something has been
    // found, the question is about stopping the search and keeping the results, not about leaving
    // the wizard.
    answerer.answer("Cancel");
    answerer.answer("Stop");
    wizard.button(QWizard::CancelButton)->click();
    QCOMPARE(fx.engine.lastAnswer.load(), 0);
    wizard.button(QWizard::CancelButton)->click();
    QCOMPARE(answerer.seen().size(), 2);
    QVERIFY(answerer.seen().at(1).texts.contains("stop searching."));
    QVERIFY(answerer.seen().at(1).texts.contains("You are about to stop searching, then next time you need to start "
                                                 "all over again.Are you sure to stop searching?"));
    // Checked without waiting: the click returns only when the worker has ended. The end of the
    // search is still to be taken in by the wizard, which waitForSearchEnd() sees to.
    QVERIFY(worker(wizard)->isFinished());
    QCOMPARE(fx.engine.lastAnswer.load(), -1);
    QVERIFY(wizard.isVisible());
    waitForSearchEnd(wizard);
    QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageSearch));
    QCOMPARE(searchPage(wizard)->title(), QString("Which Partition to Recover"));
    clickRow(searchPage(wizard)->m_table, 0);
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
}

void TestDiskFindPartition::closeRefusedWhileSearching()
{
    Fixture fx;
    fx.engine.hold = true;
    QVERIFY(fx.load());
    CDiskFindPartition wizard(0, 0);
    // A manual complete search runs on the first search page too, so this covers another road than
    // the automatic search of the cancel tests.
    startSearch(wizard, true, true);
    QTRY_VERIFY(fx.calls("OpCompleteSearch").size() == 1);
    ModalAnswerer answerer;
    QVERIFY(!wizard.close());
    QVERIFY(wizard.isVisible());
    QVERIFY(answerer.seen().isEmpty());
    QTest::keyClick(&wizard, Qt::Key_Escape);
    QVERIFY(wizard.isVisible());
    // The search ends by itself with nothing found. After a complete search nothing deeper is left
    // to offer, so the wizard goes to its last page and was not harmed by the refused close.
    fx.engine.letGo = true;
    waitForSearchEnd(wizard);
    QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageFinish));
}

void TestDiskFindPartition::backFromReviewKeepsResults()
{
    Fixture fx;
    fx.engine.setCallbacks("OpAutoSearch", searchReporting({find(0, kRegionStart, 1000)}));
    QVERIFY(fx.load());
    CDiskFindPartition wizard(0, 0);
    startSearch(wizard, false, false);
    waitForSearchEnd(wizard);
    clickRow(searchPage(wizard)->m_table, 0);
    clickNext(wizard);
    QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageReview));
    CDiskBar *firstAfter = afterBar(wizard);
    QVERIFY(firstAfter);

    wizard.button(QWizard::BackButton)->click();
    QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageSearch));
    // Going back withdraws the choice handed to the recovery, so the count and the record must be
    // set again when the review page is entered the second time.
    QCOMPARE(wizard.recoverParts(), nullptr);
    QCOMPARE(fx.calls("OpAutoSearch").size(), 1);
    QCOMPARE(model(wizard)->index(0, 5).data().toString(), QString::number(kRegionStart));
    // The row is still selected after going back, so Next works without another click in the table
    // and no second search is run.
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
    clickNext(wizard);
    QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageReview));
    QCOMPARE(wizard.recoverCount(), 1);
    // The maps are built anew, not stacked on the old ones.
    QCOMPARE(reviewPage(wizard)->m_afterHolder->findChildren<CDiskBar *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

void TestDiskFindPartition::completeSearchAfterNothingFoundRecovers()
{
    Fixture fx;
    // Only the complete search has a find. The automatic one ends empty, which is what leads to
    // the page with the free regions.
    fx.engine.setCallbacks("OpCompleteSearch", searchReporting({find(0, kRegionStart + kCylinder, 5000)}));
    QVERIFY(fx.load());
    CDiskFindPartition wizard(0, 0);
    startSearch(wizard, false, false);
    QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), int(CDiskFindPartition::PageSelFreeSpace), 10000);
    waitForSearchEnd(wizard);
    blockOfRecord(freeSpaceBars(wizard).at(0), 1)->selectWidget();
    clickNext(wizard);
    waitForSearchEnd(wizard);
    QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageFullProgress));
    QCOMPARE(fullSearchPage(wizard)->title(), QString("Which Partition to Recover"));
    QCOMPARE(fx.calls("OpCompleteSearch"), QStringList{"OpCompleteSearch 0 2"});
    clickRow(fullSearchPage(wizard)->m_table, 0);
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
    clickNext(wizard);
    QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageReview));
    // section() keeps the part before the first blank, the start and length, so type and letter
    // play no part in this check.
    QCOMPARE(describe(afterBar(wizard)->m_widgets.at(1)->getPartitionInfo()[0]).section(' ', 0, 0),
             QString("%1+%2").arg(kRegionStart + kCylinder).arg(5000));

    // Back shows the results again, without a new search and without a way further back.
    wizard.button(QWizard::BackButton)->click();
    QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageFullProgress));
    QVERIFY(!wizard.button(QWizard::BackButton)->isVisible());
    QCOMPARE(fx.calls("OpCompleteSearch").size(), 1);
    // The first click leads to the review page, the second starts the recovery.
    clickNext(wizard);
    clickNext(wizard);
    QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), int(CDiskFindPartition::PageFinish), 10000);
    QCOMPARE(fx.calls("OpRecoverPartitions"), QStringList{"OpRecoverPartitions 1"});
    QCOMPARE(finishPage(wizard)->title(), QString("Recovery Partition Finished"));
}

void TestDiskFindPartition::noFreeLetterRecoversWithoutOne()
{
    Fixture fx;
    // No bit set means that no drive letter is free.
    fx.engine.freeLetterMask = 0;
    fx.engine.setCallbacks("OpAutoSearch", searchReporting({find(0, kRegionStart, 1000)}));
    QVERIFY(fx.load());
    CDiskFindPartition wizard(0, 0);
    startSearch(wizard, false, false);
    waitForSearchEnd(wizard);
    QCOMPARE(model(wizard)->index(0, 1).data().toString(), QString());
    clickRow(searchPage(wizard)->m_table, 0);
    clickNext(wizard);
    // An empty string stands for no letter, both in the record handed to the engine and in the
    // table cell. The page's details spell it out as "None".
    QCOMPARE(wizard.recoverParts()[0].DriveLetter[0], '\0');
    clickNext(wizard);
    QVERIFY(recoveryPage(wizard)->m_details->toPlainText().split('\n').contains("Drive Letter: None"));
    QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), int(CDiskFindPartition::PageFinish), 10000);
}

void TestDiskFindPartition::recoveryFailureBox()
{
    Fixture fx;
    fx.engine.setCallbacks("OpAutoSearch", searchReporting({find(0, kRegionStart, 1000)}));
    // The recovery fails with a write error, while the search before it succeeds.
    fx.engine.setResult("OpRecoverPartitions", VE_WRITE_DISK);
    QVERIFY(fx.load());
    CDiskFindPartition wizard(0, 0);
    startSearch(wizard, false, false);
    waitForSearchEnd(wizard);
    clickRow(searchPage(wizard)->m_table, 0);
    clickNext(wizard);
    ModalAnswerer answerer;
    // Queued before the click, since the failure box appears by itself while the test waits for
    // the wizard to close.
    answerer.answer("Close");
    clickNext(wizard);
    QTRY_VERIFY_WITH_TIMEOUT(!wizard.isVisible(), 10000);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QString("Recover Partition Wizard"));
    QVERIFY(answerer.seen().at(0).texts.contains("Failed to recover partition!"));
    QVERIFY(answerer.seen().at(0).texts.contains(
        QString("Failed to recover partition %1. Please click Close to exit.").arg(GetErrorText(VE_WRITE_DISK))));
    // Rejected tells this end apart from Cancel and Finish, which both give Accepted. The timer
    // must have stopped as well, or it would go on moving the bars of a closed wizard.
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
    QVERIFY(!paceTimer(wizard)->isActive());
}

void TestDiskFindPartition::searchFailureIsToldWithItsReason_data()
{
    QTest::addColumn<bool>("manual");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("findsOne");
    QTest::addColumn<int>("pageAfter");
    QTest::addColumn<QString>("told");

    const QString unreadable("Failed to search hard disk due to bad disk partition table. Please click Close to continue.");
    // The page still follows from the finds and not from the failure: one find leads to the
    // results, none leads to the same page as a search that succeeded but found nothing. The
    // failure only adds a box.
    QTest::newRow("automatic, a find beside a disk it could not read: told, the find still to recover")
        << false << int(VE_BAD_PARTITION_TABLE) << true << int(CDiskFindPartition::PageSearch) << unreadable;
    QTest::newRow("automatic, nothing found elsewhere: told on the page that picks a region")
        << false << int(VE_BAD_PARTITION_TABLE) << false << int(CDiskFindPartition::PageSelFreeSpace) << unreadable;
    QTest::newRow("manual quick on a disk it could not read: told where the complete search is offered")
        << true << int(VE_BAD_PARTITION_TABLE) << false << int(CDiskFindPartition::PageOfferComplete) << unreadable;
    QTest::newRow("a stop the user asked for is no failure") << false << int(VE_CANCELLED) << true
                                                            << int(CDiskFindPartition::PageSearch) << QString();
}

// What the user reads when a search could not search everything, and where the wizard goes on.
void TestDiskFindPartition::searchFailureIsToldWithItsReason()
{
    QFETCH(bool, manual);
    QFETCH(int, answer);
    QFETCH(bool, findsOne);
    QFETCH(int, pageAfter);
    QFETCH(QString, told);
    Fixture fx;
    const char *search = manual ? "OpQuickSearch" : "OpAutoSearch";
    // Both branches name the vector type, because a conditional expression cannot choose between
    // two bare brace lists.
    fx.engine.setCallbacks(search, searchReporting(findsOne ? std::vector<FakeEngine::Callback>{find(0, kRegionStart, 1000)}
                                                            : std::vector<FakeEngine::Callback>{}));
    fx.engine.setResult(search, answer);
    QVERIFY(fx.load());
    CDiskFindPartition wizard(0, 0);
    wizard.show();
    // This test works with real mouse clicks at positions in the widgets, so the window must be on
    // the screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    auto press = [&](QAbstractButton *b) {
        // At the left edge, where a radio button's circle is, whatever the width of its label.
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(6, b->height() / 2));
    };
    // Queued in every row, so that a box where none belongs is answered and seen, not waited on.
    ModalAnswerer answerer;
    answerer.answer("Close");
    press(wizard.button(QWizard::NextButton));
    if (manual) {
        press(named<QRadioButton>(wizard, CDiskFindPartition::PageMode, "manualRadio"));
        press(wizard.button(QWizard::NextButton));
        CDiskWidget *region = blockOfRecord(regionBars(wizard).at(0), 1);
        QTest::mouseClick(region, Qt::LeftButton, Qt::NoModifier, region->rect().center());
        press(wizard.button(QWizard::NextButton));
        QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageSearchMode));
    }
    press(wizard.button(QWizard::NextButton));
    QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), pageAfter, 10000);
    waitForSearchEnd(wizard);
    QCOMPARE(fx.calls(search).size(), 1);

    if (told.isEmpty()) {
        // value(0) gives an empty box for an empty list, where at(0) would be out of range. The
        // list is empty exactly when this check passes.
        QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.seen().value(0).texts.join(" | ")));
    } else {
        // The box may come after the page has turned, so its arrival is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 1, 10000);
        QCOMPARE(answerer.seen().at(0).title, QString("Recover Partition Wizard"));
        QVERIFY(answerer.seen().at(0).texts.contains("Failed to search hard disk!"));
        QVERIFY2(answerer.seen().at(0).texts.contains(told), qPrintable(answerer.seen().at(0).texts.join(" | ")));
    }
    // The wizard is still there, on the page the finds led to.
    QVERIFY(wizard.isVisible());
    QCOMPARE(wizard.currentId(), pageAfter);
    if (findsOne) {
        QCOMPARE(model(wizard)->index(0, 5).data().toString(), QString::number(kRegionStart));
        clickRow(searchPage(wizard)->m_table, 0);
        QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
    }
}

void TestDiskFindPartition::restartQuestion_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("restartResult");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("open");

    // The three cases differ in how far they go: no restart call at all, a restart call that
    // succeeds and leaves the wizard open, and one that fails, after which the pending operations
    // are undone and the wizard closes.
    QTest::newRow("declined: closed, nothing undone") << "Cancel" << 0 << QStringList() << false;
    QTest::newRow("restart under way") << "Restart" << 0 << QStringList{"OpRestart2Native 1"} << true;
    QTest::newRow("restart failed: reported, undone, closed")
        << "Restart" << int(VE_EIO) << QStringList{"OpRestart2Native 1", "OpUndo"} << false;
}

void TestDiskFindPartition::restartQuestion()
{
    QFETCH(QString, answer);
    QFETCH(int, restartResult);
    QFETCH(QStringList, calls);
    QFETCH(bool, open);
    Fixture fx;
    fx.engine.hold = true;
    // The engine asks for a restart in the middle of the search and is then held, so the question
    // is answered while the worker is still busy.
    fx.engine.setCallbacks("OpAutoSearch", {state(Nt_Restart2Native)});
    fx.engine.setResult("OpRestart2Native", restartResult);
    QVERIFY(fx.load());
    CDiskFindPartition wizard(0, 0);
    ModalAnswerer answerer;
    answerer.answer(answer);
    // Only a restart that fails brings a second box, so only then is a second answer queued; an
    // unused one would keep the wait below from ending.
    if (restartResult != 0)
        answerer.answer("Close");
    startSearch(wizard, false, false);
    QTRY_VERIFY_WITH_TIMEOUT(answerer.pendingAnswers() == 0, 10000);
    QCOMPARE(answerer.seen().at(0).title, QString("Recover Partition Wizard"));
    QVERIFY(answerer.seen().at(0).texts.contains("Restart your computer now?"));
    if (restartResult != 0) {
        QCOMPARE(answerer.seen().at(1).title, QString("Restart your computer"));
        QVERIFY(answerer.seen().at(1).texts.contains("Failed to restart computer!"));
    }
    // The restart calls come first and the undo calls after them, whatever the order in which they
    // were made; the check is about which calls happened and how often.
    QStringList made = fx.calls("OpRestart2Native") + fx.calls("OpUndo");
    QCOMPARE(made, calls);
    QCOMPARE(wizard.isVisible(), open);
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), 0);
    // Lets a search that is still held come to its end, so the worker does not sit in its loop
    // when the wizard is destroyed.
    fx.engine.letGo = true;
}

void TestDiskFindPartition::helpFollowsWinPE_data()
{
    QTest::addColumn<int>("winPE");
    QTest::addColumn<bool>("shown");
    QTest::newRow("normal system") << 0 << true;
    QTest::newRow("WinPE") << 1 << false;
    // Only the value 1 counts as WinPE; the mode is not treated as a plain yes or no.
    QTest::newRow("any other value") << 2 << true;
}

void TestDiskFindPartition::helpFollowsWinPE()
{
    QFETCH(int, winPE);
    QFETCH(bool, shown);
    Fixture fx;
    QVERIFY(fx.load());
    // Set before the wizard is built, and checked on two pages because a wizard can lay out its
    // buttons anew when the page changes.
    G_WinPEMode = winPE;
    CDiskFindPartition wizard(0, 0);
    wizard.show();
    QCOMPARE(wizard.button(QWizard::HelpButton)->isVisible(), shown);
    clickNext(wizard);
    QCOMPARE(wizard.button(QWizard::HelpButton)->isVisible(), shown);
    G_WinPEMode = 0;
}

// A FAT16 partition with files, deleted through the binding and committed, is found by the
// wizard's automatic search on the engine the program ships and comes back whole.
void TestDiskFindPartition::recoversDeletedFatOnEngineStandIn()
{
    ImageFixture disk;
    QVERIFY(disk.make("start=2048, size=40960, type=6\n", 64ll << 20));
    const QString image = disk.path();
    QDir dir(disk.folder());
    QByteArray out;
    // The offset is in sectors and the size in units of 1024 bytes: 20,480 of them are the 40,960
    // sectors of the partition. Without the size the file system would run on to the end of the
    // image.
    QVERIFY(ImageFixture::run("mkfs.fat", {"-F", "16", "-n", "KEEPSAKE", "--offset", "2048", image, "20480"}, {}, &out));

    // The mtools take the offset in bytes behind "@@": 2048 x 512 = 1,048,576.
    const QString at = image + "@@" + QString::number(2048 * 512);
    QMap<QString, QByteArray> files;
    for (int i = 0; i < 3; ++i) {
        QByteArray content;
        // The files have 20,000, 40,000 and 60,000 bytes. The term i shifts the letters, so the
        // files differ in content too and a mix-up would change the sums.
        for (int j = 0; j < 20000 * (i + 1); ++j)
            content += char('a' + (j * 7 + i) % 26);
        const QString name = QString("FILE%1.TXT").arg(i);
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        QVERIFY(ImageFixture::run("mcopy", {"-i", at, dir.filePath(name), "::" + name}, {}, &out));
        files.insert(name, QCryptographicHash::hash(content, QCryptographicHash::Md5));
    }

    QVERIFY(disk.load());
    CGetDiskInfo &binding = disk.binding;

    // Returns the first record that is not free space, or an empty one with length 0, which the
    // checks below read as "no partition". It asks the binding each time, so it shows the list as
    // last reloaded.
    auto fat = [&]() {
        const QVector<PartitionInfo> records = binding.getDiskPartList().value(0);
        for (const PartitionInfo &r : records)
            if (r.PartitionType != PSI_Unallocated)
                return r;
        return PartitionInfo{};
    };
    const PartitionInfo original = fat();
    QCOMPARE(original.StartingOffset, 2048ull);
    const RemovePartitionParam remove{0, 0};
    // The removal is only queued here and reaches the image with OpCommit(). The list is then
    // reloaded, so that the check sees the disk and not the old records.
    QCOMPARE(binding.OpAddRemove(int(original.disk_num), int(original.part_num), &remove), 0);
    QCOMPARE(binding.OpCommit(), 0);
    binding.refreshAll();
    QCOMPARE(fat().PartitionLength, 0ull);

    {
        // The wizard lives in a block of its own, so it is gone before the image is unloaded.
        CDiskFindPartition wizard(0, 0);
        startSearch(wizard, false, false);
        waitForSearchEnd(wizard, 60000);
        QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageSearch));
        QCOMPARE(model(wizard)->index(0, 5).data().toString(), QString("2048"));
        QCOMPARE(model(wizard)->index(0, 4).data().toString(), QString("FAT16"));
        QCOMPARE(model(wizard)->index(0, 2).data().toString(), QString("KEEPSAKE"));
        ModalAnswerer answerer;
        clickRow(searchPage(wizard)->m_table, 0);
        QVERIFY(answerer.seen().isEmpty());
        clickNext(wizard);
        QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageReview));
        clickNext(wizard);
        QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), int(CDiskFindPartition::PageFinish), 60000);
        QCOMPARE(finishPage(wizard)->title(), QString("Recovery Partition Finished"));
        QVERIFY(answerer.seen().isEmpty());
    }
    // The binding reloaded after the recovery.
    QCOMPARE(fat().StartingOffset, 2048ull);
    QCOMPARE(fat().PartitionLength, 40960ull);
    // Lets go of the image before the outside tools read it.
    disk.unload();

    QVERIFY(ImageFixture::run("sfdisk", {"--dump", image}, {}, &out));
    QVERIFY2(out.contains("start=        2048, size=       40960, type=6"), out.constData());

    // Checked and read as a file of its own: the checker takes no offset.
    QFile whole(image);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QVERIFY(whole.seek(2048 * 512));
    const QString part = dir.filePath("part.img");
    QFile partFile(part);
    QVERIFY(partFile.open(QIODevice::WriteOnly));
    partFile.write(whole.read(40960 * 512));
    partFile.close();
    // -n checks without writing, so the files are read back from the volume as the recovery left
    // it.
    QVERIFY(ImageFixture::run("fsck.fat", {"-n", part}, {}, &out));
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const QString copy = dir.filePath("back-" + it.key());
        QVERIFY(ImageFixture::run("mcopy", {"-i", part, "::" + it.key(), copy}, {}, &out));
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5), it.value());
    }
}

// A disk partitioned anew as one FAT32 over two old FAT16 volumes, a file written to it over the
// first, and the partition deleted: the automatic search on the engine the program ships lists
// the FAT32 and the old volume it left whole, which overlap. Either passes the placement check;
// the user picks the old one with the mouse and it comes back whole.
void TestDiskFindPartition::recoversAnOldVolumeUnderANewOneOnEngineStandIn()
{
    // In sectors. The second old volume starts right behind the first, 2048 + 32768 = 34816. The
    // new partition takes all the rest of the 64 MiB image: 131,072 - 2048 = 129,024 sectors.
    const quint64 kept = 34816, length = 32768, newLength = (64 << 11) - 2048;
    ImageFixture disk;
    QVERIFY(disk.make("start=2048, size=32768, type=6\nstart=34816, size=32768, type=6\n", 64ll << 20));
    QVERIFY(disk.makeFat16(2048, length, "FIRST"));
    QVERIFY(disk.makeFat16(kept, length, "KEEP"));
    const QByteArray sum = disk.putRandomFile(kept, "KEPT.BIN", 300000);
    QVERIFY(!sum.isEmpty());
    const QString image = disk.path();
    // Deletes only the entries of the partition table; the two old volumes stay on the disk.
    QVERIFY(ImageFixture::run("sfdisk", {"-q", "--delete", image}));
    QVERIFY(ImageFixture::run("sfdisk", {"-q", image}, "start=2048, type=c\n"));
    QVERIFY(disk.makeFat32(2048, newLength, "BIG"));
    // 12 MiB is less than the 16 MiB between sectors 2048 and 34816, so the file spoils the first
    // old volume and does not reach the second.
    QVERIFY(!disk.putRandomFile(2048, "NEW.BIN", 12 << 20).isEmpty());
    QVERIFY(ImageFixture::run("sfdisk", {"-q", "--delete", image, "1"}));
    QVERIFY(disk.load());

    {
        CDiskFindPartition wizard(0, 0);
        startSearch(wizard, false, false);
        waitForSearchEnd(wizard, 60000);
        QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageSearch));
        // Rows are looked up by start sector, so the test does not depend on the order in which
        // the engine reports its finds. The map's keys come sorted as text, "2048" before "34816",
        // which the next check relies on.
        QMap<QString, int> rows;
        for (int row = 0; row < model(wizard)->rowCount(); ++row)
            rows.insert(model(wizard)->index(row, 5).data().toString(), row);
        QCOMPARE(rows.keys(), (QStringList{"2048", QString::number(kept)}));
        QCOMPARE(model(wizard)->index(rows.value("2048"), 2).data().toString(), QString("BIG"));
        QCOMPARE(model(wizard)->index(rows.value(QString::number(kept)), 2).data().toString(), QString("KEEP"));
        ModalAnswerer answerer;
        // Each row is clicked in turn to show that neither is refused. The old volume comes last,
        // so it is the one still chosen when Next is pressed.
        for (const QString &start : {QStringLiteral("2048"), QString::number(kept)}) {
            clickRow(searchPage(wizard)->m_table, rows.value(start));
            QVERIFY2(answerer.seen().isEmpty(), qPrintable(start));
            QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
        }
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
        QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageReview));
        QCOMPARE(qint64(wizard.recoverParts()[0].StartingOffset), qint64(kept));
        QTest::mouseClick(wizard.button(QWizard::NextButton), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), int(CDiskFindPartition::PageFinish), 60000);
        QCOMPARE(finishPage(wizard)->title(), QString("Recovery Partition Finished"));
        QVERIFY(answerer.seen().isEmpty());
    }
    disk.unload();
    // The table holds the old volume alone, with its own size and type; the larger partition over
    // it has not come back.
    QCOMPARE(disk.sfdiskPartitions(), QStringList{QStringLiteral("start=%1 size=%2 type=6").arg(kept).arg(length)});
    QVERIFY(disk.fatIsClean(kept, length));
    QCOMPARE(disk.fileSum(kept, "KEPT.BIN"), sum);
}

// The road of a user who shrank an NTFS, dragged it right over its old place and deleted it:
// the automatic search lists the volume where it now stands and nothing else (not the copy of
// its start the move left behind), and the wizard, driven by the mouse, brings it back whole.
void TestDiskFindPartition::recoversShrunkMovedAndDeletedNtfsOnEngineStandIn()
{
    // In sectors. The volume shrinks from 256 MiB to 160 MiB and moves to 198,656. Its old place
    // ends at 329,728, so the two places share 131,072 sectors and the move has to copy over its
    // own source.
    const quint64 from = 2048, length = 524288, shrunk = 327680, to = from + 196608;
    ImageFixture disk;
    QVERIFY(disk.make("start=2048, size=524288, type=7\n", 512ll << 20));
    const QByteArray sum = disk.makeNtfsWithFile(from, length, "MOVED", "DATA.BIN", 3 << 20);
    QVERIFY(!sum.isEmpty());
    QVERIFY(disk.load());
    CGetDiskInfo &binding = disk.binding;
    const RemovePartitionParam remove{0, 0};
    // The last argument is the end of the partition, start plus length, and not its length. Resize
    // and move are queued together and carried out by one commit, in this order.
    QCOMPARE(binding.OpAddResize(0, 1, from, from + shrunk), 0);
    QCOMPARE(binding.OpAddMove(0, 1, to, to + shrunk), 0);
    QCOMPARE(disk.commit(), 0);
    QVERIFY(disk.position(to) >= 0);
    QCOMPARE(binding.OpAddRemove(0, 1, &remove), 0);
    QCOMPARE(disk.commit(), 0);
    // A position of -1 means that no partition starts there any more, so the recovery below starts
    // from a disk without it.
    QCOMPARE(disk.position(to), -1);

    {
        CDiskFindPartition wizard(0, 0);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        // Checks that Next is enabled before the mouse goes to it, since a click on a disabled
        // button would pass without any effect.
        auto pressNext = [&] {
            QAbstractButton *next = wizard.button(QWizard::NextButton);
            QVERIFY(next->isEnabled());
            QTest::mouseClick(next, Qt::LeftButton);
        };
        pressNext();
        QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageMode));
        QVERIFY(named<QRadioButton>(wizard, CDiskFindPartition::PageMode, "autoRadio")->isChecked());
        pressNext();
        waitForSearchEnd(wizard, 60000);
        QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageSearch));
        // One row and no more: the start sector of the old place, 2048, must not be offered as a
        // second volume.
        QCOMPARE(model(wizard)->rowCount(), 1);
        QCOMPARE(model(wizard)->index(0, 5).data().toString(), QString::number(to));
        QCOMPARE(model(wizard)->index(0, 2).data().toString(), QString("MOVED"));
        ModalAnswerer answerer;
        clickRow(searchPage(wizard)->m_table, 0);
        QVERIFY(answerer.seen().isEmpty());
        pressNext();
        QCOMPARE(wizard.currentId(), int(CDiskFindPartition::PageReview));
        pressNext();
        QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), int(CDiskFindPartition::PageFinish), 60000);
        QCOMPARE(finishPage(wizard)->title(), QString("Recovery Partition Finished"));
        QVERIFY(answerer.seen().isEmpty());
    }
    // Asked while the image is still loaded, so this is the binding's view of the disk; the checks
    // after unload() are made on the image itself.
    QVERIFY(disk.position(to) >= 0);
    disk.unload();
    // The size is the shrunk one, 327,680 sectors, so the volume returns as it stood when it was
    // deleted and not with its first length.
    QCOMPARE(disk.sfdiskPartitions(), QStringList{QStringLiteral("start=%1 size=%2 type=7").arg(to).arg(shrunk)});
    QVERIFY(disk.ntfsIsClean(to, shrunk));
    QCOMPARE(disk.ntfsFileSum(to, shrunk, "DATA.BIN"), sum);
}

TESSARY_TEST_CLASS(TestDiskFindPartition)
#include "TestDiskFindPartition.moc"
