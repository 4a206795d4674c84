/*
 * Runs one long test against a real 64 MiB disk image held in a temporary directory. Command-line
 * tools partition and format the image, the engine library reads it through a binding shared in
 * G_PVL, and the main window draws it. Synthetic mouse events then queue a resize, and the Apply
 * action carries it out. The length the engine lists after the drag is kept and compared with the
 * redrawn block, with the partition table on disk and with the extent handed to the file system
 * checker.
 */
#include "BoxAnswerer.h"
#include "CApplayNumTip.h"
#include "CCustomSplashScreen.h"
#include "CDiskBar.h"
#include "CDiskLayoutMain.h"
#include "CDiskWidget.h"
#include "CGetDiskInfo.h"
#include "CMainWindow.h"
#include "Globals.h"
#include "MainWindowBench.h"
#include "TestRegistry.h"
#include "../dialogs/WindowChild.h"

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

QString tool(const QString &name)
{
    // The search path comes first; the sbin directories are a fallback because ordinary users
    // often lack them in PATH. The result is empty when neither has the program.
    const QString inPath = QStandardPaths::findExecutable(name);
    return inPath.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"}) : inPath;
}

bool run(const QString &program, const QStringList &arguments, const QByteArray &input = QByteArray(),
         QByteArray *output = nullptr)
{
    // True only for a normal exit with code 0 within the time limit. Output is filled on failure
    // too, unless the program never started, and includes standard error because the channels are
    // merged.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        return false;
    p.write(input);
    // Closing the channel gives the program end of input, which sfdisk needs to know that its
    // script is complete.
    p.closeWriteChannel();
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = p.readAll();
    return ok;
}

void sendMouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // Delivered straight to the widget before returning, so the handlers have run by the next
    // line. For a move, button is NoButton and buttons holds what is still pressed.
    QMouseEvent event(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

CDiskWidget *blockAt(CDiskBar *bar, quint64 start)
{
    // Null when no partition block starts there. Look the block up again after a refresh instead
    // of keeping the pointer.
    for (CDiskWidget *w : bar->m_widgets) {
        if (!w->isFreeSpace() && quint64(w->getStart()) == start)
            return w;
    }
    return nullptr;
}

} // namespace

// The whole road on the engine library the program ships: an ext2 partition made by Debian's
// tools is grown by dragging its block's right edge in the main window, the queue is applied
// through Apply Operations, and the image must hold the longer entry and a sound file system.
class TestMainWindowEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void dragResizeApply();
};

void TestMainWindowEndToEnd::dragResizeApply()
{
    const QString library = qEnvironmentVariable("TESSARY_BIN_DIR") + QStringLiteral("/libVelnarLib.so");
    if (!QFile::exists(library))
        QSKIP("the engine library is not built");
    const QString sfdisk = tool("sfdisk");
    const QString mkfs = tool("mkfs.ext2");
    const QString fsck = tool("e2fsck");
    if (sfdisk.isEmpty() || mkfs.isEmpty() || fsck.isEmpty() || tool("resize2fs").isEmpty())
        QSKIP("sfdisk or e2fsprogs missing");
    if (!MainWindowBench::claimWindow())
        QSKIP("this process already made its main window");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString image = dir.filePath("disk0.img");
    {
        QFile f(image);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(64ll << 20));
    }
    QVERIFY(run(sfdisk, {"--no-reread", "--no-tell-kernel", image}, "label: dos\nstart=2048, size=40960, type=83\n"));
    // The offset is 2048 * 512 bytes, and 20480 blocks of 1024 bytes fill exactly the 40960
    // sectors of the partition.
    QVERIFY(run(mkfs, {"-q", "-F", "-b", "1024", "-E", "offset=1048576", image, "20480"}));

    qputenv("VELNAR_DISKS", image.toLocal8Bit());
    QFile::remove(MainWindowBench::iniPath());
    static CGetDiskInfo binding;  // the window holds it to the end of the process
    QCOMPARE(binding.LoadDll(library), 0);
    QCOMPARE(binding.Init(), 0);
    QCOMPARE(binding.getDisk_PartInfo(), 0);
    QCOMPARE(binding.OpGetDiskPhyscialInfo(), 0);
    // Set before the window is first created below, once the binding has loaded its disks.
    G_PVL = &binding;

    CMainWindow *window = CMainWindow::instance();
    window->resize(1100, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    CDiskBar *bar = windowChild<CDiskLayoutMain>(window)->getDiskBarList().value(0);
    QVERIFY(bar);
    QTRY_VERIFY(blockAt(bar, 2048));
    CDiskWidget *block = blockAt(bar, 2048);
    QCOMPARE(block->getLength(), qint64(40960));
    QVERIFY2(block->m_resizable, "the engine allows no resize of the partition");
    QVERIFY(block->getMaxLength() > 40960 + 4096);

    // Press on the right edge, drag it right by a third of the room the engine allows.
    const int pixels = int(double(qMin<qint64>(block->getMaxLength(), 131072 - 2048) - 40960) / 3 / block->scale());
    // The image has 131072 sectors, so at most 129024 fit from sector 2048. That leaves up to
    // 88064 to grow by, and a third is about 29354 sectors, divided by the sectors per pixel and
    // truncated.
    QVERIFY(pixels > 2);
    const QPoint press(block->width() - 3, 20);
    sendMouse(block, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    // A press on a block selects its partition: the tool bar's Copy copies that, not the disk.
    QCOMPARE(MainWindowBench::opens(window, &CMainWindow::slotCloneDiskPart).windowClass, QString("ClonePartitionDlg"));
    QVERIFY(window->findChild<QAction *>("toolbarResize")->isEnabled());
    sendMouse(block, QEvent::MouseMove, press, Qt::NoButton, Qt::LeftButton);
    sendMouse(block, QEvent::MouseMove, press + QPoint(pixels, 0), Qt::NoButton, Qt::LeftButton);
    sendMouse(block, QEvent::MouseButtonRelease, press + QPoint(pixels, 0), Qt::LeftButton, Qt::NoButton);

    QCOMPARE(binding.OpGetPendingCount(), 1);
    QTRY_VERIFY(windowChild<CApplayNumTip>(window)->isVisible());
    QCOMPARE(windowChild<CApplayNumTip>(window)->num(), 1);
    QAction *apply = window->findChild<QAction *>("toolbarApply");
    QVERIFY(apply->isEnabled());
    const PartitionInfo *queued = nullptr;
    // Kept in a named local because queued points into it.
    const QVector<PartitionInfo> preview = binding.getDiskPartList().value(0);
    for (const PartitionInfo &r : preview) {
        if (r.StartingOffset == 2048 && r.PartitionType != PSI_Unallocated)
            queued = &r;
    }
    QVERIFY(queued);
    // Taken from the engine's list, not computed from the pixels, since the drag need not land on
    // an exact sector count.
    const quint64 newLength = queued->PartitionLength;
    QVERIFY2(newLength > 40960, qPrintable(QString::number(newLength)));

    // Both answers are registered before the trigger, as the boxes appear in the course of
    // applying: the first gets Apply, the second Close.
    BoxAnswerer answerer;
    answerer.answer("Apply");
    answerer.answer("Close");
    apply->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(answerer.seen().size() == 2 && !window->findChild<CCustomSplashScreen *>(), 60000);
    QVERIFY2(answerer.seen().at(1).texts.contains("1 operation has been executed successfully!"),
             qPrintable(answerer.titles()));

    QCOMPARE(binding.OpGetPendingCount(), 0);
    QVERIFY(!windowChild<CApplayNumTip>(window)->isVisible());
    QVERIFY(!apply->isEnabled());
    QVERIFY(!window->findChild<QAction *>("applyAction")->isEnabled());
    QVERIFY(window->isVisible());
    QCOMPARE(quint64(blockAt(bar, 2048)->getLength()), newLength);

    // The image: the table's entry has the new length, and the volume passes its checker.
    QFile file(image);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first partition entry begins at byte 446 of the boot sector; its start sector is at +8
    // and its sector count at +12, both little-endian.
    const QByteArray mbr = file.read(512);
    QCOMPARE(qFromLittleEndian<quint32>(mbr.constData() + 446 + 8), quint32(2048));
    QCOMPARE(qFromLittleEndian<quint32>(mbr.constData() + 446 + 12), quint32(newLength));
    QVERIFY(file.seek(2048ll * 512));
    const QString volume = dir.filePath("volume.img");
    {
        QFile out(volume);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Copies just the partition, in pieces of up to 1 MiB with a shorter last one if needed,
        // so the file system begins at byte 0 of the new file. An empty read fails the test
        // instead of looping forever.
        for (quint64 done = 0; done < newLength * 512;) {
            const QByteArray chunk = file.read(qMin<qint64>(1 << 20, qint64(newLength * 512 - done)));
            QVERIFY(!chunk.isEmpty());
            QCOMPARE(out.write(chunk), qint64(chunk.size()));
            done += quint64(chunk.size());
        }
    }
    QByteArray report;
    // The -f option forces a full check even if the volume is marked clean, and -n keeps it
    // read-only, so errors are reported through the exit code and not repaired.
    QVERIFY2(run(fsck, {"-f", "-n", volume}, QByteArray(), &report), report.constData());
}

TESSARY_TEST_CLASS(TestMainWindowEndToEnd)
#include "TestMainWindowEndToEnd.moc"
