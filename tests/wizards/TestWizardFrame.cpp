/*
 * Drives the shared wizard frame through a five-page probe wizard and checks its buttons, keys,
 * disk bars, progress bars, questions and results. Most tests load a scripted engine through
 * FrameFixture, build a ProbeWizard on it and click from page to page; page 3 hands over to the
 * worker, which queues a request, commits it and moves the wizard to page 4. The engine must be
 * loaded before the wizard is built, because the wizard takes its disk data in its constructor.
 * Both reach the engine through the global G_PVL. The last test swaps the scripted engine for the
 * real library and a disk image.
 */
#include "CCommFunction.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskWidget.h"
#include "CWizardFrame.h"
#include "CWizardThread.h"
#include "../widgets/EngineFixture.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWizardPage>
#include <QtTest>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

using Request = std::function<int(const PartitionInfo &)>;

// Resizes the chosen record to its own size.
int resizeInPlace(const PartitionInfo &record)
{
    // The end is the sector after the last one: start plus length. The third record of disk 0
    // gives 2000163 + 2000000 = 4000163, which is the call text the queue test expects.
    return G_PVL->OpAddResize(int(record.disk_num), int(record.part_num), record.StartingOffset,
                              record.StartingOffset + record.PartitionLength);
}

// Used on the disk image, where the commit has to leave a change that sfdisk can read back; a
// resize to the same size would leave none.
int removeIt(const PartitionInfo &record)
{
    const RemovePartitionParam remove{0, 0};
    return G_PVL->OpAddRemove(int(record.disk_num), int(record.part_num), &remove);
}

// The smallest wizard on the frame: start 0, selection 1, one choice page 2, progress 3,
// finish 4. Its worker queues the given request for the chosen record.
class ProbeWizard;

// Adds just the request to CWizardThread. The commit, the notify sink and the reports to the
// wizard come from the base class, so the tests exercise those and not a copy of them.
class ProbeThread : public CWizardThread
{
public:
    ProbeThread(ProbeWizard *owner, Request request);

protected:
    // Returns the engine's own result. A refusal such as -5 ends in the failure box with no commit
    // made.
    int queueRequest() override;

private:
    // Points back at the wizard that created the thread and is not owned here. It must be alive
    // when the request is queued.
    ProbeWizard *m_wizard;
    Request m_request;
};

class ProbeWizard : public CWizardFrame
{
public:
    // Without a worker nothing moves the wizard on from page 3, so a test can hold it there and
    // look at the state of a running operation.
    explicit ProbeWizard(bool withWorker = true, Request request = resizeInPlace)
    {
        initFrame(QStringLiteral("Probe Partition Wizard"));
        takeDiskCopies();
        auto *start = new QWizardPage;
        setWatermark(start);
        selectionPage = new QWizardPage;
        setLogo(selectionPage);
        auto *choice = new QWizardPage;
        setLogo(choice);
        barArea = new QWidget(choice);
        barArea->setLayout(new QVBoxLayout);
        auto *progress = new QWizardPage;
        setWatermark(progress);
        total = new QProgressBar(progress);
        current = new QProgressBar(progress);
        auto *finish = new QWizardPage;
        setWatermark(finish);

        // Has to come before the loop below, which lays out one holder for each bar on the
        // selection page.
        createDiskBars();
        auto *column = new QVBoxLayout(selectionPage);
        for (QWidget *holder : diskBarHolders())
            column->addWidget(holder);
        // The request is stored now and run later, so the thread can be made before a block has
        // been chosen.
        if (withWorker)
            setWorker(new ProbeThread(this, request));
        setProgressBars(total, current);
        setPage(0, start);
        setPage(1, selectionPage);
        setPage(2, choice);
        setPage(3, progress);
        setPage(4, finish);
        // These ids have to agree with the setPage calls above. Page 1 also counts as a page that
        // asks before leaving, as the cancel test checks, while page 0 does not.
        setPageRoles({1, 3, 4, 1, 2});
        // The %1 in the fourth text is replaced by the error text of the failing result, so a
        // result of -5 puts GetErrorText(-5) in that place.
        setFrameTexts({QStringLiteral("Are you sure you want to exit the wizard?"), QString(),
                       QStringLiteral("Failed to probe!"),
                       QStringLiteral("Failed to probe %1. Please click Close to exit."), false});
        connectFrame();
    }

    // QWizard calls this when the user goes forward to a page, so the chosen disk's bar is already
    // in place when page 2 appears.
    void initializePage(int id) override
    {
        if (id == 2)
            moveDiskBarTo(barArea);
    }
    // QWizard calls this when the user leaves a page with Back. It undoes the move made in
    // initializePage; without it the selection page would come back with an empty holder.
    void cleanupPage(int id) override
    {
        if (id == 2)
            returnDiskBarToSelection();
    }

    using CWizardFrame::isChoicePage;
    // What the frame keeps for itself: the progress count and sum, the chosen record's index and
    // the flag that lets a failed restart close without a question.
    using CWizardFrame::m_closing;
    using CWizardFrame::m_progressSum;
    using CWizardFrame::m_progressTotal;
    using CWizardFrame::m_selectPart;

    QWizardPage *selectionPage;
    // Parent of the chosen disk's bar while page 2 or a later page is current. The page it sits on
    // owns it.
    QWidget *barArea;
    // Both bars are children of the progress page. The percent test expects the same value in both
    // while an operation is running.
    QProgressBar *total;
    QProgressBar *current;
};

// Defined below ProbeWizard because passing the owner to the base class and calling its methods
// need the complete wizard type.
ProbeThread::ProbeThread(ProbeWizard *owner, Request request)
    : CWizardThread(owner)
    , m_wizard(owner)
    , m_request(std::move(request))
{
}

// Asks for the selection at the moment of queuing, so the record is the one chosen last, not one
// remembered from construction.
int ProbeThread::queueRequest()
{
    return m_request(m_wizard->selectedRecord());
}

// Runs a Debian tool; its standard output, or a null array when it failed.
QByteArray runTool(const QString &name, const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QString program = QStandardPaths::findExecutable(name);
    // sfdisk usually sits in an sbin directory, which is often not on an ordinary user's PATH, so
    // those directories are searched second.
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (program.isEmpty())
        return QByteArray();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return QByteArray();
    process.write(input);
    // Closing the input gives the tool its end of file. sfdisk reads its script to the end, so
    // without this it would wait until the 30 second limit and count as failed.
    process.closeWriteChannel();
    // A timeout, a crash and a nonzero exit code give the same null array; the caller can't tell
    // them apart.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    // A tool that succeeds silently may yield a null array too. It is turned into an empty one
    // that is not null, so isNull() at the caller means failure and nothing else.
    const QByteArray out = process.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

// Builds one scripted notification for the engine to send during a call. For Nt_OpInitProgress the
// value is the step count, for Nt_OpProgress the steps just done.
FakeEngine::Callback callback(int state, long a = 0)
{
    FakeEngine::Callback c;
    c.state = state;
    c.a = a;
    return c;
}

// Sends the key straight to the given widget, whatever has the focus, and returns once it is
// handled, so the result can be checked on the next line. Enter carries the keypad modifier
// because Qt uses it to mark the key on the number pad.
void pressKey(QWidget *w, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Disk 0: NTFS, a free region smaller than a cylinder (no block of its own), NTFS, free.
// Disk 1: one NTFS partition.
struct FrameFixture {
    EngineFixture f;

    // Describes the disks only. A test still has to call f.load() before it builds a wizard.
    FrameFixture()
    {
        FakeEngine::Disk &d0 = f.engine.addDisk(0, 8000063ull * 512);
        // The records follow each other without holes: 63 + 2000000 = 2000063, plus the 100 free
        // sectors = 2000163, plus 2000000 = 4000163. Part numbers start at 1 and list indexes at
        // 0, so part 3 has index 2.
        d0.records = {FakeEngine::record(0, 1, 63, 2000000, PSI_NTFS, 'C'),
                      FakeEngine::record(0, 2, 2000063, 100, PSI_Unallocated),
                      FakeEngine::record(0, 3, 2000163, 2000000, PSI_NTFS, 'D'),
                      FakeEngine::record(0, 4, 4000163, 4000000, PSI_Unallocated)};
        // 63 + 4000000 = 4000063 sectors, so this partition ends with the disk and leaves no free
        // region behind it.
        f.engine.addDisk(1, 4000063ull * 512).records = {FakeEngine::record(1, 1, 63, 4000000, PSI_NTFS, 'E')};
    }
};

} // namespace

class TestWizardFrame : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after every test function and data row. The mode is a
    // global, and a failed check leaves a test early, so resetting it at the end of the test
    // itself would not be enough.
    void init() { G_WinPEMode = 0; }
    void cleanup() { G_WinPEMode = 0; }

    void frameOfEveryWizard();
    void helpButtonFollowsWinPE_data();
    void helpButtonFollowsWinPE();
    void selectionEnablesNextWithTheRecordIndex();
    void diskCaptionClearsOtherMarksAndDisablesNext();
    void diskBarTravelsToLaterPagesAndBack();
    void keys();
    void keysFromTheFocusedWidget_data();
    void keysFromTheFocusedWidget();
    void cancelAsksOnlyOnChoicePages();
    void closeRefusedWhileWorkerRuns();
    void progressPercent_data();
    void progressPercent();
    void queuesCommitsAndFinishes();
    void failureBox_data();
    void failureBox();
    void refusedRestartUndoesAndCloses();
    void failedRestartReportsUndoesAndCloses();
    void commitsOnTheEngineStandIn();
};

void TestWizardFrame::frameOfEveryWizard()
{
    FrameFixture fx;
    QVERIFY(fx.f.load());
    ProbeWizard wizard;
    QCOMPARE(wizard.size(), QSize(633, 449));
    // Equal minimum and maximum sizes mean the user can't resize the window.
    QCOMPARE(wizard.minimumSize(), wizard.maximumSize());
    QVERIFY(wizard.isModal());
    QCOMPARE(wizard.wizardStyle(), QWizard::ModernStyle);
    QVERIFY(!(wizard.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(wizard.windowTitle(), QString("Probe Partition Wizard"));
    QCOMPARE(wizard.buttonText(QWizard::NextButton), QString("Next >"));
    QCOMPARE(wizard.buttonText(QWizard::BackButton), QString("< Back"));
    QCOMPARE(wizard.buttonText(QWizard::HelpButton), QString("Help"));
    QVERIFY(wizard.testOption(QWizard::NoBackButtonOnStartPage));
    QVERIFY(wizard.testOption(QWizard::NoBackButtonOnLastPage));
    QVERIFY(wizard.testOption(QWizard::HaveFinishButtonOnEarlyPages));
    QCOMPARE(wizard.startId(), 0);
    QCOMPARE(wizard.diskBars().size(), 2);
    // 4000063 sectors of 512 bytes are 2048032256 bytes; divided by 1024 three times that is
    // 1.907, shown as 1.91.
    QCOMPARE(wizard.diskBars().at(1)->m_label->text(), QString("  Disk1  1.91 GB"));
    QCOMPARE(wizard.diskBarHolders().at(0)->size(), QSize(575, 78));
    QCOMPARE(wizard.diskBars().at(0)->width(), 575);
    QCOMPARE(wizard.m_progressTotal, 0);
    QCOMPARE(wizard.m_progressSum, 0.0);
    QVERIFY(!wizard.m_closing);

    // The page-change slot is called next() as well: the Next button must still advance.
    wizard.setModal(false);
    // The frame is modal by its own setup, as checked above. Modality has to be changed before the
    // window is shown to take effect.
    wizard.show();
    wizard.button(QWizard::NextButton)->click();
    QCOMPARE(wizard.currentId(), 1);
    // HaveFinishButtonOnEarlyPages alone would let QWizard show its Finish button here, so the
    // frame has to hide it. On the last page the Cancel button takes that role.
    QVERIFY(!wizard.button(QWizard::FinishButton)->isVisible());
}

void TestWizardFrame::helpButtonFollowsWinPE_data()
{
    QTest::addColumn<int>("winPE");
    QTest::addColumn<bool>("helpShown");
    QTest::newRow("normal system") << 0 << true;
    QTest::newRow("WinPE") << 1 << false;
    QTest::newRow("any other value shows Help") << 2 << true;
}

void TestWizardFrame::helpButtonFollowsWinPE()
{
    QFETCH(int, winPE);
    QFETCH(bool, helpShown);
    FrameFixture fx;
    QVERIFY(fx.f.load());
    // Set before the wizard is built, and after init() has put the mode back to 0 for this row.
    G_WinPEMode = winPE;
    ProbeWizard wizard;
    wizard.setModal(false);
    wizard.show();
    QCOMPARE(wizard.button(QWizard::HelpButton)->isVisible(), helpShown);
    // Help is checked again two pages further on, because its visibility has to survive page
    // changes. Next works on page 1 only after a block is chosen, hence the selection in between.
    wizard.button(QWizard::NextButton)->click();
    wizard.diskBars().at(0)->m_widgets.at(0)->selectWidget();
    wizard.button(QWizard::NextButton)->click();
    QCOMPARE(wizard.currentId(), 2);
    QCOMPARE(wizard.button(QWizard::HelpButton)->isVisible(), helpShown);
}

void TestWizardFrame::selectionEnablesNextWithTheRecordIndex()
{
    FrameFixture fx;
    QVERIFY(fx.f.load());
    ProbeWizard wizard;
    wizard.setModal(false);
    wizard.show();
    QSignalSpy shown(&wizard, &CWizardFrame::signalShowNext);

    // Not on the selection page: a block press changes nothing.
    wizard.diskBars().at(0)->m_widgets.at(1)->selectWidget();
    QCOMPARE(shown.count(), 0);

    wizard.button(QWizard::NextButton)->click();
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
    // With Next disabled the focus goes to Cancel. The key tests below depend on this.
    QCOMPARE(wizard.focusWidget(), wizard.button(QWizard::CancelButton));

    // The second block of disk 0 shows the third record: the 100-sector gap has no block.
    CDiskBar *bar = wizard.diskBars().at(0);
    // Four records but three blocks, so a block's position in the bar can't serve as its record
    // index.
    QCOMPARE(bar->m_widgets.size(), 3);
    bar->m_widgets.at(1)->selectWidget();
    QCOMPARE(shown.count(), 1);
    // The signal carries the disk index, then the record index in that disk's list: block 1 gives
    // index 2, which is part number 3.
    QCOMPARE(shown.at(0).at(0).toInt(), 0);
    QCOMPARE(shown.at(0).at(1).toInt(), 2);
    QCOMPARE(wizard.m_selectPart, 2);
    QCOMPARE(wizard.selectedRecord().part_num, 3u);
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());

    // A choice on another disk replaces the earlier one, both the disk index and the record.
    wizard.diskBars().at(1)->m_widgets.at(0)->selectWidget();
    QCOMPARE(wizard.selectedDiskIndex(), 1);
    QCOMPARE(wizard.selectedRecord().disk_num, 1u);
}

void TestWizardFrame::diskCaptionClearsOtherMarksAndDisablesNext()
{
    FrameFixture fx;
    QVERIFY(fx.f.load());
    ProbeWizard wizard;
    wizard.setModal(false);
    wizard.show();
    wizard.button(QWizard::NextButton)->click();
    CDiskWidget *block = wizard.diskBars().at(0)->m_widgets.at(0);
    block->selectWidget();
    QVERIFY(block->m_selected);
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());

    // Emits the caption's signal directly in place of a mouse click. It comes from disk 1 and has
    // to clear a block on disk 0, so the frame must pass the change on to the other bars.
    emit wizard.diskBars().at(1)->m_label->FocusMe(1, -1);
    QVERIFY(!block->m_selected);
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
}

void TestWizardFrame::diskBarTravelsToLaterPagesAndBack()
{
    FrameFixture fx;
    QVERIFY(fx.f.load());
    ProbeWizard wizard;
    wizard.setModal(false);
    wizard.show();
    wizard.button(QWizard::NextButton)->click();
    CDiskBar *bar = wizard.diskBars().at(1);
    bar->m_widgets.at(0)->selectWidget();
    wizard.button(QWizard::NextButton)->click();
    QCOMPARE(wizard.currentId(), 2);
    QCOMPARE(bar->parentWidget(), wizard.barArea);
    // A disabled bar takes no clicks, so the selection can't change under the pages that depend on
    // it.
    QVERIFY(!bar->isEnabled());

    wizard.button(QWizard::BackButton)->click();
    QCOMPARE(wizard.currentId(), 1);
    // The bar goes back to the holder of its own disk, index 1, and not to the first free place.
    QCOMPARE(bar->parentWidget(), wizard.diskBarHolders().at(1));
    QVERIFY(bar->isEnabled());
    // Reloaded: the old selection is gone, and Next waits for a new one.
    QVERIFY(!bar->m_widgets.at(0)->m_selected);
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
    bar->m_widgets.at(0)->selectWidget();
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
}

void TestWizardFrame::keys()
{
    FrameFixture fx;
    QVERIFY(fx.f.load());
    ProbeWizard wizard;
    wizard.setModal(false);
    wizard.show();

    pressKey(&wizard, Qt::Key_Escape);
    QVERIFY(wizard.isVisible());
    // Keypad Enter is ignored while Return acts as Next, so the two keys are checked one after the
    // other on the same page.
    pressKey(&wizard, Qt::Key_Enter);
    QCOMPARE(wizard.currentId(), 0);
    pressKey(&wizard, Qt::Key_Return);
    QCOMPARE(wizard.currentId(), 1);
    // Next is disabled until a block is chosen: Return stays.
    pressKey(&wizard, Qt::Key_Return);
    QCOMPARE(wizard.currentId(), 1);
    pressKey(&wizard, Qt::Key_Escape);
    QVERIFY(wizard.isVisible());

    // On the finish page Return does nothing, and Escape does not close either.
    wizard.diskBars().at(0)->m_widgets.at(0)->selectWidget();
    pressKey(&wizard, Qt::Key_Return);
    QCOMPARE(wizard.currentId(), 2);
    // Lets the queued request succeed, so the worker carries the wizard from page 3 to page 4
    // without another key.
    fx.f.engine.setResult("OpAddResize", 0);
    pressKey(&wizard, Qt::Key_Return);
    // The page changes when the worker reports back through the event loop, so the test has to
    // wait for it here.
    QTRY_COMPARE(wizard.currentId(), 4);
    pressKey(&wizard, Qt::Key_Return);
    pressKey(&wizard, Qt::Key_Escape);
    QCOMPARE(wizard.currentId(), 4);
    QVERIFY(wizard.isVisible());
}

void TestWizardFrame::keysFromTheFocusedWidget_data()
{
    QTest::addColumn<int>("page");     // 1 selection, 4 finish
    QTest::addColumn<bool>("chosen");  // a block chosen on the selection page
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("pageAfter");
    QTest::newRow("selection, nothing chosen, Return on Cancel") << 1 << false << int(Qt::Key_Return) << 1;
    QTest::newRow("selection, nothing chosen, keypad Enter on Cancel") << 1 << false << int(Qt::Key_Enter) << 1;
    QTest::newRow("selection, chosen, Return goes on") << 1 << true << int(Qt::Key_Return) << 2;
    QTest::newRow("selection, chosen, keypad Enter stays") << 1 << true << int(Qt::Key_Enter) << 1;
    // The finish page can't be reached without a chosen block, so the rows for page 4 set chosen
    // to true.
    QTest::newRow("finish, Return on Finish stays") << 4 << true << int(Qt::Key_Return) << 4;
    QTest::newRow("finish, keypad Enter on Finish stays") << 4 << true << int(Qt::Key_Enter) << 4;
}

// Keys as a keyboard sends them: to the widget with the focus, which on these pages is a
// button (Cancel, then Finish) that would click itself on Return or Enter.
void TestWizardFrame::keysFromTheFocusedWidget()
{
    QFETCH(int, page);
    QFETCH(bool, chosen);
    QFETCH(int, key);
    QFETCH(int, pageAfter);
    FrameFixture fx;
    QVERIFY(fx.f.load());
    fx.f.engine.setResult("OpAddResize", 0);
    ProbeWizard wizard;
    wizard.setModal(false);
    wizard.show();
    QApplication::setActiveWindow(&wizard);
    // QApplication::focusWidget() is null until the window is active, and the key below is sent to
    // that widget.
    QVERIFY(QTest::qWaitForWindowActive(&wizard));
    wizard.button(QWizard::NextButton)->click();
    if (chosen)
        wizard.diskBars().at(0)->m_widgets.at(0)->selectWidget();
    if (page == 4) {
        // The first click goes from page 1 to 2 and the second to 3, where the worker starts; page
        // 4 then follows by itself.
        wizard.button(QWizard::NextButton)->click();
        wizard.button(QWizard::NextButton)->click();
        QTRY_COMPARE(wizard.currentId(), 4);
    }
    // The frame gives Cancel the focus on these pages; a chosen block keeps it for itself.
    if (page == 4 || !chosen)
        QCOMPARE(QApplication::focusWidget(), wizard.button(QWizard::CancelButton));

    ModalAnswerer answerer;
    // Serves as a trap. If the key clicked Cancel on the selection page, the exit question would
    // take this answer and the wizard would close; the answer still pending at the end proves that
    // no question came up.
    answerer.answer("Exit");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCoreApplication::processEvents();
    QCOMPARE(wizard.currentId(), pageAfter);
    QVERIFY(wizard.isVisible());
    QCOMPARE(answerer.pendingAnswers(), 1);  // no exit question
}

void TestWizardFrame::cancelAsksOnlyOnChoicePages()
{
    FrameFixture fx;
    QVERIFY(fx.f.load());
    {
        // Start page: no question, accepted.
        ProbeWizard wizard;
        wizard.setModal(false);
        wizard.show();
        ModalAnswerer answerer;
        wizard.button(QWizard::CancelButton)->click();
        QVERIFY(!wizard.isVisible());
        // Leaving with Cancel counts as accepted, here and after the exit question. The failure
        // and restart tests are the ones that expect Rejected.
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QVERIFY(answerer.seen().isEmpty());
    }
    ProbeWizard wizard;
    wizard.setModal(false);
    wizard.show();
    wizard.button(QWizard::NextButton)->click();
    ModalAnswerer answerer;
    // The answer is queued before the click, because the click does not return until the question
    // is closed.
    answerer.answer("Cancel");
    wizard.button(QWizard::CancelButton)->click();
    QVERIFY(wizard.isVisible());
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QString("Probe Partition Wizard"));
    QVERIFY(answerer.seen().at(0).texts.contains("Are you sure you want to exit the wizard?"));
    QCOMPARE(answerer.seen().at(0).buttons, QStringList({"Exit", "Cancel"}));

    // The title bar's close asks the same question.
    answerer.answer("Cancel");
    wizard.close();
    QVERIFY(wizard.isVisible());
    answerer.answer("Exit");
    wizard.button(QWizard::CancelButton)->click();
    QVERIFY(!wizard.isVisible());
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    // Two answers of Cancel and one of Exit: each attempt to leave asked exactly once.
    QCOMPARE(answerer.seen().size(), 3);
    QCOMPARE(fx.f.engine.callCount("OpAddResize"), 0);
}

void TestWizardFrame::closeRefusedWhileWorkerRuns()
{
    FrameFixture fx;
    QVERIFY(fx.f.load());
    // Built without a worker, so page 3 stays current and the checks don't race against a commit.
    ProbeWizard wizard(false);
    wizard.setModal(false);
    wizard.show();
    wizard.button(QWizard::NextButton)->click();
    wizard.diskBars().at(0)->m_widgets.at(0)->selectWidget();
    wizard.button(QWizard::NextButton)->click();
    wizard.button(QWizard::NextButton)->click();
    QCOMPARE(wizard.currentId(), 3);
    QVERIFY(!wizard.button(QWizard::CancelButton)->isEnabled());
    QVERIFY(!wizard.button(QWizard::NextButton)->isVisible());
    QVERIFY(!wizard.button(QWizard::BackButton)->isVisible());
    ModalAnswerer answerer;
    answerer.answer("Exit");
    // close() returns false when the window refuses the close event, so the title bar can't end
    // the wizard during an operation either.
    QVERIFY(!wizard.close());
    QVERIFY(wizard.isVisible());
    QCOMPARE(answerer.pendingAnswers(), 1);  // no question was asked
}

void TestWizardFrame::progressPercent_data()
{
    QTest::addColumn<long>("init");
    QTest::addColumn<QList<long>>("steps");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("shown");
    QTest::newRow("half way") << 10L << QList<long>{2, 3} << 10 << 50;
    // 1 * 100 / 3 is 33.3, and the fraction is dropped.
    QTest::newRow("fraction truncated") << 3L << QList<long>{1} << 3 << 33;
    QTest::newRow("zero count means 100") << 0L << QList<long>{40} << 100 << 40;
    QTest::newRow("negative count means 100") << -5L << QList<long>{7} << 100 << 7;
    QTest::newRow("exactly the total") << 4L << QList<long>{4} << 4 << 100;
    // 4 + 1 steps of 4 would be 125 percent. An overrun shows 99, while a sum that meets the total
    // exactly shows 100.
    QTest::newRow("beyond the total shows 99") << 4L << QList<long>{4, 1} << 4 << 99;
}

void TestWizardFrame::progressPercent()
{
    QFETCH(long, init);
    QFETCH(QList<long>, steps);
    QFETCH(int, total);
    QFETCH(int, shown);
    FrameFixture fx;
    QVERIFY(fx.f.load());
    ProbeWizard wizard;
    // The slots are called directly in the order a commit reports them: begin, step count, steps,
    // end. No thread runs in this test.
    wizard.slotUpdateProgressBar(AF_Resize);
    wizard.slotUpdateProgressBarInit(init);
    for (long n : steps)
        wizard.slotUpdateProgressBarAdd(n);
    QCOMPARE(wizard.m_progressTotal, total);
    QCOMPARE(wizard.total->value(), shown);
    QCOMPARE(wizard.current->value(), shown);

    // The end puts the bar at 99 whatever was reached before, and clears count and sum so that the
    // next operation starts from zero.
    wizard.slotUpdateProgressBarEnd();
    QCOMPARE(wizard.total->value(), 99);
    QCOMPARE(wizard.m_progressTotal, 0);
    QCOMPARE(wizard.m_progressSum, 0.0);
    // With no count after the end, a late progress leaves the bars alone.
    wizard.slotUpdateProgressBarAdd(5);
    QCOMPARE(wizard.current->value(), 99);
    // The start of a new operation brings the current bar back to 0.
    wizard.slotUpdateProgressBar(0);
    QCOMPARE(wizard.current->value(), 0);
}

void TestWizardFrame::queuesCommitsAndFinishes()
{
    FrameFixture fx;
    QVERIFY(fx.f.load());
    // The bars should pass 2 * 100 / 4 = 50 and then stand at 99 after the end notification.
    fx.f.engine.setCallbacks("OpCommit", {callback(Nt_OpBegin, AF_Resize), callback(Nt_OpInitProgress, 4),
                                          callback(Nt_OpProgress, 2), callback(Nt_OpEnd)});
    ProbeWizard wizard;
    wizard.setModal(false);
    wizard.show();
    wizard.button(QWizard::NextButton)->click();
    wizard.diskBars().at(0)->m_widgets.at(1)->selectWidget();
    wizard.button(QWizard::NextButton)->click();
    // Attached before the click that starts the worker; a quick worker could otherwise finish
    // before the spy listens.
    QSignalSpy finished(wizard.worker(), &QThread::finished);
    wizard.button(QWizard::NextButton)->click();
    QTRY_COMPARE(wizard.currentId(), 4);
    // The signal may already have arrived while the page was awaited, and then finished.wait()
    // would wait for a second one in vain.
    QVERIFY(finished.count() == 1 || finished.wait());

    // Checked once the thread has finished, because the sink is taken off again near its end. A
    // sink left in place could be called after the wizard is gone.
    QCOMPARE(fx.f.calls("SetNotifySink"), QStringList({"SetNotifySink sink", "SetNotifySink null"}));
    QCOMPARE(fx.f.calls("OpAddResize"), QStringList({"OpAddResize 0 3 2000163 4000163"}));
    QCOMPARE(fx.f.engine.callCount("OpCommit"), 1);
    QCOMPARE(fx.f.engine.pendingCount(), size_t(0));
    QTRY_COMPARE(wizard.current->value(), 99);

    QAbstractButton *cancel = wizard.button(QWizard::CancelButton);
    QVERIFY(cancel->isEnabled());
    // The frame reuses the Cancel button as Finish on the last page, so it must be enabled again
    // after page 3 disabled it.
    QCOMPARE(cancel->text(), QString("Finish"));
    QVERIFY(!wizard.button(QWizard::BackButton)->isVisible());
    cancel->click();
    QVERIFY(!wizard.isVisible());
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
}

void TestWizardFrame::failureBox_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("commits");
    QTest::newRow("queue refused") << "OpAddResize" << 0;
    QTest::newRow("commit failed") << "OpCommit" << 1;
}

void TestWizardFrame::failureBox()
{
    QFETCH(QString, failing);
    QFETCH(int, commits);
    FrameFixture fx;
    QVERIFY(fx.f.load());
    // Only the named call fails. A refused queue must stop before the commit, while a failed
    // commit has been tried once.
    fx.f.engine.setResult(failing.toStdString(), -5);
    ProbeWizard wizard;
    wizard.setModal(false);
    wizard.show();
    wizard.button(QWizard::NextButton)->click();
    wizard.diskBars().at(0)->m_widgets.at(0)->selectWidget();
    wizard.button(QWizard::NextButton)->click();
    // Counted just before the worker starts, so a higher number afterwards can only come from
    // reloads made by the operation.
    const int readsBefore = fx.f.engine.callCount("OpGetPartitions");

    ModalAnswerer answerer;
    // Dismissed from its title bar: the wizard still closes.
    answerer.answer("");
    wizard.button(QWizard::NextButton)->click();
    QTRY_VERIFY(!wizard.isVisible());
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Box box = answerer.seen().at(0);
    QCOMPARE(box.title, QString("Probe Partition Wizard"));
    QVERIFY(box.texts.contains("Failed to probe!"));
    QVERIFY(box.texts.contains("Failed to probe " + GetErrorText(-5) + ". Please click Close to exit."));
    QCOMPARE(box.buttons, QStringList({"Close"}));
    QCOMPARE(fx.f.engine.callCount("OpCommit"), commits);
    // A failed commit has already reloaded the cache (the queue change reloads too).
    QVERIFY(fx.f.engine.callCount("OpGetPartitions") > readsBefore);
    QCOMPARE(fx.f.calls("SetNotifySink").last(), QString("SetNotifySink null"));
}

void TestWizardFrame::refusedRestartUndoesAndCloses()
{
    FrameFixture fx;
    QVERIFY(fx.f.load());
    // During the commit the engine asks for a restart, and the wizard has to put that question to
    // the user.
    fx.f.engine.setCallbacks("OpCommit", {callback(Nt_Restart2Native)});
    ProbeWizard wizard;
    wizard.setModal(false);
    wizard.show();
    wizard.button(QWizard::NextButton)->click();
    wizard.diskBars().at(0)->m_widgets.at(0)->selectWidget();
    wizard.button(QWizard::NextButton)->click();

    ModalAnswerer answerer;
    answerer.answer("Cancel");
    wizard.button(QWizard::NextButton)->click();
    QTRY_VERIFY(!wizard.isVisible());
    // The wizard may close before its thread has ended. The wait keeps the thread from outliving
    // the wizard and lets its calls be counted.
    QVERIFY(wizard.worker()->wait(10000));
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
    QVERIFY(answerer.seen().size() >= 1);
    const ModalAnswerer::Box box = answerer.seen().at(0);
    QVERIFY(box.texts.contains("Restart your computer now?"));
    QVERIFY(box.texts.contains("The pending operations will be applied after restarting computer. Please save "
                               "your important data and click Restart. "));
    QCOMPARE(box.buttons, QStringList({"Restart", "Cancel"}));
    // Refusing the restart drops the queued operation and never asks the engine to restart.
    QCOMPARE(fx.f.engine.callCount("OpUndo"), 1);
    QCOMPARE(fx.f.engine.callCount("OpRestart2Native"), 0);
    // The wizard closes itself here, so its close must not bring up the exit question that a
    // user's close would.
    for (const ModalAnswerer::Box &seen : answerer.seen())
        QVERIFY(!seen.texts.contains("Are you sure you want to exit the wizard?"));
}

void TestWizardFrame::failedRestartReportsUndoesAndCloses()
{
    FrameFixture fx;
    QVERIFY(fx.f.load());
    fx.f.engine.setResult("OpRestart2Native", -7);
    fx.f.engine.setCallbacks("OpCommit", {callback(Nt_Restart2Native)});
    // The message box result lives in a shared object, so it is set to a known value that an
    // earlier test can't have changed.
    CCommFunction::instance()->setMsgBoxResult(0);
    ProbeWizard wizard;
    wizard.setModal(false);
    wizard.show();
    wizard.button(QWizard::NextButton)->click();
    wizard.diskBars().at(0)->m_widgets.at(0)->selectWidget();
    wizard.button(QWizard::NextButton)->click();

    ModalAnswerer answerer;
    // The answers are used in order: the first for the restart question, the second for the box
    // that reports the failed restart.
    answerer.answer("Restart");
    answerer.answer("Close");
    wizard.button(QWizard::NextButton)->click();
    QTRY_VERIFY(!wizard.isVisible());
    QVERIFY(wizard.worker()->wait(10000));
    QVERIFY(wizard.m_closing);
    QVERIFY(answerer.seen().size() >= 2);
    const ModalAnswerer::Box failure = answerer.seen().at(1);
    QCOMPARE(failure.title, QString("Restart your computer"));
    QVERIFY(failure.texts.contains("Failed to restart computer!"));
    QVERIFY(failure.texts.contains("Failed to restart computer " + GetErrorText(-7) + ". Please click Close to exit."));
    QCOMPARE(fx.f.calls("OpRestart2Native"), QStringList({"OpRestart2Native 1"}));
    QCOMPARE(fx.f.engine.callCount("OpUndo"), 1);
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), 0);
    // Nothing restarted and the queue is pending still: leaving the program must ask.
    QVERIFY(!CCommFunction::instance()->getRestartFlag());
    CCommFunction::instance()->setRestartFlag(false);
}

// The worker against the engine library the program ships, on an image that sfdisk
// partitioned: the partition is gone from the image, and the wizard's bars and pages followed.
void TestWizardFrame::commitsOnTheEngineStandIn()
{
    // The library is looked up in the directory named by TESSARY_BIN_DIR, which must be set for
    // this test to load it.
    const QString library = qEnvironmentVariable("TESSARY_BIN_DIR") + QStringLiteral("/libVelnarLib.so");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("disk0.img"));
    {
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 64 MiB are 131072 sectors, enough for the two partitions, which end at 43008 + 40960 =
        // 83968. The inner block closes the file before sfdisk opens it.
        QVERIFY(file.resize(64ll << 20));
    }
    // The second partition starts where the first ends, 2048 + 40960 = 43008. The two options keep
    // sfdisk from involving the kernel, since the image is a plain file.
    QVERIFY2(!runTool("sfdisk", {"--no-reread", "--no-tell-kernel", image},
                      "label: dos\nstart=2048, size=40960, type=6\nstart=43008, size=40960, type=6\n")
                  .isNull(),
             "sfdisk is part of the build's packages");

    // Set before the library is loaded and started, so that the engine sees the image and not the
    // machine's disks.
    qputenv("VELNAR_DISKS", image.toLocal8Bit());
    // Declared after dir and so destroyed before it: the engine is released while the image still
    // exists.
    CGetDiskInfo binding;
    QCOMPARE(binding.LoadDll(library), 0);
    QCOMPARE(binding.Init(), 0);
    QCOMPARE(binding.getDisk_PartInfo(), 0);
    G_PVL = &binding;
    {
        // The inner block destroys the wizard before G_PVL is cleared below, because the wizard
        // and its worker reach the engine through that pointer.
        ProbeWizard wizard(true, removeIt);
        wizard.setModal(false);
        wizard.show();
        wizard.button(QWizard::NextButton)->click();
        CDiskBar *bar = wizard.diskBars().at(0);
        CDiskWidget *second = nullptr;
        // The block is found by its start sector, since free space may have blocks of its own and
        // shift the positions.
        for (CDiskWidget *w : bar->m_widgets) {
            if (w->getStart() == 43008)
                second = w;
        }
        QVERIFY(second);
        second->selectWidget();
        QCOMPARE(wizard.selectedRecord().StartingOffset, quint64(43008));
        wizard.button(QWizard::NextButton)->click();
        wizard.button(QWizard::NextButton)->click();
        // A real commit on a file takes longer than the scripted one, so the usual wait is raised
        // to 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), 4, 30000);
        QVERIFY(wizard.worker()->wait(30000));
        QTRY_COMPARE(wizard.current->value(), 99);
        QCOMPARE(binding.OpGetPendingCount(), 0);
    }
    // binding is a local object, so the global must not keep pointing at it after the test.
    G_PVL = nullptr;

    const QByteArray dump = runTool("sfdisk", {"-d", image});
    QVERIFY(!dump.isNull());
    // sfdisk pads the start to twelve characters, and the search texts copy that. Finding the
    // first partition also proves the padding right; otherwise the check that the second is
    // missing could pass for the wrong reason.
    QVERIFY2(dump.contains("start=        2048"), dump.constData());
    QVERIFY2(!dump.contains("start=       43008"), dump.constData());
    // The cache the wizard left behind was reloaded after the commit.
    int occupied = 0;
    // Free regions are records too, so they are left out of the count; the one that remains is the
    // partition at 2048.
    for (const PartitionInfo &r : binding.getDiskPartList().value(0))
        occupied += r.PartitionType != PSI_Unallocated;
    QCOMPARE(occupied, 1);
}

TESSARY_TEST_CLASS(TestWizardFrame)
#include "TestWizardFrame.moc"
