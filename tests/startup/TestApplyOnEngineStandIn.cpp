#include "CApplyOpDlg.h"
#include "CCommitThread.h"
#include "CGetDiskInfo.h"
#include "Globals.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

// A commit through the Apply dialog against the engine library the program ships, on a disk
// image that Debian's sfdisk partitioned: the result box, the bytes on the image and the
// reloaded cache must all agree.
class TestApplyOnEngineStandIn : public QObject
{
    Q_OBJECT
private slots:
    void deleteIsWrittenAndReported();
};

static bool runTool(const QString &name, const QStringList &arguments, const QByteArray &input)
{
    QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (program.isEmpty())
        return false;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    process.write(input);
    process.closeWriteChannel();
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The one partition of the image, whatever the engine made of its (empty) contents.
static const PartitionInfo *partitionAt2048(const QVector<PartitionInfo> &records)
{
    const auto it = std::find_if(records.begin(), records.end(), [](const PartitionInfo &r) {
        return r.StartingOffset == 2048 && r.PartitionType != PSI_Unallocated;
    });
    return it == records.end() ? nullptr : &*it;
}

void TestApplyOnEngineStandIn::deleteIsWrittenAndReported()
{
    const QString library = qEnvironmentVariable("TESSARY_BIN_DIR") + QStringLiteral("/libVelnarLib.so");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("disk0.img"));
    {
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(64ll << 20));
    }
    if (!runTool(QStringLiteral("sfdisk"), {QStringLiteral("--no-reread"), QStringLiteral("--no-tell-kernel"), image},
                 "label: dos\nstart=2048, size=40960, type=6\n"))
        QSKIP("sfdisk is not available");

    qputenv("VELNAR_DISKS", image.toLocal8Bit());
    CGetDiskInfo binding;
    QCOMPARE(binding.LoadDll(library), 0);
    const int init = binding.Init();
    if (init != 0)
        QSKIP(qPrintable(QStringLiteral("the engine stand-in does not start yet (%1)").arg(init)));
    QCOMPARE(binding.getDisk_PartInfo(), 0);
    G_PVL = &binding;

    const QVector<PartitionInfo> records = binding.getDiskPartList().value(0);
    const PartitionInfo *partition = partitionAt2048(records);
    QVERIFY(partition);
    const RemovePartitionParam remove{0, 0};
    QCOMPARE(binding.OpAddRemove(int(partition->disk_num), int(partition->part_num), &remove), 0);

    {
        CApplyOpDlg dialog(nullptr);
        QSignalSpy refreshed(&dialog, &CApplyOpDlg::sendOpRefreshAction);
        QSignalSpy badge(&dialog, &CApplyOpDlg::sendapplyNumTip);
        ModalAnswerer answerer;
        answerer.answer(QStringLiteral("Close"));
        dialog.prepareOpList();
        dialog.m_commitThread->start(QThread::InheritPriority);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() == 1 && !QApplication::activeModalWidget(), 30000);
        QVERIFY(dialog.m_commitThread->wait(30000));

        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY2(answerer.seen().at(0).texts.contains(QStringLiteral("1 operation has been executed successfully!")),
                 qPrintable(answerer.seen().at(0).texts.join(QLatin1Char('|'))));
        QCOMPARE(badge.count(), 1);
        QCOMPARE(badge.at(0).at(0).toInt(), 0);
        QVERIFY(!dialog.isVisible());
    }

    QCOMPARE(binding.OpGetPendingCount(), 0);
    QVERIFY(!partitionAt2048(binding.getDiskPartList().value(0)));
    G_PVL = nullptr;
    binding.Release();
    qunsetenv("VELNAR_DISKS");

    QFile file(image);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray mbr = file.read(512);
    QCOMPARE(mbr.mid(446, 16), QByteArray(16, '\0'));
    QCOMPARE(mbr.mid(510, 2), QByteArray("\x55\xaa", 2));
}

TESSARY_TEST_CLASS(TestApplyOnEngineStandIn)
#include "TestApplyOnEngineStandIn.moc"
