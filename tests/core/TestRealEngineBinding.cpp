/*
 * Builds two disk images, names them to the engine through VELNAR_DISKS and drives the real
 * library through CGetDiskInfo. The records read back are compared with the layout given to
 * sfdisk, then a delete is queued and undone while the cache and the pending list are watched. The
 * images and the variable must be ready before the library is loaded. A digest taken before and
 * after shows whether the partitioned image was written to.
 */
#include "CGetDiskInfo.h"
#include "CPendActionNotifier.h"
#include "TestRegistry.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The sbin directories are often not in an ordinary user's PATH, so they are searched second. The
// result is empty if the tool is in neither place.
QString tool(const QString &name)
{
    const QString inPath = QStandardPaths::findExecutable(name);
    return inPath.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"}) : inPath;
}

// True only if the program started, ended by itself within 30 seconds and returned 0.
bool run(const QString &program, const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        return false;
    p.write(input);
    // Closes the tool's standard input; sfdisk reads its script from there until the end of input.
    p.closeWriteChannel();
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// An empty result means that the file could not be opened.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&f);
    return hash.result();
}

} // namespace

// The binding against the engine library as the program ships it, on disk images that
// Debian's own tools partition: the records the cache holds must be the images' partitions,
// and a queued delete must show in the cache and the pending list without touching the image.
class TestRealEngineBinding : public QObject
{
    Q_OBJECT
private slots:
    void cacheAndQueueOverImages();
};

void TestRealEngineBinding::cacheAndQueueOverImages()
{
    const QString library = qEnvironmentVariable("TESSARY_BIN_DIR") + QStringLiteral("/libVelnarLib.so");
    QVERIFY2(QFile::exists(library), qPrintable(library));
    // Both come with the build's packages (fdisk, dosfstools).
    const QString sfdisk = tool(QStringLiteral("sfdisk"));
    const QString mkfs = tool(QStringLiteral("mkfs.fat"));
    QVERIFY(!sfdisk.isEmpty() && !mkfs.isEmpty());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString partitioned = dir.filePath(QStringLiteral("disk0.img"));
    const QString blank = dir.filePath(QStringLiteral("disk1.img"));
    for (const QString &path : {partitioned, blank}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 64 MiB, which is 131072 sectors of 512 bytes.
        QVERIFY(f.resize(64ll << 20));  // sparse
    }
    // Start and size are in sectors, so the partition takes 40960 * 512 bytes = 20 MiB. Type 6 is
    // FAT16. The two options keep sfdisk from dealing with the kernel, which knows nothing of an
    // image file.
    QVERIFY(run(sfdisk, {QStringLiteral("--no-reread"), QStringLiteral("--no-tell-kernel"), partitioned},
                "label: dos\nstart=2048, size=40960, type=6\n"));
    // The offset is in sectors but the size is in blocks of 1 KiB: 20480 blocks are 40960 sectors,
    // so the file system fills the partition exactly.
    QVERIFY(run(mkfs, {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("--offset=2048"), partitioned,
                       QStringLiteral("20480")}));
    // Taken after the tools have written and before the engine sees the image.
    const QByteArray before = digest(partitioned);

    // The order of the paths gives the disk index: 0 is the partitioned image, 1 the blank one.
    qputenv("VELNAR_DISKS", (partitioned + QLatin1Char(':') + blank).toLocal8Bit());
    CGetDiskInfo binding;
    QCOMPARE(binding.LoadDll(library), 0);
    QCOMPARE(binding.Init(), 0);
    QCOMPARE(binding.getDisk_PartInfo(), 0);
    QCOMPARE(binding.OpGetDiskPhyscialInfo(), 0);

    QCOMPARE(binding.getDiskCount(), 2);
    QCOMPARE(binding.getDiskSize(0), quint64(64) << 20);
    QCOMPARE(binding.getBytesPerSector(0), quint32(512));
    auto cache = binding.getDiskPartList();
    QCOMPARE(binding.getPartCountList(), QVector<int>({cache.at(0).size(), cache.at(1).size()}));
    const auto fat = std::find_if(cache.at(0).begin(), cache.at(0).end(),
                                  [](const PartitionInfo &r) { return r.PartitionType == PSI_FAT16; });
    QVERIFY(fat != cache.at(0).end());
    QCOMPARE(quint64(fat->StartingOffset), quint64(2048));
    QCOMPARE(quint64(fat->PartitionLength), quint64(40960));
    // The sign is checked first, since a negative count would turn into a huge number in the cast.
    QVERIFY(fat->FreeSectors >= 0 && uint64_t(fat->FreeSectors) <= fat->PartitionLength);
    for (const PartitionInfo &r : cache.at(1))
        QCOMPARE(r.PartitionType, uint32_t(PSI_Unallocated));
    // Copied out now because fat points into cache, which is replaced after the delete.
    const int diskNum = int(fat->disk_num);
    const int partNum = int(fat->part_num);
    QCOMPARE(diskNum, binding.getDiskId(0));

    QSignalSpy refreshed(binding.pendActionNotifier(), &CPendActionNotifier::sendPendActionChanged);
    const RemovePartitionParam remove{0, L_LOW};
    QCOMPARE(binding.OpAddRemove(diskNum, partNum, &remove), 0);
    // Read without running the event loop, so the signal must have been sent before OpAddRemove
    // returned.
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(binding.OpGetPendingCount(), 1);
    QString line;
    QCOMPARE(binding.getPendActionText(0, &line), 0);
    QVERIFY2(line.startsWith(QStringLiteral("Delete (")) && line.endsWith(QStringLiteral(" on Disk %1").arg(diskNum)),
             qPrintable(line));
    // The engine answers with the queue applied: the partition is gone from the cache.
    cache = binding.getDiskPartList();
    QVERIFY(std::none_of(cache.at(0).begin(), cache.at(0).end(),
                         [](const PartitionInfo &r) { return r.PartitionType == PSI_FAT16; }));

    QCOMPARE(binding.OpUndo(), 0);
    QCOMPARE(binding.OpGetPendingCount(), 0);
    cache = binding.getDiskPartList();
    QVERIFY(std::any_of(cache.at(0).begin(), cache.at(0).end(),
                        [](const PartitionInfo &r) { return r.PartitionType == PSI_FAT16; }));
    // A marker value: a failing call must return an error and leave the caller's string alone.
    QString untouched = QStringLiteral("unchanged");
    QVERIFY(binding.getPendActionText(0, &untouched) != 0);
    QCOMPARE(untouched, QStringLiteral("unchanged"));
    // Released before the image is read again, so a write made during shutdown would show in the
    // digest too.
    binding.Release();
    // The environment belongs to the whole process, and tests run later must not find these
    // images.
    qunsetenv("VELNAR_DISKS");
    QCOMPARE(digest(partitioned), before);  // queueing and undoing write nothing
}

TESSARY_TEST_CLASS(TestRealEngineBinding)
#include "TestRealEngineBinding.moc"
