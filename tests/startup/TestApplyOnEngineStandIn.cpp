#include "CApplyOpDlg.h"
#include "CCommitThread.h"
#include "CGetDiskInfo.h"
#include "Globals.h"
#include "ImageFixture.h"
#include "ModalAnswerer.h"
#include "NotifySink.h"
#include "TestRegistry.h"

#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

// Commits through the Apply dialog against the engine library the program ships, on a disk
// image that Debian's sfdisk partitioned: the result box, the bytes on the image and the
// reloaded cache must all agree.
class TestApplyOnEngineStandIn : public QObject
{
    Q_OBJECT
private slots:
    void deletesAreWrittenAndReported_data();
    void deletesAreWrittenAndReported();
    void stoppedDeleteSaysWhatItLeft_data();
    void stoppedDeleteSaysWhatItLeft();
};

// The partitions of the image as the engine reads them, by first sector.
static QList<quint64> partitionStarts(const QVector<PartitionInfo> &records)
{
    QList<quint64> starts;
    for (const PartitionInfo &r : records) {
        if (r.PartitionType != PSI_Unallocated)
            starts << r.StartingOffset;
    }
    return starts;
}

static const QList<quint64> kStarts{2048, 43008, 83968};

void TestApplyOnEngineStandIn::deletesAreWrittenAndReported_data()
{
    QTest::addColumn<int>("deletes");     // the first n of the three partitions
    QTest::addColumn<bool>("cancelled");  // the user said Exit before the first progress report
    QTest::addColumn<QString>("message"); // empty: no box
    QTest::addColumn<QList<int>>("badge");

    QTest::newRow("one operation") << 1 << false << QStringLiteral("1 operation has been executed successfully!")
                                   << QList<int>{0};
    QTest::newRow("three operations") << 3 << false
                                      << QStringLiteral("3 operations has been executed successfully!")
                                      << QList<int>{2, 1, 0};
    // The engine stops at the first progress report it is answered -1; the commit ends with the
    // cancel code, which shows nothing, and the partition stays.
    QTest::newRow("cancelled delete") << 1 << true << QString() << QList<int>{0};
}

void TestApplyOnEngineStandIn::deletesAreWrittenAndReported()
{
    QFETCH(int, deletes);
    QFETCH(bool, cancelled);
    QFETCH(QString, message);
    QFETCH(QList<int>, badge);

    const QString library = qEnvironmentVariable("TESSARY_BIN_DIR") + QStringLiteral("/libVelnarLib.so");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("disk0.img"));
    QByteArray table = "label: dos\n";
    for (quint64 start : kStarts)
        table += "start=" + QByteArray::number(start) + ", size=40960, type=6\n";
    QVERIFY2(ImageFixture::makeImage(image, 64ll << 20, table), "sfdisk is part of the build's packages");

    qputenv("VELNAR_DISKS", image.toLocal8Bit());
    CGetDiskInfo binding;
    QCOMPARE(binding.LoadDll(library), 0);
    QCOMPARE(binding.Init(), 0);
    QCOMPARE(binding.getDisk_PartInfo(), 0);
    G_PVL = &binding;
    QCOMPARE(partitionStarts(binding.getDiskPartList().value(0)), kStarts);

    // Queue deletes of the first partitions, looking each up again in the reloaded cache.
    for (int i = 0; i < deletes; ++i) {
        const QVector<PartitionInfo> records = binding.getDiskPartList().value(0);
        const auto it = std::find_if(records.begin(), records.end(), [&](const PartitionInfo &r) {
            return r.StartingOffset == kStarts.at(i) && r.PartitionType != PSI_Unallocated;
        });
        QVERIFY(it != records.end());
        const RemovePartitionParam remove{0, 0};
        QCOMPARE(binding.OpAddRemove(int(it->disk_num), int(it->part_num), &remove), 0);
    }
    QCOMPARE(binding.OpGetPendingCount(), deletes);

    {
        CApplyOpDlg dialog(nullptr);
        QSignalSpy refreshed(&dialog, &CApplyOpDlg::sendOpRefreshAction);
        QSignalSpy numTip(&dialog, &CApplyOpDlg::sendapplyNumTip);
        ModalAnswerer answerer;
        answerer.answer(QStringLiteral("Close"));
        dialog.prepareOpList();
        if (cancelled)
            dialog.m_commitThread->notifySink()->setCancel(true);
        dialog.m_commitThread->start(QThread::InheritPriority);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() == 1 && !QApplication::activeModalWidget(), 30000);
        QVERIFY(dialog.m_commitThread->wait(30000));

        if (message.isEmpty()) {
            QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.seen().value(0).texts.join(QLatin1Char('|'))));
        } else {
            QCOMPARE(answerer.seen().size(), 1);
            QVERIFY2(answerer.seen().at(0).texts.contains(message),
                     qPrintable(answerer.seen().at(0).texts.join(QLatin1Char('|'))));
        }
        QList<int> sent;
        for (const QList<QVariant> &args : numTip)
            sent << args.at(0).toInt();
        QCOMPARE(sent, badge);
        QVERIFY(!dialog.isVisible());
        // A cancel must not carry over into the next commit.
        QCOMPARE(dialog.m_commitThread->notifySink()->OnStateChanged(Nt_OpProgress, 1, 0, nullptr), 0);
    }

    // The reloaded cache and the table on the image say the same.
    const QList<quint64> left = cancelled ? kStarts : kStarts.mid(deletes);
    QCOMPARE(binding.OpGetPendingCount(), 0);
    QCOMPARE(partitionStarts(binding.getDiskPartList().value(0)), left);
    G_PVL = nullptr;
    binding.Release();
    qunsetenv("VELNAR_DISKS");

    QFile file(image);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray mbr = file.read(512);
    QList<quint64> onDisk;
    for (int entry = 0; entry < 4; ++entry) {
        const QByteArray bytes = mbr.mid(446 + 16 * entry, 16);
        if (bytes != QByteArray(16, '\0'))
            onDisk << qFromLittleEndian<quint32>(bytes.constData() + 8);
    }
    std::sort(onDisk.begin(), onDisk.end());
    QCOMPARE(onDisk, left);
    QCOMPARE(mbr.mid(510, 2), QByteArray("\x55\xaa", 2));
}

void TestApplyOnEngineStandIn::stoppedDeleteSaysWhatItLeft_data()
{
    QTest::addColumn<bool>("shred");
    QTest::addColumn<int>("stopAt");         // the progress report of the delete that hears the stop
    QTest::addColumn<bool>("gone");          // the partition's entry, afterwards
    QTest::addColumn<QStringList>("texts");  // of the box after the stop; empty: no box

    QTest::newRow("shredding stopped: the partition is gone")
        << true << 1 << true
        << QStringList{"The operation has been stopped!",
                       "The partition has been deleted, and its space has been partly overwritten. Please click Close "
                       "to exit."};
    QTest::newRow("stopped before the table changed: the partition stays") << false << 1 << false << QStringList();
    // A plain delete writes its table at half way; its later reports come after it.
    QTest::newRow("stopped after the table changed: the delete is done")
        << false << 6 << true << QStringList{"1 operation has been executed successfully!"};
}

// The user presses Cancel while the commit deletes a partition and says Exit. The engine takes
// the stop at the progress report it is in; the Apply dialog must then say what the disk shows.
void TestApplyOnEngineStandIn::stoppedDeleteSaysWhatItLeft()
{
    QFETCH(bool, shred);
    QFETCH(int, stopAt);
    QFETCH(bool, gone);
    QFETCH(QStringList, texts);

    ImageFixture disk;
    QVERIFY(disk.isValid());
    QVERIFY(disk.make("start=2048, size=40960, type=6\nstart=43008, size=40960, type=6\n", 64ll << 20));
    // Marks on the first and the last sector of the partition that is to go.
    const QByteArray mark(512, 'M');
    QVERIFY(disk.writeSectors(2048, mark));
    QVERIFY(disk.writeSectors(2048 + 40960 - 1, mark));
    QVERIFY(disk.load());
    const QVector<PartitionInfo> records = disk.binding.getDiskPartList().value(0);
    const auto first = std::find_if(records.begin(), records.end(), [](const PartitionInfo &r) {
        return r.StartingOffset == 2048 && r.PartitionType != PSI_Unallocated;
    });
    QVERIFY(first != records.end());
    const RemovePartitionParam remove{quint8(shred ? 1 : 0), shred ? quint32(L_LOW) : 0u};
    QCOMPARE(disk.binding.OpAddRemove(int(first->disk_num), int(first->part_num), &remove), 0);

    {
        CApplyOpDlg dialog(nullptr);
        QSignalSpy refreshed(&dialog, &CApplyOpDlg::sendOpRefreshAction);
        // The engine waits in that progress report of the delete until the user has answered
        // the question, as a long shred would go on while the question is open.
        QSemaphore answered;
        QAtomicInt reports;
        connect(dialog.m_commitThread->notifySink(), &NotifySink::OpProgress, &dialog, [&](long) {
            if (reports.fetchAndAddOrdered(1) == stopAt - 1)
                answered.tryAcquire(1, 30000);
        }, Qt::DirectConnection);

        ModalAnswerer answerer;
        answerer.answer(QStringLiteral("Exit"));
        if (!texts.isEmpty())
            answerer.answer(QStringLiteral("Close"));
        dialog.prepareOpList();
        dialog.m_commitThread->start(QThread::InheritPriority);
        dialog.show();
        auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("cancelButton"));
        QVERIFY(cancel);
        QTRY_VERIFY_WITH_TIMEOUT(cancel->isEnabled() && reports.loadAcquire() >= stopAt, 30000);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).texts.value(0), QString("Are you sure you want to cancel this operation and exit?"));
        answered.release();

        QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() == 1 && !QApplication::activeModalWidget()
                                     && answerer.pendingAnswers() == 0, 30000);
        QVERIFY(dialog.m_commitThread->wait(30000));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(answerer.seen().size(), texts.isEmpty() ? 1 : 2);
        if (!texts.isEmpty()) {
            QCOMPARE(answerer.seen().at(1).title, QString("Apply Operations"));
            QCOMPARE(answerer.seen().at(1).texts, texts);
        }
    }
    QCOMPARE(disk.binding.OpGetPendingCount(), 0);
    disk.unload();

    // The table and the partition's bytes, as the user's tools see them.
    const QStringList entries = disk.sfdiskPartitions();
    QCOMPARE(entries.contains("start=2048 size=40960 type=6"), !gone);
    QVERIFY(entries.contains("start=43008 size=40960 type=6"));
    QVERIFY(ImageFixture::run("sfdisk", {"--verify", disk.path()}));
    QCOMPARE(disk.readSectors(2048, 1) == mark, !shred);
    QCOMPARE(disk.readSectors(2048 + 40960 - 1, 1), mark);
}

TESSARY_TEST_CLASS(TestApplyOnEngineStandIn)
#include "TestApplyOnEngineStandIn.moc"
