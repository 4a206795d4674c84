/*
 * Follows the check wizard from its progress page (id 0) to its finish page (id 1), with a worker
 * thread running the engine's check in between. With the engine double, hold() keeps the check
 * from finishing so that the running state can be examined, and release() lets it end; the
 * recorded calls then show what was asked of the engine. Most tests take a QPointer to the worker
 * before showing the wizard and wait for it to turn null, so that no thread outlives the fixture
 * it uses. The last two tests run the same wizard on disk images.
 */
#include "CCheckDialog.h"
#include "CCommFunction.h"
#include "CheckFixture.h"
#include "CPartitionCheckDialog.h"
#include "ImageFixture.h"
#include "finishCheckWizard.h"
#include "Globals.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"
#include "WindowChild.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

// The check wizard against the engine double (texts, progress, restart question, calls) and
// against the engine library on images whose file systems Debian's tools made.
class TestCPartitionCheckDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensCheckingWithCloseDisabled_data();
    void opensCheckingWithCloseDisabled();
    void unsupportedPartitionStartsNothing();
    void finishPageTellsTheResult_data();
    void finishPageTellsTheResult();
    void pseudoProgressRunsUntilTheEngineEnds();
    void realProgressShowsItsShare_data();
    void realProgressShowsItsShare();
    void samePercentTwiceIsShownAndLoggedOnce();
    void workerOutlivesAWizardClosedDuringTheCheck();
    void textLinesComeFromTheSinkInOrder();
    void keysAndCloseCannotEndARunningCheck();
    void restartQuestion_data();
    void restartQuestion();
    void helpOpensTheHelpPage();
    void checksRealFileSystems_data();
    void checksRealFileSystems();
    void partitionInUseAsksForRestartAndKeepsTheQueue();
};

namespace {

CCheckDialog *progressPage(QWidget *wizard)
{
    return windowChild<CCheckDialog>(wizard);
}

// The page has two bars, "totalBar" and "currentBar", so the name is needed to pick one.
QProgressBar *progressBar(QWidget *page, const char *name)
{
    return windowChild<QProgressBar>(page, QLatin1String(name));
}

// The timer of the pseudo progress, which moves the bars until the engine's steps arrive.
QTimer *pseudoProgress(QWidget *page)
{
    return windowChild<QTimer>(page, QStringLiteral("pseudoProgress"));
}

// This is a position in the record list, not the engine's partition number, although both happen
// to be 1 in the scripted disk.
const int kPartitionPosition = 1;  // the record after the leading free space

// The free record covers sectors 63 to 2047 (63 + 1985 = 2048), so the FAT16 partition follows
// without a gap. AF_Check has to be in the action mask, or the wizard starts no check at all.
void scriptDisk(CheckEngineFixture &f)
{
    f.engine.addDisk(0, 64ull << 20).records = {
        FakeEngine::record(0, 0, 63, 1985, PSI_Unallocated),
        FakeEngine::record(0, 1, 2048, 40960, PSI_FAT16, 'E'),
    };
    f.engine.disks.back().geometry.TracksPerCylinder = 255;
    f.engine.disks.back().geometry.SectorsPerTrack = 63;
    f.engine.actionMask = AF_Check | AF_Delete;
}

// QPointer turns null when the thread object is destroyed, which is how the tests see that the
// worker is gone. It has to be taken while the worker still exists, so the tests do it right after
// construction.
QPointer<CCheckPartThread> workerOf(CPartitionCheckDialog &wizard)
{
    return QPointer<CCheckPartThread>(progressPage(&wizard)->worker());
}

// Catches the pages OpenLinkUrl hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

// The message box result and the restart flag live in a singleton, and an answer left there by one
// test could decide the restart question of another.
void TestCPartitionCheckDialog::init()
{
    CCommFunction::instance()->setMsgBoxResult(0);
    CCommFunction::instance()->setRestartFlag(false);
    G_WinPEMode = 0;
}

void TestCPartitionCheckDialog::cleanup()
{
    G_WinPEMode = 0;
}

void TestCPartitionCheckDialog::opensCheckingWithCloseDisabled_data()
{
    QTest::addColumn<int>("winPE");
    QTest::addColumn<bool>("helpShown");
    QTest::newRow("normal mode") << 0 << true;
    QTest::newRow("WinPE mode") << 1 << false;
    // Only the value 1 hides it.
    QTest::newRow("other non-zero value") << 2 << true;
}

// The check is held while the first page is examined; otherwise it could end and move the wizard
// on before the comparisons. Releasing it then shows that the Help button's state survives the
// change of page.
void TestCPartitionCheckDialog::opensCheckingWithCloseDisabled()
{
    QFETCH(int, winPE);
    QFETCH(bool, helpShown);
    CheckEngineFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    f.engine.hold();
    G_WinPEMode = winPE;

    CPartitionCheckDialog wizard(0, kPartitionPosition);
    QPointer<CCheckPartThread> worker = workerOf(wizard);
    wizard.show();
    QCOMPARE(wizard.windowTitle(), QStringLiteral("Check partition"));
    QCOMPARE(wizard.size(), QSize(633, 449));
    QCOMPARE(wizard.currentId(), 0);
    QAbstractButton *cancel = wizard.button(QWizard::CancelButton);
    QCOMPARE(cancel->text(), QStringLiteral("Close"));
    QVERIFY(!cancel->isEnabled());
    QCOMPARE(wizard.button(QWizard::HelpButton)->isVisible(), helpShown);
    for (QWizard::WizardButton which : {QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton, QWizard::CommitButton})
        QVERIFY(!wizard.button(which)->isVisible());
    QVERIFY(!(wizard.windowFlags() & Qt::WindowContextHelpButtonHint));
    // The worker is inside the check with its sink registered.
    QTRY_COMPARE(f.calls(QStringLiteral("SetNotifySink")), QStringList{QStringLiteral("SetNotifySink sink")});

    f.engine.release();
    QTRY_VERIFY(worker.isNull());
    QCOMPARE(f.calls(QStringLiteral("OpCheckPartition")), QStringList{QStringLiteral("OpCheckPartition 0 1 1")});
    // The finish page keeps the Help button as the mode wants it.
    QTRY_COMPARE(wizard.currentId(), 1);
    QCOMPARE(wizard.button(QWizard::HelpButton)->isVisible(), helpShown);
}

void TestCPartitionCheckDialog::unsupportedPartitionStartsNothing()
{
    CheckEngineFixture f;
    scriptDisk(f);
    // Replaces the mask from scriptDisk() before loading, so the partition supports other actions
    // but no check.
    f.engine.actionMask = AF_Delete | AF_Format;
    QVERIFY(f.load());

    CPartitionCheckDialog wizard(0, kPartitionPosition);
    wizard.show();
    // That something does not happen cannot be polled for, so the test gives a wrongly started
    // worker or timer a quarter of a second to show itself.
    QTest::qWait(250);
    QVERIFY(f.calls(QStringLiteral("OpCheckPartition")).isEmpty());
    QVERIFY(f.calls(QStringLiteral("SetNotifySink")).isEmpty());
    QVERIFY(!pseudoProgress(progressPage(&wizard))->isActive());
    QCOMPARE(progressBar(progressPage(&wizard), "totalBar")->value(), 0);
    QCOMPARE(progressBar(progressPage(&wizard), "currentBar")->value(), 0);
    // Nothing would ever end the check, so the user can leave at once.
    QVERIFY(wizard.button(QWizard::CancelButton)->isEnabled());
    QVERIFY(wizard.close());
}

void TestCPartitionCheckDialog::finishPageTellsTheResult_data()
{
    QTest::addColumn<int>("checkAnswer");  // what the engine's check answers
    QTest::addColumn<int>("checkResult");  // the engine's result code (0 = the answer stands)
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lastLine");

    // The check's answer and its result code are separate: an answer of 0 means no errors only if
    // the code is 0 as well. The third row has answer 0 with code -5 and must end as a failure.
    QTest::newRow("no errors") << 0 << 0 << "Checking Partition Finished"
                               << "No error has been found on current partition." << QString();
    QTest::newRow("errors found") << 1 << 0 << "Checking Partition Failed"
                                  << "1 error has been found on current partition."
                                  << "1 error has been found on current partition.";
    // A check that could not run must not read as a clean partition.
    QTest::newRow("engine failure") << 0 << -5 << "Checking Partition Failed"
                                    << QStringLiteral("The partition could not be checked %1.").arg(GetErrorText(-5))
                                    << QString();
}

// Runs one unheld check per row and compares the finish page, the last log line and the engine
// calls with the expected outcome.
void TestCPartitionCheckDialog::finishPageTellsTheResult()
{
    QFETCH(int, checkAnswer);
    QFETCH(int, checkResult);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, lastLine);
    CheckEngineFixture f;
    scriptDisk(f);
    f.engine.checkAnswer = checkAnswer;
    f.engine.setResult("OpCheckPartition", checkResult);
    QVERIFY(f.load());

    CPartitionCheckDialog wizard(0, kPartitionPosition);
    QPointer<CCheckPartThread> worker = workerOf(wizard);
    wizard.show();
    QTRY_COMPARE(wizard.currentId(), 1);
    QTRY_VERIFY(worker.isNull());

    // The engine's answer, or the code of its failure, is what the finish page tells.
    QCOMPARE(windowChild<finishCheckWizard>(&wizard)->title(), title);
    QCOMPARE(windowChild<QLabel>(&wizard, QStringLiteral("resultLabel"))->text(), text);
    QVERIFY(ModalAnswerer::labelTexts(windowChild<finishCheckWizard>(&wizard)).contains(QStringLiteral("Please click Finish to exit Checking Partition.")));
    // The finish page reuses the Cancel button under the text "Finish". That is why leaving the
    // wizard there gives Rejected, even after a successful check.
    QAbstractButton *finish = wizard.button(QWizard::CancelButton);
    QCOMPARE(finish->text(), QStringLiteral("Finish"));
    QVERIFY(finish->isEnabled());
    QTRY_VERIFY(finish->hasFocus());
    const QStringList lines = windowChild<QTextEdit>(progressPage(&wizard))->toPlainText().split(QLatin1Char('\n'));
    // Rows without an expected last line leave the text area unchecked.
    if (!lastLine.isEmpty())
        QCOMPARE(lines.last(), lastLine);
    // The sink is registered for the check only, and the partition's engine numbers are used.
    QCOMPARE(f.calls(QStringLiteral("SetNotifySink")), (QStringList{QStringLiteral("SetNotifySink sink"), QStringLiteral("SetNotifySink null")}));
    QCOMPARE(f.calls(QStringLiteral("OpCheckPartition")), QStringList{QStringLiteral("OpCheckPartition 0 1 1")});
    // At most one look at the queue is allowed, and no undo: a plain check must leave pending
    // operations alone.
    QVERIFY(f.calls(QStringLiteral("OpGetPendingCount")).size() <= 1);
    QVERIFY(f.calls(QStringLiteral("OpUndo")).isEmpty());

    QTest::mouseClick(finish, Qt::LeftButton);
    QVERIFY(!wizard.isVisible());
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
}

// The scripted check reports a beginning and an end but no steps, so the timer alone moves the
// bars until release.
void TestCPartitionCheckDialog::pseudoProgressRunsUntilTheEngineEnds()
{
    CheckEngineFixture f;
    scriptDisk(f);
    f.engine.setCallbacks("OpCheckPartition", {{Nt_OpBegin, AF_Check}, {Nt_OpEnd}});
    f.engine.hold();
    QVERIFY(f.load());

    CPartitionCheckDialog wizard(0, kPartitionPosition);
    QPointer<CCheckPartThread> worker = workerOf(wizard);
    CCheckDialog *page = progressPage(&wizard);
    // The spy is attached before the event loop runs, so it also records the first tick.
    QSignalSpy values(progressBar(page, "totalBar"), &QProgressBar::valueChanged);
    wizard.show();
    QTRY_VERIFY(!values.isEmpty());
    QCOMPARE(values.first().first().toInt(), 5);
    // The timer stops by itself at 99 and leaves 100 to the real end of the check.
    QTRY_VERIFY_WITH_TIMEOUT(!pseudoProgress(page)->isActive(), 5000);
    QCOMPARE(progressBar(page, "totalBar")->value(), 99);
    QCOMPARE(progressBar(page, "currentBar")->value(), 99);
    QList<int> shown;
    for (const QList<QVariant> &v : values)
        shown << v.first().toInt();
    QList<int> expected;
    // The expected values are 5, 10 and so on up to 95, then 99 where a further step would have
    // given 100: twenty values in all.
    for (int p = 5; p <= 95; p += 5)
        expected << p;
    expected << 99;
    QCOMPARE(shown, expected);

    f.engine.release();
    QTRY_COMPARE(progressBar(page, "totalBar")->value(), 100);
    QCOMPARE(progressBar(page, "currentBar")->value(), 100);
    QTRY_VERIFY(worker.isNull());
}

void TestCPartitionCheckDialog::realProgressShowsItsShare_data()
{
    QTest::addColumn<long>("total");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("timerRuns");

    // Steps add up and are shown as a share of the total: 50 + 50 out of 200 is 50 %. At that
    // level the timer keeps running.
    QTest::newRow("half way keeps the pseudo progress") << 200L << QList<int>{50, 50} << 50 << true;
    QTest::newRow("above 90 stops the pseudo progress") << 100L << QList<int>{90, 5} << 95 << false;
    QTest::newRow("zero total counts as 100") << 0L << QList<int>{40} << 40 << true;
    QTest::newRow("negative total counts as 100") << -3L << QList<int>{95} << 95 << false;
    // 80 + 70 is 150 % of the total; the value is capped at 99, since 100 would tell the user that
    // the check is over.
    QTest::newRow("beyond the total shows 99") << 100L << QList<int>{80, 70} << 99 << false;
}

// Calls the page's slots directly instead of scripting callbacks, so the values can be compared at
// once. No events are processed between the calls, so the timer cannot tick in between and change
// the bars.
void TestCPartitionCheckDialog::realProgressShowsItsShare()
{
    QFETCH(long, total);
    QFETCH(QList<int>, steps);
    QFETCH(int, shown);
    QFETCH(bool, timerRuns);
    CheckEngineFixture f;
    scriptDisk(f);
    f.engine.hold();
    QVERIFY(f.load());

    CPartitionCheckDialog wizard(0, kPartitionPosition);
    QPointer<CCheckPartThread> worker = workerOf(wizard);
    CCheckDialog *page = progressPage(&wizard);
    page->slotUpdateProgressBarInit(total);
    for (int step : steps)
        page->slotUpdateProgressBarAdd(step);
    QCOMPARE(progressBar(page, "totalBar")->value(), shown);
    QCOMPARE(progressBar(page, "currentBar")->value(), shown);
    QCOMPARE(pseudoProgress(page)->isActive(), timerRuns);

    f.engine.release();
    QTRY_VERIFY(worker.isNull());
}

void TestCPartitionCheckDialog::samePercentTwiceIsShownAndLoggedOnce()
{
    CheckEngineFixture f;
    scriptDisk(f);
    f.engine.hold();
    QVERIFY(f.load());
    const QString logLine = QStringLiteral("CCheckDialog::slotUpdateProgressBarAdd(long addNum) = 50");
    // The log may hold the same line from earlier runs, so the test compares counts taken before
    // and after. A log that cannot be opened counts as 0.
    auto logged = [&] {
        QFile log(QStringLiteral("log/interface.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).count(logLine) : 0;
    };
    const int loggedBefore = logged();

    CPartitionCheckDialog wizard(0, kPartitionPosition);
    QPointer<CCheckPartThread> worker = workerOf(wizard);
    CCheckDialog *page = progressPage(&wizard);
    // Without this stop a timer tick could write a value between the steps below; the one tick the
    // test needs is called by hand.
    pseudoProgress(page)->stop();
    page->slotUpdateProgressBarInit(1000);
    // 500 of 1000 is 50 %, the first value written and logged.
    page->slotUpdateProgressBarAdd(500);
    QCOMPARE(progressBar(page, "totalBar")->value(), 50);
    page->slotUpdateProcress();  // a tick of the pseudo progress writes last
    QCOMPARE(progressBar(page, "totalBar")->value(), 5);
    page->slotUpdateProgressBarAdd(1);  // still 50 %: nothing is written
    QCOMPARE(progressBar(page, "totalBar")->value(), 5);
    QCOMPARE(progressBar(page, "currentBar")->value(), 5);
    // 500 + 1 + 9 = 510 of 1000 is 51 %, a new percentage, so the bars are written again. The step
    // of 1 was counted although it was not shown.
    page->slotUpdateProgressBarAdd(9);
    QCOMPARE(progressBar(page, "totalBar")->value(), 51);
    QCOMPARE(logged() - loggedBefore, 1);

    f.engine.release();
    QTRY_VERIFY(worker.isNull());
}

// The wizard lives on the heap so that it can be deleted in the middle of a check. The worker must
// not depend on it: it has to survive, finish and take its sink out of the engine.
void TestCPartitionCheckDialog::workerOutlivesAWizardClosedDuringTheCheck()
{
    CheckEngineFixture f;
    scriptDisk(f);
    f.engine.setCallbacks("OpCheckPartition", {{Nt_OpBegin, AF_Check}, {Nt_OpInitProgress, 10}, {Nt_OpProgress, 10}, {Nt_OpEnd}});
    f.engine.hold();
    QVERIFY(f.load());

    auto *wizard = new CPartitionCheckDialog(0, kPartitionPosition);
    QPointer<CCheckPartThread> worker = workerOf(*wizard);
    wizard->show();
    // One recorded call means that the sink is registered and the worker has entered the check,
    // which makes the deletion below hit a running check.
    QTRY_COMPARE(f.calls(QStringLiteral("SetNotifySink")).size(), 1);
    delete wizard;
    QVERIFY(!worker.isNull());

    // The engine reports into a sink that is still there, and the worker then goes by itself.
    f.engine.release();
    QTRY_VERIFY(worker.isNull());
    QCOMPARE(f.calls(QStringLiteral("SetNotifySink")), (QStringList{QStringLiteral("SetNotifySink sink"), QStringLiteral("SetNotifySink null")}));
    QCOMPARE(f.engine.registeredSink(), nullptr);
}

void TestCPartitionCheckDialog::textLinesComeFromTheSinkInOrder()
{
    CheckEngineFixture f;
    scriptDisk(f);
    FakeEngine::Callback first{Nt_TextInfo};
    // The blanks around the text are there on purpose: the text area must show the line trimmed.
    first.text = "  Checking file allocation table  ";
    FakeEngine::Callback second{Nt_TextInfo};
    second.text = "Checking directories";
    // A step report before any total must not divide by zero.
    f.engine.setCallbacks("OpCheckPartition", {{Nt_OpBegin, AF_Check}, {Nt_OpProgress, 7}, first, second, {Nt_OpEnd}});
    // An answer of 1 makes the wizard add its own result line, which must come after the engine's
    // two lines.
    f.engine.checkAnswer = 1;
    QVERIFY(f.load());

    CPartitionCheckDialog wizard(0, kPartitionPosition);
    wizard.show();
    QTRY_COMPARE(wizard.currentId(), 1);
    QCOMPARE(windowChild<QTextEdit>(progressPage(&wizard))->toPlainText(),
             QStringLiteral("Checking file allocation table\nChecking directories\n1 error has been found on current partition."));
}

void TestCPartitionCheckDialog::keysAndCloseCannotEndARunningCheck()
{
    CheckEngineFixture f;
    scriptDisk(f);
    f.engine.hold();
    QVERIFY(f.load());

    CPartitionCheckDialog wizard(0, kPartitionPosition);
    QPointer<CCheckPartThread> worker = workerOf(wizard);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    QTest::keyClick(&wizard, Qt::Key_Escape);
    QTest::keyClick(&wizard, Qt::Key_Return);
    QTest::keyClick(&wizard, Qt::Key_Enter);
    // close() returns false when the window refuses to close, so this covers the title bar's
    // button as well as the keys before it.
    QVERIFY(!wizard.close());
    QVERIFY(wizard.isVisible());
    QCOMPARE(wizard.currentId(), 0);

    f.engine.release();
    QTRY_COMPARE(wizard.currentId(), 1);
    // Once finished, Escape still does nothing but the title bar's close ends it.
    QTest::keyClick(&wizard, Qt::Key_Escape);
    QVERIFY(wizard.isVisible());
    QVERIFY(wizard.close());
    QVERIFY(!wizard.isVisible());
    QTRY_VERIFY(worker.isNull());
}

// Two operations are pending before each row starts, and two must be left afterwards, whatever the
// answer. In the last row the engine queues a boot-time check of its own, which Cancel has to take
// out again without touching those two.
void TestCPartitionCheckDialog::restartQuestion_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("earlierResult");  // an answer left by an earlier question
    QTest::addColumn<bool>("engineQueues");  // the engine queued a boot-time check
    QTest::addColumn<bool>("restarted");
    QTest::addColumn<int>("pendingAfter");
    QTest::addColumn<bool>("open");

    QTest::newRow("restart") << "Restart" << 0 << false << true << 2 << true;
    // Cancel must not inherit an earlier box's Restart.
    QTest::newRow("cancel after an earlier restart answer") << "Cancel" << 3 << false << false << 2 << false;
    // The user's own pending operations survive a cancelled restart.
    QTest::newRow("cancel keeps the user's queue") << "Cancel" << 0 << false << false << 2 << false;
    QTest::newRow("cancel drops the engine's boot-time check") << "Cancel" << 0 << true << false << 2 << false;
}

// Has the engine ask for a restart in the middle of a check, answers the box, and compares what
// reached the engine, the singleton and the queue.
void TestCPartitionCheckDialog::restartQuestion()
{
    QFETCH(QString, answer);
    QFETCH(int, earlierResult);
    QFETCH(bool, engineQueues);
    QFETCH(bool, restarted);
    QFETCH(int, pendingAfter);
    QFETCH(bool, open);
    CheckEngineFixture f;
    scriptDisk(f);
    f.pend(2);
    f.engine.queueDuringCheck = engineQueues;
    f.engine.setCallbacks("OpCheckPartition", {{Nt_OpBegin, AF_Check}, {Nt_Restart2Native}, {Nt_OpInitProgress, 10}, {Nt_OpProgress, 5}, {Nt_OpEnd}});
    QVERIFY(f.load());
    // Set after init() has cleared the singleton and before the wizard opens, so the question
    // meets the stale answer.
    CCommFunction::instance()->setMsgBoxResult(earlierResult);

    ModalAnswerer answerer;
    // The answer is prepared before the wizard is shown, because a modal box would otherwise hold
    // up the test with nobody to press its button.
    answerer.answer(answer);
    CPartitionCheckDialog wizard(0, kPartitionPosition);
    QPointer<CCheckPartThread> worker = workerOf(wizard);
    wizard.show();
    QTRY_COMPARE(answerer.seen().size(), 1);
    QTRY_VERIFY(worker.isNull());
    // Lets signals that the finished worker left in the queue reach the wizard, so that a late end
    // of the check has had its effect before the comparisons.
    QCoreApplication::processEvents();

    const ModalAnswerer::Box &box = answerer.seen().first();
    QCOMPARE(box.title, QStringLiteral("Check partition"));
    QVERIFY(box.texts.contains(QStringLiteral("Restart your computer now?")));
    QVERIFY(box.texts.contains(QStringLiteral("Checking this partition requires computer to restart. Are you sure to restart computer now?")));
    QCOMPARE(box.buttons, (QStringList{QStringLiteral("Restart"), QStringLiteral("Cancel")}));

    QVERIFY(wizard.isRestartAsked());
    QCOMPARE(f.calls(QStringLiteral("OpRestart2Native")), restarted ? QStringList{QStringLiteral("OpRestart2Native 0")} : QStringList());
    QCOMPARE(CCommFunction::instance()->getRestartFlag(), restarted);
    if (restarted)
        QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), 0);
    QCOMPARE(int(f.engine.pendingCount()), pendingAfter);
    QCOMPARE(wizard.isVisible(), open);
    if (open) {
        // The end of the check arrived during the question and moved nothing.
        QCOMPARE(wizard.currentId(), 0);
        QVERIFY(progressBar(progressPage(&wizard), "totalBar")->value() < 100);
        QCOMPARE(wizard.button(QWizard::CancelButton)->text(), QStringLiteral("Close"));
        // The engine here does not restart the computer: the user can still leave.
        QVERIFY(wizard.button(QWizard::CancelButton)->isEnabled());
    } else {
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
    }
}

void TestCPartitionCheckDialog::helpOpensTheHelpPage()
{
    CheckEngineFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    UrlCatcher catcher;
    // Both schemes are caught because the test does not rely on which one G_HelpUrl has.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    CPartitionCheckDialog wizard(0, kPartitionPosition);
    QPointer<CCheckPartThread> worker = workerOf(wizard);
    wizard.show();
    QTest::mouseClick(wizard.button(QWizard::HelpButton), Qt::LeftButton);
    // The handlers are global and point at a local object. They are removed before the
    // comparisons, since a failing one returns at once and would leave them pointing at a
    // destroyed catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.first(), QUrl(G_HelpUrl, QUrl::TolerantMode));
    QVERIFY(wizard.isVisible());
    QTRY_VERIFY(worker.isNull());
}

void TestCPartitionCheckDialog::checksRealFileSystems_data()
{
    QTest::addColumn<QString>("mkfs");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("damage");
    QTest::addColumn<QString>("title");

    QTest::newRow("clean FAT") << "mkfs.fat" << 6 << false << "Checking Partition Finished";
    // Two copies of the allocation table that disagree are an error the checker reports.
    QTest::newRow("damaged FAT") << "mkfs.fat" << 6 << true << "Checking Partition Failed";
    QTest::newRow("clean ext2") << "mkfs.ext2" << 0x83 << false << "Checking Partition Finished";
}

// Makes a file system, optionally damages it, and lets the engine library check it. The damaged
// copy is expected to be repaired, yet the finish page still reports failure because an error was
// found.
void TestCPartitionCheckDialog::checksRealFileSystems()
{
    QFETCH(QString, mkfs);
    QFETCH(int, type);
    QFETCH(bool, damage);
    QFETCH(QString, title);
    ImageFixture image;
    QVERIFY(image.isValid());
    // sfdisk expects the type in hexadecimal without a prefix, so 0x83 is written as "83".
    QVERIFY(image.make(QStringLiteral("start=2048, size=40960, type=%1\n").arg(type, 0, 16).toLatin1(), 64ll << 20));
    QVERIFY(image.makeFileSystem(2048, 40960, mkfs));
    if (damage) {
        // The first FAT starts after the reserved sectors (mkfs.fat's default for FAT16: 4).
        QByteArray boot;
        {
            QFile file(image.path());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.seek(2048 * 512));
            boot = file.read(512);
        }
        // Bytes 14 and 15 of the boot sector hold the number of reserved sectors, low byte first.
        const int reserved = quint8(boot.at(14)) | (quint8(boot.at(15)) << 8);
        // With 4 reserved sectors this is byte (2048 + 4) * 512 + 64 = 1050688, inside the first
        // FAT. FAT16 entries take two bytes, so entries 32 to 35 change there while the second
        // copy keeps its values.
        QVERIFY(image.write((2048 + reserved) * 512 + 64, QByteArray(8, '\x55')));
    }
    QVERIFY(image.load());
    const QVector<PartitionInfo> records = image.binding.getDiskPartList().value(0);
    // Free space takes up records too, so the position comes from the start sector and is not
    // assumed.
    int position = -1;
    for (int i = 0; i < records.size(); ++i)
        if (records.at(i).StartingOffset == 2048)
            position = i;
    QVERIFY(position >= 0);

    CPartitionCheckDialog wizard(0, position);
    QPointer<CCheckPartThread> worker = workerOf(wizard);
    wizard.show();
    // An external checker works on a real image here, so the wait is far longer than the default
    // of five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 60000);
    QTRY_COMPARE(wizard.currentId(), 1);
    QCOMPARE(windowChild<finishCheckWizard>(&wizard)->title(), title);
    QCOMPARE(progressBar(progressPage(&wizard), "totalBar")->value(), 100);
    // The checker's own report reaches the text area, speaking of the partition (it has no
    // letter here) rather than of the device or copy the checker read, and a repair says so.
    const QString shown = windowChild<QTextEdit>(progressPage(&wizard))->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("Disk0 at sector 2048")), qPrintable(shown));
    QVERIFY2(!shown.contains(QStringLiteral("/dev/")) && !shown.contains(QDir::tempPath()), qPrintable(shown));
    // The repair line must appear for the damaged image and must be absent for the others, so a
    // check that repairs nothing cannot claim to have done so.
    QCOMPARE(shown.contains(QStringLiteral("Disk0 at sector 2048 has been repaired:")), damage);
}

// Queues the removal of a second partition, then checks the first one, which is marked as in use.
// The engine asks for a restart, the user cancels, and the removal must still be pending.
void TestCPartitionCheckDialog::partitionInUseAsksForRestartAndKeepsTheQueue()
{
    ImageFixture image;
    QVERIFY(image.isValid());
    // The second partition starts at 2048 + 40960 = 43008, directly behind the first.
    QVERIFY(image.make("start=2048, size=40960, type=6\nstart=43008, size=20480, type=6\n", 64ll << 20));
    QVERIFY(image.makeFileSystem(2048, 40960, QStringLiteral("mkfs.fat")));
    QVERIFY(image.writeSidecar({QStringLiteral("inuse 2048")}));
    QVERIFY(image.load());
    CGetDiskInfo *binding = &image.binding;
    QVector<PartitionInfo> records = binding->getDiskPartList().value(0);
    int position = -1;
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i).StartingOffset == 43008) {
            const RemovePartitionParam keep{0, 0};
            QCOMPARE(binding->OpAddRemove(int(records.at(i).disk_num), int(records.at(i).part_num), &keep), 0);
        }
    }
    QCOMPARE(binding->OpGetPendingCount(), 1);
    // Queuing the removal can change the record list, so it is read again before the position is
    // looked up; an index from the old list could point at another record.
    records = binding->getDiskPartList().value(0);
    for (int i = 0; i < records.size(); ++i)
        if (records.at(i).StartingOffset == 2048)
            position = i;
    QVERIFY(position >= 0);

    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Cancel"));
    CPartitionCheckDialog wizard(0, position);
    QPointer<CCheckPartThread> worker = workerOf(wizard);
    wizard.show();
    QTRY_COMPARE(answerer.seen().size(), 1);
    QTRY_VERIFY(worker.isNull());
    // After Cancel the wizard closes by itself, and the queue is counted once that has happened.
    QTRY_VERIFY(!wizard.isVisible());
    QCOMPARE(binding->OpGetPendingCount(), 1);
}

TESSARY_TEST_CLASS(TestCPartitionCheckDialog)
#include "TestCPartitionCheckDialog.moc"
