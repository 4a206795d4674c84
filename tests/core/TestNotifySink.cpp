/*
 * Plays the engine's part by calling OnStateChanged through INotifySink, then compares the
 * signals, return values and stored lists with what the calls should leave behind. The first four
 * tests call it on the test's own thread. The last two call it from a worker thread, one by way of
 * a CGetDiskInfo bound to a FakeEngine, the other straight on the sink. Each test builds its own
 * sink, so the cancel flag, the found count and the lists start fresh.
 */
#include "CCommFunction.h"
#include "CGetDiskInfo.h"
#include "FakeEngine.h"
#include "NotifySink.h"
#include "TestRegistry.h"

#include <QThread>
#include <QtTest>

#include <cstring>

// The sink is the engine's only voice during a commit, a check or a search: each state must
// reach the GUI as its signal, cancel must reach the engine, and texts and finds must survive
// the trip from the engine's buffers on a worker thread to the GUI.
class TestNotifySink : public QObject
{
    Q_OBJECT
private slots:
    void states_data();
    void states();
    void cancelAnswersProgressWithMinusOne();
    void textsAreTrimmedAndThinnedAfter300();
    void foundPartitions();
    void textStaysIntactOnGuiAfterEngineReusedItsBuffer();
    void listsCanBeCopiedWhileEngineAppends();

private:
    // Signatures in the normalised form that indexOfSignal() looks up, without parameter names or
    // const references. Each row of states() watches the whole list, so a signal sent for the
    // wrong state is caught as well as a missing one.
    static const char *const kSignals[];
};

const char *const TestNotifySink::kSignals[] = {
    "OpBegin(long)", "OpEnd()", "OpInitProgress(long)", "OpProgress(long)", "sendOpRestart2Native()",
    "sendHasFindParInfo()", "sendTextInfo(QByteArray)", "sendUpdateSystemInfo(long)"};

void TestNotifySink::states_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("a");
    QTest::addColumn<QString>("signal");  // empty: nothing is emitted
    QTest::newRow("1 begin carries the operation") << 1 << 0x100 << "OpBegin";
    QTest::newRow("2 init progress carries the steps") << 2 << 250 << "OpInitProgress";
    QTest::newRow("3 progress carries the steps done") << 3 << 7 << "OpProgress";
    QTest::newRow("4 end") << 4 << 0 << "OpEnd";
    QTest::newRow("7 restart") << 7 << 0 << "sendOpRestart2Native";
    QTest::newRow("9 final result") << 9 << int(VE_WRITE_DISK) << "sendUpdateSystemInfo";
    QTest::newRow("5 is silent") << 5 << 1 << "";
    QTest::newRow("0 is silent") << 0 << 1 << "";
    QTest::newRow("10 is silent") << 10 << 1 << "";
    QTest::newRow("negative is silent") << -3 << 1 << "";
}

void TestNotifySink::states()
{
    QFETCH(int, state);
    QFETCH(int, a);
    QFETCH(QString, signal);
    NotifySink sink;
    // QSignalSpy is a QObject and cannot be copied into a list, hence the shared pointers.
    QList<QSharedPointer<QSignalSpy>> spies;
    for (const char *name : kSignals) {
        const int index = sink.metaObject()->indexOfSignal(name);
        QVERIFY2(index >= 0, name);
        spies << QSharedPointer<QSignalSpy>::create(&sink, sink.metaObject()->method(index));
    }
    INotifySink *engineSide = &sink;
    // The 99 stands in the argument after a, so a sink that passed on the wrong one would fail the
    // value check below: the progress row would give 99 instead of 7.
    QCOMPARE(engineSide->OnStateChanged(state, a, 99, nullptr), 0);
    for (int i = 0; i < spies.size(); ++i) {
        // The added bracket compares whole signal names: "OpEnd" becomes "OpEnd(" and matches only
        // "OpEnd()". Rows with an empty signal expect a count of 0 from each spy.
        const bool expected = !signal.isEmpty() && QLatin1String(kSignals[i]).startsWith(signal + QLatin1Char('('));
        QCOMPARE(spies.at(i)->count(), expected ? 1 : 0);
        // Signals without parameters, such as OpEnd(), record an empty argument list, and first()
        // must not be called on that.
        if (expected && !spies.at(i)->first().isEmpty())
            QCOMPARE(spies.at(i)->first().first().value<long>(), long(a));
    }
}

// The return value of OnStateChanged is the only way back to the engine, so cancelling is checked
// there and not through a signal.
void TestNotifySink::cancelAnswersProgressWithMinusOne()
{
    NotifySink sink;
    INotifySink *engineSide = &sink;
    QSignalSpy progress(&sink, &NotifySink::OpProgress);
    QCOMPARE(engineSide->OnStateChanged(Nt_OpProgress, 1, 0, nullptr), 0);
    sink.setCancel(true);
    QCOMPARE(engineSide->OnStateChanged(Nt_OpProgress, 2, 0, nullptr), -1);
    QCOMPARE(engineSide->OnStateChanged(Nt_OpProgress, 3, 0, nullptr), -1);  // until cleared
    QCOMPARE(engineSide->OnStateChanged(Nt_OpEnd, 0, 0, nullptr), 0);        // only progress is answered
    sink.setCancel(false);
    QCOMPARE(engineSide->OnStateChanged(Nt_OpProgress, 4, 0, nullptr), 0);
    // These are the calls with 1, 2, 3 and 4, including the two answered with -1; Nt_OpEnd goes
    // out as another signal.
    QCOMPARE(progress.count(), 4);  // the progress is still reported while cancelling
}

void TestNotifySink::textsAreTrimmedAndThinnedAfter300()
{
    NotifySink sink;
    INotifySink *engineSide = &sink;
    QSignalSpy texts(&sink, &NotifySink::sendTextInfo);
    for (int n = 1; n <= 1000; ++n) {
        // The buffer is destroyed at the end of each round, so the texts read back later must be
        // the sink's own copies.
        QByteArray line = "  line " + QByteArray::number(n) + " \r\n";
        engineSide->OnStateChanged(Nt_TextInfo, 0, 0, line.data());
    }
    const QVector<QString> kept = sink.getTextList();
    QCOMPARE(kept.size(), 300 + 7);  // every one of the first 300, then 400, 500, ... 1000
    QCOMPARE(kept.at(0), QStringLiteral("line 1"));
    QCOMPARE(kept.at(299), QStringLiteral("line 300"));
    QCOMPARE(kept.at(300), QStringLiteral("line 400"));
    QCOMPARE(kept.last(), QStringLiteral("line 1000"));
    // Thinning applies to the signal as well: a dropped text is neither stored nor sent.
    QCOMPARE(texts.count(), kept.size());
    // Receivers get the engine's own text, not the trimmed one.
    QCOMPARE(texts.at(300).first().toByteArray(), QByteArray("  line 400 \r\n"));
}

void TestNotifySink::foundPartitions()
{
    NotifySink sink;
    INotifySink *engineSide = &sink;
    QSignalSpy found(&sink, &NotifySink::sendHasFindParInfo);

    PartitionInfo record = FakeEngine::record(1, 4, 63, 2048000, PSI_FAT32, 0, u"RESCUED");
    // The five letters are expected back as "WXYZ": the sink has to give up the last one for a
    // terminator, or reading the field as a C string would run past its end.
    std::memcpy(record.DriveLetter, "WXYZQ", 5);           // no terminator inside the field
    std::memset(record.Reserved4, 0xAB, sizeof record.Reserved4);  // the engine's own tail
    QCOMPARE(engineSide->OnStateChanged(Nt_FindParInfo, 0, 0, &record), 0);

    PartitionInfo empty = FakeEngine::record(1, 5, 63, 0, PSI_FAT32);
    engineSide->OnStateChanged(Nt_FindParInfo, 0, 0, &empty);
    // As an unsigned number this is 18446744073709551611, so a test for zero alone would let it
    // through; the length has to be read as signed to be refused.
    PartitionInfo negative = FakeEngine::record(1, 6, 63, uint64_t(-5), PSI_FAT32);
    engineSide->OnStateChanged(Nt_FindParInfo, 0, 0, &negative);

    // Both refused records must leave no trace in the signal, the count or the list.
    QCOMPARE(found.count(), 1);
    QCOMPARE(sink.getFoundCount(), 1);
    const QVector<PartitionInfo> list = sink.getFoundPartitions();
    QCOMPARE(list.size(), 1);
    const PartitionInfo &kept = list.first();
    QCOMPARE(quint64(kept.PartitionLength), quint64(2048000));
    QCOMPARE(kept.disk_num, 1u);
    QCOMPARE(kept.part_num, 4u);
    QCOMPARE(kept.PartitionType, uint32_t(PSI_FAT32));
    QCOMPARE(QByteArray(kept.DriveLetter), QByteArray("WXYZ"));
    QCOMPARE(GetVolumeLabelText(kept), QStringLiteral("RESCUED"));
    // The size is passed explicitly because a QByteArray made from the pointer alone would stop at
    // the first zero byte.
    const QByteArray tail(reinterpret_cast<const char *>(kept.Reserved4), sizeof kept.Reserved4);
    QCOMPARE(tail, QByteArray(sizeof kept.Reserved4, '\0'));

    // Callers reset the count themselves; clearing the list leaves it.
    sink.clearFoundPartitions();
    QVERIFY(sink.getFoundPartitions().isEmpty());
    QCOMPARE(sink.getFoundCount(), 1);
    sink.setFoundCount(0);
    QCOMPARE(sink.getFoundCount(), 0);
}

void TestNotifySink::textStaysIntactOnGuiAfterEngineReusedItsBuffer()
{
    FakeEngine engine;
    FakeEngine::Callback line;
    line.state = Nt_TextInfo;
    line.text = "Checking file system on E:";
    FakeEngine::Callback result;
    result.state = Nt_UpdateSystemInfo;
    engine.setCallbacks("OpCommit", {line, result});
    CGetDiskInfo binding;
    engine.installInto(binding);
    QCOMPARE(binding.Init(), 0);

    NotifySink sink;  // created on the GUI thread, as its worker object would
    // Lives on the GUI thread and is the context object of the connection below. That makes a
    // signal emitted on the worker a queued call; without a context the lambda would run on the
    // worker itself.
    QObject receiver;
    QList<QByteArray> received;
    QList<Qt::HANDLE> receivedOn;
    connect(&sink, &NotifySink::sendTextInfo, &receiver, [&](const QByteArray &text) {
        received << text;
        receivedOn << QThread::currentThreadId();
    });
    QSignalSpy ended(&sink, &NotifySink::sendUpdateSystemInfo);

    int commitResult = -1;
    QThread *worker = QThread::create([&] {
        binding.SetNotifySink(&sink);
        commitResult = binding.OpCommit();
        // Taken back on the worker before it ends, so the binding does not keep a pointer to a
        // sink that is destroyed before it.
        binding.SetNotifySink(nullptr);
    });
    worker->start();
    // wait() blocks without running the event loop, so the queued text cannot arrive before the
    // check that nothing was received. It also makes commitResult ready to read here.
    QVERIFY(worker->wait(30000));
    delete worker;
    QCOMPARE(commitResult, 0);
    QVERIFY(received.isEmpty());  // queued: nothing ran on the worker
    // Runs the event loop until the queued call is delivered. By then OpCommit has long returned,
    // so the text must have travelled as a copy.
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first(), QByteArray("Checking file system on E:"));
    QCOMPARE(receivedOn.first(), QThread::currentThreadId());
    QCOMPARE(ended.count(), 1);
}

void TestNotifySink::listsCanBeCopiedWhileEngineAppends()
{
    NotifySink sink;
    PartitionInfo record = FakeEngine::record(0, 1, 63, 100, PSI_NTFS);
    QThread *worker = QThread::create([&] {
        INotifySink *engineSide = &sink;
        char text[] = "scanning";
        for (int i = 0; i < 3000; ++i) {
            engineSide->OnStateChanged(Nt_TextInfo, 0, 0, text);
            engineSide->OnStateChanged(Nt_FindParInfo, 0, 0, &record);
        }
    });
    worker->start();
    int lastTexts = 0;
    int lastFound = 0;
    bool shrank = false;
    while (!worker->isFinished()) {
        const int texts = sink.getTextList().size();
        const int found = sink.getFoundPartitions().size();
        // The result is only remembered here: a failing QVERIFY would return at once and destroy
        // the sink while the worker still uses it.
        shrank = shrank || texts < lastTexts || found < lastFound;
        lastTexts = texts;
        lastFound = found;
    }
    worker->wait();
    delete worker;
    QVERIFY(!shrank);
    // Of the 2700 texts after the first 300, one in each hundred is kept: 400, 500, ... 3000,
    // which makes 27.
    QCOMPARE(sink.getTextList().size(), 300 + 27);
    // Finds are not thinned, and the same record sent again counts as a new find.
    QCOMPARE(sink.getFoundPartitions().size(), 3000);
    QCOMPARE(sink.getFoundCount(), 3000);
}

TESSARY_TEST_CLASS(TestNotifySink)
#include "TestNotifySink.moc"
