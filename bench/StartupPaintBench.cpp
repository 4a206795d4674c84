// How long the program takes from loading the engine to a painted main window on 16 disks of
// 128 mixed partitions (FAT16, ext4, NTFS), the way main() starts it: the engine reads every
// disk, the window asks the engine for every block's actions and size limits, and the first
// frame is painted. Cold (the images' pages dropped) and warm.
//
// Usage: velnar_startupbench [workdir [cold|warm]]   (default $TMPDIR or /tmp; about 4 GiB of
// sparse images holding some 200 MiB in workdir/velnar-startupbench). Without a mode: made,
// started cold and deleted. cold makes them, drops their cached pages and keeps them; warm
// starts on the images an earlier run kept, cached. Runs on the offscreen platform unless
// another is asked for with QT_QPA_PLATFORM; VELNAR_LIBRARY names another build of the engine.
#include "CGetDiskInfo.h"
#include "CMainWindow.h"
#include "CDiskWidget.h"
#include "Globals.h"
#include "MixedDisks.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Notes when a partition block was last painted.
class PaintWatch : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<CDiskWidget *>(watched)) {
            ++blocksPainted;
            lastPaint = clock.elapsed();
        }
        return false;
    }
    QElapsedTimer clock;
    qint64 lastPaint = -1;
    int blocksPainted = 0;
};

void dropCache(const std::vector<std::string> &paths)
{
    for (const std::string &path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

struct Figures {
    qint64 engine = 0, window = 0, painted = 0;
    int blocks = 0;
};

// One start: the engine binding as main() makes it, then the main window, shown and painted.
Figures start(const QString &library)
{
    Figures f;
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    watch.clock.start();
    auto *binding = new CGetDiskInfo;
    G_PVL = binding;
    if (binding->LoadDll(library) != 0 || binding->Init() != 0) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(library));
        std::exit(1);
    }
    binding->getDisk_PartInfo();
    binding->OpGetDiskPhyscialInfo();
    f.engine = watch.clock.elapsed();
    CMainWindow *window = CMainWindow::instance();
    f.window = watch.clock.elapsed();
    window->showMaximized();
    if (!QTest::qWaitForWindowExposed(window))
        std::fprintf(stderr, "the window was never shown\n");
    // Painted when the event queue runs dry after the blocks were painted.
    while (watch.blocksPainted == 0 || QCoreApplication::eventDispatcher()->hasPendingEvents())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    f.painted = watch.lastPaint;
    f.blocks = watch.blocksPainted;
    qApp->removeEventFilter(&watch);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);

    const char *tmp = std::getenv("TMPDIR");
    const std::string work = std::string(argc > 1 ? argv[1] : tmp && *tmp ? tmp : "/tmp") + "/velnar-startupbench";
    // One window per process is all CMainWindow allows: a warm start is a second run.
    const std::string mode = argc > 2 ? argv[2] : "";
    const bool warm = mode == "warm";
    setenv("PATH", (std::string(std::getenv("PATH") ? std::getenv("PATH") : "") + ":/usr/sbin:/sbin").c_str(), 1);

    std::vector<std::string> disks;
    QStringList paths;
    for (int i = 0; i < 16; ++i) {
        disks.push_back(work + "/mixed" + std::to_string(i) + ".img");
        paths << QString::fromStdString(disks.back());
    }
    if (!warm || ::access(disks.back().c_str(), F_OK) != 0) {
        std::fprintf(stderr, "making 16 disks of 128 partitions...\n");
        bench::shell("rm -rf '" + work + "' && mkdir -p '" + work + "'");
        const std::vector<bench::Template> kinds = bench::mixedTemplates(work);
        for (int i = 0; i < 16; ++i)
            bench::makeMixedDisk(work, i, kinds);
    }
    qputenv("VELNAR_DISKS", paths.join(QLatin1Char(':')).toLocal8Bit());

    if (!warm)
        dropCache(disks);
    // The program's log goes to "log" under the current folder: the images' folder, not the
    // caller's.
    if (::chdir(work.c_str()) != 0)
        std::fprintf(stderr, "cannot enter %s\n", work.c_str());
    // Another build of the engine can be compared on the same disks.
    const QString library = qEnvironmentVariableIsSet("VELNAR_LIBRARY") ? qEnvironmentVariable("VELNAR_LIBRARY")
                                                                         : QStringLiteral(VELNAR_LIBRARY);
    const Figures f = start(library);
    std::printf("start-up, 16 disks x 128 mixed partitions, %s:  engine read %5.3f s   window made %5.3f s   "
                "painted %5.3f s   (%d blocks painted)\n",
                warm ? "warm" : "cold", f.engine / 1000.0, f.window / 1000.0, f.painted / 1000.0, f.blocks);
    std::fflush(stdout);
    if (mode.empty()) {
        ::chdir("/");
        bench::shell("rm -rf '" + work + "'");
    }
    std::_Exit(0); // the window and the engine hold each other to the end; nothing to tidy
}
