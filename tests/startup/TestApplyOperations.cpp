/*
 * Checks the two dialogs of a commit, the confirmation and the progress dialog, against a fake
 * engine that plays back scripted callbacks. Some tests run the real commit thread and wait for
 * the dialog to announce its refresh; others call the dialog's commit slots directly, so that its
 * widgets can be read after each step. In both cases prepareOpList comes first, after the
 * operations have been queued. The binding is shared through the global G_PVL, so a Bench has to
 * exist before a dialog is built and must outlive it. Answers for message boxes are queued before
 * the box can open.
 */
#include "CApplyOpDlg.h"
#include "CApplyOpTipDlg.h"
#include "CCommFunction.h"
#include "CCommitThread.h"
#include "CGetDiskInfo.h"
#include "CPendActionNotifier.h"
#include "FakeEngine.h"
#include "Globals.h"
#include "ModalAnswerer.h"
#include "NotifySink.h"
#include "TestRegistry.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>
#include <functional>

// Makes the vector a known metatype, which addColumn and QFETCH need to carry the lists of
// operation kinds through the test tables.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// One disk, a queue of pending operations of the given kinds, and the binding published in
// G_PVL for as long as the bench lives.
struct Bench {
    // Declared before the binding, so it is destroyed after it: the binding never outlives the
    // engine it was installed with.
    FakeEngine engine;
    CGetDiskInfo binding;

    // The order matters: the disk has to exist before getDisk_PartInfo fills the binding's cache.
    // A test that changes engine.disks afterwards changes the disk alone, and the cache keeps the
    // old records until something reloads it.
    explicit Bench(const std::vector<int> &kinds)
    {
        engine.addDisk(0, 8ull << 30).records = {FakeEngine::record(0, 1, 2048, 4096000, PSI_NTFS, 'E')};
        engine.installInto(binding);
        binding.Init();
        binding.getDisk_PartInfo();
        for (int kind : kinds) {
            FakeEngine::Pending item;
            item.type = kind;
            // Before and after are the same record, so the queued operations differ by kind alone.
            // That is enough here, where the tests look at kinds, counts and descriptions.
            item.before = engine.disks[0].records[0];
            item.after = item.before;
            engine.queueOperation(item);
        }
        G_PVL = &binding;
    }
    // Runs before the members are destroyed, so the global never points at a dead binding. As
    // there is one global, two benches must not be alive at once.
    ~Bench() { G_PVL = nullptr; }
};

using Script = std::vector<FakeEngine::Callback>;

// Sets the state and one number; the other fields keep the defaults of FakeEngine::Callback.
FakeEngine::Callback callback(int state, long a = 0)
{
    FakeEngine::Callback c;
    c.state = state;
    c.a = a;
    return c;
}

// What the engine reports for a commit of these operations, ending with its result.
Script commitScript(const std::vector<int> &kinds, long result)
{
    Script script;
    for (int kind : kinds) {
        script.push_back(callback(Nt_OpBegin, kind));
        // Announces 4 steps, which the two reports of 2 below add up to, so each scripted
        // operation runs to its full count.
        script.push_back(callback(Nt_OpInitProgress, 4));
        script.push_back(callback(Nt_OpProgress, 2));
        script.push_back(callback(Nt_OpProgress, 2));
        script.push_back(callback(Nt_OpEnd));
    }
    // The result comes once, after the last operation, and is the last entry:
    // commitWithoutResultStillEnds removes it with pop_back.
    script.push_back(callback(Nt_UpdateSystemInfo, result));
    return script;
}

// The object name is a contract with the dialog: findChild returns null for a name it does not
// know, and the callers use the pointer directly. The same holds for the two helpers below.
QProgressBar *bar(CApplyOpDlg &dialog, const char *name)
{
    return dialog.findChild<QProgressBar *>(QLatin1String(name));
}

QPushButton *cancelButton(CApplyOpDlg &dialog)
{
    return dialog.findChild<QPushButton *>(QStringLiteral("cancelButton"));
}

QString paneText(CApplyOpDlg &dialog)
{
    return dialog.findChild<QTextEdit *>(QStringLiteral("textPane"))->toPlainText();
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to fill its table. runCommit is a plain private function for that reason, as it would otherwise
// be taken for a test.
class TestApplyOperations : public QObject
{
    Q_OBJECT
private slots:
    void confirmationListsEveryOperation_data();
    void confirmationListsEveryOperation();
    void confirmationAnswers_data();
    void confirmationAnswers();
    void commitReportsResult_data();
    void commitReportsResult();
    void commitReloadsCacheAndRefreshes();
    void progressArithmetic_data();
    void progressArithmetic();
    void paneShowsEachOperation_data();
    void paneShowsEachOperation();
    void cancelOfferedOnlyDuringDelete_data();
    void cancelOfferedOnlyDuringDelete();
    void cancelAskedThenSentToEngine_data();
    void cancelAskedThenSentToEngine();
    void cancelledCommitShowsNoBox();
    void stoppedDeleteToldAsTheDiskShows_data();
    void stoppedDeleteToldAsTheDiskShows();
    void restartQuestion_data();
    void restartQuestion();
    void closeAndEscapeRefusedWhileRunning();
    void commitWithoutResultStillEnds();
    void execReturnsOnceTheResultIsShown();

private:
    // Runs one commit the way the main window does, with the dialog shown rather than exec'd
    // so that the boxes it opens are the only modal windows the answerer sees.
    static void runCommit(CApplyOpDlg &dialog, const std::function<void()> &beforeStart = {});
};

// The hook runs after prepareOpList and before the thread starts, so a cancel set there is in
// place before the engine's first callback. The waiting macro keeps the event loop turning, which
// lets the dialog's slots and boxes run meanwhile.
void TestApplyOperations::runCommit(CApplyOpDlg &dialog, const std::function<void()> &beforeStart)
{
    // Connected before the thread starts, so that a fast commit cannot send its refresh unseen.
    QSignalSpy refreshed(&dialog, &CApplyOpDlg::sendOpRefreshAction);
    dialog.prepareOpList();
    if (beforeStart)
        beforeStart();
    dialog.m_commitThread->start(QThread::InheritPriority);
    dialog.show();
    // The refresh may arrive while a box is still open: wait for every box to be answered.
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() == 1 && !QApplication::activeModalWidget(), 10000);
    QCOMPARE(refreshed.count(), 1);
    // The refresh can arrive before the thread has quite ended. The callers destroy the dialog and
    // the bench soon after this returns, and a running QThread must not be destroyed.
    QVERIFY(dialog.m_commitThread->wait(10000));
}

void TestApplyOperations::confirmationListsEveryOperation_data()
{
    QTest::addColumn<std::vector<int>>("kinds");
    QTest::addColumn<bool>("engineDescribes");
    QTest::newRow("one operation") << std::vector<int>{AF_Create} << true;
    QTest::newRow("three operations") << std::vector<int>{AF_Create, AF_Format, AF_Delete} << true;
    // The operations are still counted in this row, but asking for any of them fails.
    QTest::newRow("engine hands out none") << std::vector<int>{AF_Create, AF_Delete} << false;
}

void TestApplyOperations::confirmationListsEveryOperation()
{
    QFETCH(std::vector<int>, kinds);
    QFETCH(bool, engineDescribes);
    Bench bench(kinds);
    if (!engineDescribes)
        bench.engine.setResult("OpGetPendingOperation", VE_EINVAL);

    QVector<QString> descriptions;
    GetPendingOpDescriptions(descriptions);
    // A failed request adds no entry at all, so the list is empty rather than filled with blanks.
    QCOMPARE(descriptions.size(), engineDescribes ? int(kinds.size()) : 0);

    QString expected;
    // The lines are counted by the queue and not by the descriptions. With two operations and no
    // descriptions, value(i) gives an empty string and the text is still two lines, "Operation 1
    // of 2  " and "Operation 2 of 2  ".
    const int n = int(kinds.size());
    for (int i = 0; i < n; ++i)
        expected += QStringLiteral("Operation %1 of %2  ").arg(i + 1).arg(n) + descriptions.value(i) + QLatin1Char('\n');

    CApplyOpTipDlg dialog(nullptr);
    QCOMPARE(dialog.findChild<QTextEdit *>(QStringLiteral("operationList"))->toPlainText(), expected);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Apply Operations"));
    QCOMPARE(dialog.size(), QSize(420, 300));
}

// The results are those of QDialog: 1 for accepted and 0 for rejected. The row with an empty
// button name stands for leaving the dialog without pressing a button, which must count as a
// refusal.
void TestApplyOperations::confirmationAnswers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("Apply") << QStringLiteral("Apply") << 1;
    QTest::newRow("Cancel") << QStringLiteral("Cancel") << 0;
    QTest::newRow("Escape or close") << QString() << 0;
}

void TestApplyOperations::confirmationAnswers()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    Bench bench({AF_Create});
    ModalAnswerer answerer;
    // Queued before exec, which does not return until the dialog has been answered.
    answerer.answer(button);
    CApplyOpTipDlg dialog(nullptr);
    QCOMPARE(dialog.exec(), result);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).texts,
             QStringList({QStringLiteral("Ready to Apply Operations"), QStringLiteral("Click Apply to start.")}));
}

void TestApplyOperations::commitReportsResult_data()
{
    QTest::addColumn<std::vector<int>>("kinds");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");
    // The numbers the badge is sent, one as each operation ends: for three operations 2, 1 and 0.
    QTest::addColumn<QList<int>>("remaining");

    QTest::newRow("one operation")
        << std::vector<int>{AF_Create} << 0 << QStringLiteral("1 operation has been executed successfully!") << QString()
        << QList<int>{0};
    QTest::newRow("three operations")
        << std::vector<int>{AF_Create, AF_Format, AF_SetActive} << 0
        << QStringLiteral("3 operations has been executed successfully!") << QString() << QList<int>{2, 1, 0};
    // The script lets both operations end before the failing result arrives, so the badge still
    // counts down to 0 although the commit failed.
    QTest::newRow("read failure")
        << std::vector<int>{AF_Create, AF_Format} << int(VE_READ_DISK) << QStringLiteral("Failed to apply the changes!")
        << QStringLiteral("Failed to apply the changes due to read disk failure. Please click Close to exit.")
        << QList<int>{1, 0};
}

void TestApplyOperations::commitReportsResult()
{
    QFETCH(std::vector<int>, kinds);
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    QFETCH(QList<int>, remaining);

    Bench bench(kinds);
    // The script is built from the same kinds as the queue, so the number of operations the dialog
    // counted beforehand matches what the engine reports.
    bench.engine.setCallbacks("OpCommit", commitScript(kinds, result));
    CApplyOpDlg dialog(nullptr);
    QSignalSpy badge(&dialog, &CApplyOpDlg::sendapplyNumTip);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Close"));
    runCommit(dialog);

    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Box &box = answerer.seen().at(0);
    QCOMPARE(box.title, QStringLiteral("Apply Operations"));
    QStringList texts{message};
    if (!detail.isEmpty())
        texts << detail;
    // Compares the tail of the texts, since the box may show others before them: the last one for
    // a success, the last two when a detail is expected.
    QCOMPARE(box.texts.mid(box.texts.size() - texts.size()), texts);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("Close")});

    QList<int> sent;
    for (const QList<QVariant> &args : badge)
        sent << args.at(0).toInt();
    QCOMPARE(sent, remaining);
    // The commit closes the dialog by itself once the box has been answered.
    QVERIFY(!dialog.isVisible());
    // Reset for the next commit.
    QCOMPARE(bar(dialog, "totalProgressBar")->value(), 0);
    QCOMPARE(paneText(dialog), QString());
}

void TestApplyOperations::commitReloadsCacheAndRefreshes()
{
    Bench bench({AF_Create});
    bench.engine.setCallbacks("OpCommit", commitScript({AF_Create}, 0));
    CApplyOpDlg dialog(nullptr);

    // What the commit wrote: a second partition the cache has not seen yet.
    bench.engine.disks[0].records.push_back(FakeEngine::record(0, 2, 4098048, 2048000, PSI_FAT32, 'F'));
    // The new record starts where the first one ends, 2048 + 4096000 = 4098048. The cache was
    // filled before it was added, so it still counts one partition.
    QCOMPARE(bench.binding.getPartCountList().value(0), 1);

    QStringList order;
    connect(bench.binding.pendActionNotifier(), &CPendActionNotifier::sendPendActionChanged, this,
            [&] { order << QStringLiteral("panel"); });
    connect(&dialog, &CApplyOpDlg::sendStartRefresh, this, [&] { order << QStringLiteral("startRefresh"); });
    // The count is checked inside the handler and not just at the end: the main window reads the
    // cache when it hears this signal, so the reload has to be finished by then.
    connect(&dialog, &CApplyOpDlg::sendOpRefreshAction, this, [&] {
        order << QStringLiteral("refreshAction");
        QCOMPARE(bench.binding.getPartCountList().value(0), 2);
    });
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Close"));
    runCommit(dialog);

    // The reload may run inside the result box's own event loop, so the start of the main
    // window's refresh is only known to come once; the panel always hears before the window.
    QCOMPARE(order.count(QStringLiteral("startRefresh")), 1);
    // Taken out because its place among the signals may vary; the remaining two have a fixed
    // order.
    order.removeAll(QStringLiteral("startRefresh"));
    QCOMPARE(order, QStringList({QStringLiteral("panel"), QStringLiteral("refreshAction")}));
    QCOMPARE(bench.binding.getPartCountList().value(0), 2);
}

// The rows fit this arithmetic: the current bar shows the sum of the amounts * 100 / steps, and 99
// once the sum reaches the steps. The total bar shows finished * 100 / pending plus current /
// pending, each part cut to a whole number. Second of three at half gives 100 / 3 = 33 plus 50 / 3
// = 16, so 49 and not 50.
void TestApplyOperations::progressArithmetic_data()
{
    QTest::addColumn<int>("pending");        // operations in the commit
    QTest::addColumn<int>("finished");       // operations that ended before this one began
    QTest::addColumn<int>("steps");          // 0: no step count announced
    QTest::addColumn<QList<int>>("amounts");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("total");

    QTest::newRow("second of three at half") << 3 << 1 << 100 << QList<int>{50} << 50 << 49;
    QTest::newRow("first of two, a tenth") << 2 << 0 << 100 << QList<int>{10} << 10 << 5;
    // At 30 the total becomes 30 / 2 = 15. The next report brings the current bar to 35, which is
    // no multiple of ten, so the total stays at 15.
    QTest::newRow("total moves only on tens") << 2 << 0 << 100 << QList<int>{30, 5} << 35 << 15;
    QTest::newRow("reaching the count shows 99") << 1 << 0 << 10 << QList<int>{10} << 99 << 0;
    // The first 7 of 10 puts both bars at 70. The second makes 14 of 10, shown as 99, and 99 does
    // not move the total.
    QTest::newRow("passing the count shows 99") << 1 << 0 << 10 << QList<int>{7, 7} << 99 << 70;
    QTest::newRow("no step count counts against 1") << 2 << 0 << 0 << QList<int>{1} << 99 << 0;
    // 30000000 * 100 is 3000000000, more than a signed 32-bit integer holds, so the percentage
    // needs wider arithmetic. 75 is no multiple of ten, hence the total of 0.
    QTest::newRow("step counts in sectors") << 1 << 0 << 40000000 << QList<int>{30000000} << 75 << 0;
    QTest::newRow("last of three at zero") << 3 << 2 << 100 << QList<int>{0} << 0 << 66;
    QTest::newRow("empty commit divides by nothing") << 0 << 0 << 100 << QList<int>{50} << 50 << 0;
}

void TestApplyOperations::progressArithmetic()
{
    QFETCH(int, pending);
    QFETCH(int, finished);
    QFETCH(int, steps);
    QFETCH(QList<int>, amounts);
    QFETCH(int, current);
    QFETCH(int, total);

    // As many equal operations as the row asks for, and none for the empty commit. No thread is
    // started: the slots are called in the order a commit would call them.
    Bench bench(std::vector<int>(size_t(pending), AF_Format));
    CApplyOpDlg dialog(nullptr);
    dialog.prepareOpList();
    // Operations that begin and end without any steps are enough to move the count and the total
    // bar on.
    for (int i = 0; i < finished; ++i) {
        dialog.soltCommitOpBegin(AF_Format);
        dialog.soltCommitOpEnd();
    }
    dialog.soltCommitOpBegin(AF_Format);
    if (steps > 0)
        dialog.soltCommitOpInitProgress(steps);
    for (int amount : amounts)
        dialog.soltCommitOpProgress(amount);

    QCOMPARE(bar(dialog, "currentProgressBar")->value(), current);
    QCOMPARE(bar(dialog, "totalProgressBar")->value(), total);
    // The number shown is that of the running operation, starting at 1. It does not depend on the
    // queue, so the empty commit reads "Operation 1 of 0".
    QVERIFY(paneText(dialog).startsWith(QStringLiteral("Operation %1 of %2\n").arg(finished + 1).arg(pending)));

    dialog.soltCommitOpEnd();
    // The end of the operation brings the 100 that the progress reports hold back.
    QCOMPARE(bar(dialog, "currentProgressBar")->value(), 100);
    // Here the product is divided once, so no remainder is lost on the way: the last of three
    // gives 3 * 100 / 3 = 100, where adding up 33 three times would stop at 99.
    QCOMPARE(bar(dialog, "totalProgressBar")->value(), pending > 0 ? (finished + 1) * 100 / pending : 0);
}

void TestApplyOperations::paneShowsEachOperation_data()
{
    QTest::addColumn<bool>("described");
    QTest::newRow("engine describes every operation") << true;
    QTest::newRow("engine describes none") << false;
}

void TestApplyOperations::paneShowsEachOperation()
{
    QFETCH(bool, described);
    Bench bench({AF_Create, AF_Format});
    if (!described)
        bench.engine.setResult("OpGetPendingOperation", VE_EINVAL);
    // Read by the test itself for comparison. When the engine describes nothing the list is empty,
    // and lines.value below gives an empty string for each operation.
    QVector<QString> lines;
    GetPendingOpDescriptions(lines);
    CApplyOpDlg dialog(nullptr);
    dialog.prepareOpList();

    QSignalSpy badge(&dialog, &CApplyOpDlg::sendapplyNumTip);
    // One more operation than was counted: the engine is not trusted to agree with itself.
    for (int op : {1, 2, 2}) {
        dialog.soltCommitOpBegin(AF_Create);
        // The third round expects operation 2 of 2 again, with the second description: the number
        // stops at the count taken by prepareOpList.
        QCOMPARE(paneText(dialog), QStringLiteral("Operation %1 of 2\n").arg(op) + lines.value(op - 1));
        dialog.soltCommitOpEnd();
    }
    QCOMPARE(badge.count(), 3);
    // With two operations the badge is at 0 after the second, and the surplus third must not take
    // it to -1.
    QCOMPARE(badge.at(1).at(0).toInt(), 0);
    QCOMPARE(badge.at(2).at(0).toInt(), 0);
}

void TestApplyOperations::cancelOfferedOnlyDuringDelete_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("offered");
    QTest::newRow("delete") << int(AF_Delete) << true;
    QTest::newRow("delete all partitions") << int(AF_DeleteAllPartitions) << true;
    QTest::newRow("create") << int(AF_Create) << false;
    QTest::newRow("copy disk") << int(AF_CopyDisk) << false;
}

// Calls the slots directly and reads the button between them. It has to be off before the first
// operation, follow the kind while one runs, and go off again when that one ends.
void TestApplyOperations::cancelOfferedOnlyDuringDelete()
{
    QFETCH(int, kind);
    QFETCH(bool, offered);
    Bench bench({kind, AF_Create});
    CApplyOpDlg dialog(nullptr);
    dialog.prepareOpList();
    QVERIFY(!cancelButton(dialog)->isEnabled());

    dialog.soltCommitOpBegin(kind);
    QCOMPARE(cancelButton(dialog)->isEnabled(), offered);
    dialog.soltCommitOpEnd();
    QVERIFY(!cancelButton(dialog)->isEnabled());
    // The next operation does not inherit the offer.
    dialog.soltCommitOpBegin(AF_Create);
    QVERIFY(!cancelButton(dialog)->isEnabled());
}

void TestApplyOperations::cancelAskedThenSentToEngine_data()
{
    QTest::addColumn<QString>("answer");
    // What the sink returns to the engine's next progress report: -1 tells it to stop and 0 lets
    // it go on.
    QTest::addColumn<int>("engineHears");
    QTest::newRow("Exit stops the engine") << QStringLiteral("Exit") << -1;
    QTest::newRow("Cancel lets it run") << QStringLiteral("Cancel") << 0;
}

void TestApplyOperations::cancelAskedThenSentToEngine()
{
    QFETCH(QString, answer);
    QFETCH(int, engineHears);
    Bench bench({AF_Delete});
    CApplyOpDlg dialog(nullptr);
    dialog.prepareOpList();
    dialog.soltCommitOpBegin(AF_Delete);

    ModalAnswerer answerer;
    answerer.answer(answer);
    // The click opens a modal question and returns only when that is answered, so it is posted and
    // runs inside the wait below.
    QTimer::singleShot(0, cancelButton(dialog), &QPushButton::click);
    QTRY_COMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Box &box = answerer.seen().at(0);
    QCOMPARE(box.title, QStringLiteral("Apply Operations"));
    QVERIFY(box.texts.contains(QStringLiteral("Are you sure you want to cancel this operation and exit?")));
    QCOMPARE(box.buttons, QStringList({QStringLiteral("Exit"), QStringLiteral("Cancel")}));

    NotifySink *sink = dialog.m_commitThread->notifySink();
    // Stands in for the engine's next report, as no commit runs in this test. The user's answer
    // reaches the engine as this return value and in no other way here.
    QCOMPARE(sink->OnStateChanged(Nt_OpProgress, 1, 0, nullptr), engineHears);
}

void TestApplyOperations::cancelledCommitShowsNoBox()
{
    Bench bench({AF_Delete});
    // A delete that is stopped at its first report: no Nt_OpEnd follows, and the result is the
    // cancel code.
    bench.engine.setCallbacks("OpCommit", {callback(Nt_OpBegin, AF_Delete), callback(Nt_OpInitProgress, 10),
                                           callback(Nt_OpProgress, 1), callback(Nt_UpdateSystemInfo, VE_CANCELLED)});
    CApplyOpDlg dialog(nullptr);
    NotifySink *sink = dialog.m_commitThread->notifySink();
    ModalAnswerer answerer;
    // No box is expected. With an answer ready, one that opens by mistake is closed and recorded,
    // and the check below fails instead of the test waiting for it.
    answerer.answer(QStringLiteral("Close"));
    // The user said Exit before the engine's first progress report.
    runCommit(dialog, [&] { sink->setCancel(true); });

    // The last answer the engine got was the stop.
    QCOMPARE(bench.engine.sinkAnswers().back(), -1);
    QVERIFY(answerer.seen().isEmpty());
    QVERIFY(!dialog.isVisible());
    // The next commit is not stopped at once.
    QCOMPARE(sink->OnStateChanged(Nt_OpProgress, 1, 0, nullptr), 0);
}

void TestApplyOperations::stoppedDeleteToldAsTheDiskShows_data()
{
    QTest::addColumn<std::vector<int>>("kinds");
    QTest::addColumn<bool>("partitionGone");  // as the disk shows it once the commit is over
    QTest::addColumn<int>("result");          // the engine's answer
    QTest::addColumn<QStringList>("texts");   // of the box after the stop; empty: no box

    // The engine answers a plain delete that went through as done; a stopped delete whose
    // partition is gone all the same had begun to shred it.
    QTest::newRow("plain delete stopped before its table was written")
        << std::vector<int>{AF_Delete} << false << int(VE_CANCELLED) << QStringList();
    // The stop came too late to change anything, so the engine answers 0 and the user gets the
    // ordinary success text and not the one about a stop.
    QTest::newRow("plain delete stopped after its table was written")
        << std::vector<int>{AF_Delete} << true << 0 << QStringList{"1 operation has been executed successfully!"};
    QTest::newRow("shredding delete stopped")
        << std::vector<int>{AF_Delete} << true << int(VE_CANCELLED)
        << QStringList{"The operation has been stopped!",
                       "The partition has been deleted, and its space has been partly overwritten. Please click Close "
                       "to exit."};
    // The stop came as the delete ended: the engine stopped the create after it, untouched.
    QTest::newRow("plain delete done, the operation after it stopped")
        << std::vector<int>{AF_Delete, AF_Create} << true << int(VE_CANCELLED) << QStringList();
}

// The user presses Cancel while the engine deletes and says Exit; what the dialog says after
// the result depends on the engine's answer and on what the disk shows.
void TestApplyOperations::stoppedDeleteToldAsTheDiskShows()
{
    QFETCH(std::vector<int>, kinds);
    QFETCH(bool, partitionGone);
    QFETCH(int, result);
    QFETCH(QStringList, texts);

    Bench bench(kinds);
    // Changed after the bench has filled the cache, so the dialog can learn that the partition is
    // gone only from a reload. The free space covers the same sectors the partition had.
    if (partitionGone)
        bench.engine.disks[0].records = {FakeEngine::record(0, 1000, 2048, 4096000, PSI_Unallocated)};
    // The script has no progress reports and its result is fixed by the row. The combination of
    // result and disk state is therefore set by the test and does not depend on when the stop is
    // heard.
    Script script;
    for (int kind : kinds) {
        script.push_back(callback(Nt_OpBegin, kind));
        script.push_back(callback(Nt_OpInitProgress, 10));
        script.push_back(callback(Nt_OpEnd));
    }
    script.push_back(callback(Nt_UpdateSystemInfo, result));
    bench.engine.setCallbacks("OpCommit", script);

    CApplyOpDlg dialog(nullptr);
    // The engine waits after its first report until the user has answered, as a delete goes on
    // while the question is open.
    QSemaphore answered;
    QAtomicInt reports;
    // The direct connection makes this run in the thread that emits the signal, which is the
    // engine's. Queued, it would block the dialog's own thread, the one that has to show the
    // question and release the semaphore. fetchAndAddOrdered returns the old value, so the first
    // report alone waits.
    connect(dialog.m_commitThread->notifySink(), &NotifySink::OpInitProgress, &dialog, [&](long) {
        if (reports.fetchAndAddOrdered(1) == 0)
            answered.tryAcquire(1, 30000);
    }, Qt::DirectConnection);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Exit"));
    // Closes a box that should not come as well, so that the count below tells of it.
    answerer.answer(QStringLiteral("Close"));
    QSignalSpy refreshed(&dialog, &CApplyOpDlg::sendOpRefreshAction);
    dialog.prepareOpList();
    dialog.m_commitThread->start(QThread::InheritPriority);
    dialog.show();
    // The button comes on when the delete begins, which shows that the commit has reached the part
    // that can be cancelled.
    QTRY_VERIFY(cancelButton(dialog)->isEnabled());
    // Returns after the question has been answered with Exit. The release must come after it, or
    // the result could reach the dialog before the user's decision.
    QTest::mouseClick(cancelButton(dialog), Qt::LeftButton);
    answered.release();

    // The box about the stop comes with the refresh, in the same slot.
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() == 1 && !QApplication::activeModalWidget(), 10000);
    QVERIFY(dialog.m_commitThread->wait(10000));
    QVERIFY(!dialog.isVisible());
    // The question is the first box; a second one is there only when the row expects a text about
    // the outcome.
    QCOMPARE(answerer.seen().size(), texts.isEmpty() ? 1 : 2);
    QVERIFY(answerer.seen().at(0).texts.contains(QStringLiteral("Are you sure you want to cancel this operation and exit?")));
    if (!texts.isEmpty()) {
        const ModalAnswerer::Box &box = answerer.seen().at(1);
        QCOMPARE(box.title, QStringLiteral("Apply Operations"));
        QCOMPARE(box.texts.mid(box.texts.size() - texts.size()), texts);
    }
}

void TestApplyOperations::restartQuestion_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("restartResult");
    QTest::addColumn<bool>("restartFlag");
    QTest::addColumn<int>("restartCalls");
    QTest::addColumn<bool>("errorBox");
    QTest::addColumn<bool>("staysOpen");

    // A restart that succeeds takes the machine down, so the dialog waits for it.
    QTest::newRow("Restart, engine restarts") << QStringLiteral("Restart") << 0 << true << 1 << false << true;
    // The failed restart clears the flag again, is told in a second box, and lets the dialog close
    // as after any other commit.
    QTest::newRow("Restart, engine fails") << QStringLiteral("Restart") << int(VE_EACCES) << false << 1 << true << false;
    QTest::newRow("Cancel") << QStringLiteral("Cancel") << 0 << false << 0 << false << false;
}

void TestApplyOperations::restartQuestion()
{
    QFETCH(QString, answer);
    QFETCH(int, restartResult);
    QFETCH(bool, restartFlag);
    QFETCH(int, restartCalls);
    QFETCH(bool, errorBox);
    QFETCH(bool, staysOpen);

    Bench bench({AF_Resize});
    // The restart request is the whole script: no operation begins and no result is sent, so the
    // dialog has to finish from the commit thread's end.
    bench.engine.setCallbacks("OpCommit", {callback(Nt_Restart2Native)});
    bench.engine.setResult("OpRestart2Native", restartResult);
    CApplyOpDlg dialog(nullptr);
    ModalAnswerer answerer;
    answerer.answer(answer);
    answerer.answer(QStringLiteral("Close"));
    runCommit(dialog);

    QCOMPARE(dialog.m_restartFlag, restartFlag);
    QCOMPARE(bench.engine.callCount("OpRestart2Native"), restartCalls);
    // With the flag set. The disks may be read again before or after it, as the answer and the
    // commit's end meet.
    if (restartCalls) {
        // The log entry holds the argument as well as the name, so this also checks that the call
        // was made with 1.
        const auto &log = bench.engine.callLog();
        QVERIFY(std::find(log.begin(), log.end(), std::string("OpRestart2Native 1")) != log.end());
    }
    QVERIFY(answerer.seen().size() >= 1);
    const ModalAnswerer::Box &question = answerer.seen().at(0);
    QCOMPARE(question.title, QStringLiteral("Apply Operations"));
    QCOMPARE(question.texts.mid(question.texts.size() - 2),
             QStringList({QStringLiteral("Restart your computer now?"),
                          QStringLiteral("The pending operations will be applied after restarting computer. "
                                         "Please save your important data and click Restart.")}));
    QCOMPARE(question.buttons, QStringList({QStringLiteral("Restart"), QStringLiteral("Cancel")}));

    QCOMPARE(answerer.seen().size(), errorBox ? 2 : 1);
    if (errorBox) {
        const ModalAnswerer::Box &box = answerer.seen().at(1);
        QCOMPARE(box.title, QStringLiteral("Restart your computer"));
        QVERIFY(box.texts.contains(QStringLiteral("Failed to restart computer!")));
        QVERIFY(box.texts.contains(QStringLiteral("Failed to restart computer %1. Please click Close to exit.")
                                       .arg(GetErrorText(restartResult))));
    }
    QCOMPARE(dialog.isVisible(), staysOpen);
    // close() returns true for a dialog that is already hidden. While a restart is awaited the
    // dialog refuses it and the answer is false.
    QCOMPARE(dialog.close(), !staysOpen);
    // No result follows a restart request, and nothing is undone.
    QCOMPARE(bench.engine.callCount("OpUndo") + bench.engine.callCount("OpDiscardAll"), 0);
}

void TestApplyOperations::closeAndEscapeRefusedWhileRunning()
{
    Bench bench({AF_Create, AF_Format});
    CApplyOpDlg dialog(nullptr);
    dialog.prepareOpList();
    dialog.show();
    // The Escape key below is sent to a real window, so wait until it is on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    dialog.soltCommitOpBegin(AF_Create);
    // close() returns false when the dialog ignores the close event. Escape takes another path
    // through QDialog, reject and not close, so it is checked separately.
    QVERIFY(!dialog.close());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    // Between two operations the commit still runs.
    dialog.soltCommitOpEnd();
    QVERIFY(!dialog.close());
    QVERIFY(dialog.isVisible());

    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Close"));
    // The result ends the commit, and with it the refusal to close. It opens a box, which is why
    // the answer was queued first.
    dialog.soltCommitUpdateSystemInfo(0);
    QVERIFY(!dialog.isVisible());
}

void TestApplyOperations::commitWithoutResultStillEnds()
{
    Bench bench({AF_Create});
    Script script = commitScript({AF_Create}, 0);
    // Drops the closing Nt_UpdateSystemInfo. The return value of OpCommit set below is then the
    // one sign of the failure, and the dialog has to report that code and close instead of waiting
    // for a result.
    script.pop_back();
    bench.engine.setCallbacks("OpCommit", script);
    bench.engine.setResult("OpCommit", VE_EIO);
    CApplyOpDlg dialog(nullptr);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Close"));
    runCommit(dialog);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(answerer.seen().size(), 1);
    QVERIFY(answerer.seen().at(0).texts.contains(QStringLiteral("Failed to apply the changes!")));
    QVERIFY(answerer.seen().at(0).texts.contains(
        QStringLiteral("Failed to apply the changes %1. Please click Close to exit.").arg(GetErrorText(VE_EIO))));
}

// The main window runs the dialog with exec and carries on only when exec returns.
void TestApplyOperations::execReturnsOnceTheResultIsShown()
{
    Bench bench({AF_Create});
    bench.engine.setCallbacks("OpCommit", commitScript({AF_Create}, 0));
    CApplyOpDlg dialog(nullptr);
    QSignalSpy refreshed(&dialog, &CApplyOpDlg::sendOpRefreshAction);

    // The Apply dialog is itself modal here, so answer only the boxes it opens.
    QStringList boxTitles;
    QTimer answerBoxes;
    connect(&answerBoxes, &QTimer::timeout, this, [&] {
        // Timers also fire in the event loop of a nested modal box, so this sees the box while
        // exec is still running. The title is noted only if the button could be pressed, which
        // keeps one box from being counted on several ticks.
        QWidget *box = QApplication::activeModalWidget();
        if (box && box != &dialog && ModalAnswerer::pressButton(box, QStringLiteral("Close")))
            boxTitles << box->windowTitle();
    });
    answerBoxes.start(5);
    // Only a guard against hanging the whole run: a correct dialog ends long before.
    bool forced = false;
    // The dialog is the timer's context object, so the call is dropped if the dialog is destroyed
    // first. When it does fire, forced tells this ending from a proper one.
    QTimer::singleShot(20000, &dialog, [&] {
        forced = true;
        dialog.done(0);
    });

    dialog.prepareOpList();
    // Started before exec because exec blocks until the dialog closes; the commit's callbacks are
    // handled by the event loop inside it.
    dialog.m_commitThread->start(QThread::InheritPriority);
    dialog.exec();

    QVERIFY(!forced);
    QCOMPARE(boxTitles, QStringList{QStringLiteral("Apply Operations")});
    // The refresh may come just after exec has returned, so it is waited for and not read once.
    QTRY_COMPARE(refreshed.count(), 1);
    QVERIFY(dialog.m_commitThread->wait(10000));
}

// The .moc include after this is needed because a class with Q_OBJECT is defined in a .cpp file.
TESSARY_TEST_CLASS(TestApplyOperations)
#include "TestApplyOperations.moc"
