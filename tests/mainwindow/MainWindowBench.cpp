/*
 * Builds one main window over a fake engine and hands it to the tests of a process. get() fills
 * the engine, installs it into the binding, publishes the binding and then makes the window.
 * reset() puts the same objects back to the starting disks between tests. The remaining helpers
 * drive the window or read back what it opened, enabled or asked of the engine.
 */
#include "MainWindowBench.h"

#include "CCommFunction.h"
#include "CDiskInfoTableView.h"
#include "CMainWindow.h"
#include "Globals.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QtTest>

#include <algorithm>

namespace {

// Set by whichever of get() and claimWindow() comes first; the other then refuses, since
// CMainWindow is a singleton tied to the engine it was made over.
bool s_windowMade = false;

// Every action whose enabled state a selection decides.
const char *const kSelectionActions[] = {
    "resizeAction",     "createAction",        "deleteAction",         "formatAction",  "splitAction",
    "mergeAction",      "copyPartitionAction", "exploreAction",        "convertAction", "changeLabelAction",
    "changeDriveLetterAction", "hideAction",   "setActiveAction",      "checkAction",   "diskCopyAction",
    "deleteAllAction",  "recoverAction",       "toolbarResize",        "toolbarCreate", "toolbarDelete",
    "toolbarFormat",    "toolbarCopy",         "toolbarRecover",
};

} // namespace

int MainWindowBench::s_winPE = 0;

bool MainWindowBench::claimWindow()
{
    if (s_windowMade)
        return false;
    s_windowMade = true;
    return true;
}

MainWindowBench *MainWindowBench::get(int winPE)
{
    static MainWindowBench *bench = nullptr;
    // The mode of the first call holds for the process: after get(0), get(1) returns null.
    if (bench)
        return s_winPE == winPE ? bench : nullptr;
    if (s_windowMade)
        return nullptr;
    // Never deleted: the window and its singletons hold the binding to the end of the process.
    bench = new MainWindowBench;
    s_winPE = winPE;
    bench->engine.addDisk(0, 64ull << 30).records = disk0();
    bench->engine.addDisk(1, 32ull << 30).records = disk1();
    // The disks must be in the engine and the engine in the binding before the binding is
    // initialised and reads them.
    bench->engine.installInto(bench->binding);
    bench->binding.Init();
    bench->binding.getDisk_PartInfo();
    bench->binding.OpGetDiskPhyscialInfo();
    G_PVL = &bench->binding;
    G_WinPEMode = winPE;
    // Settings left by an earlier run must be gone before the window is constructed.
    QFile::remove(iniPath());
    s_windowMade = true;
    bench->window = CMainWindow::instance();
    // Installed before the window is shown, so a window opened from here on is answered with 0.
    CWindowOpener::setHandler(quietStandIn());
    bench->window->resize(1024, 700);
    bench->window->show();
    QTest::qWaitForWindowExposed(bench->window);
    return bench;
}

// Each record starts where the one before ends: 2048 + 16777216 = 16779264. The last ends at
// 58722304 + 75495424 = 134217728 sectors, which is 64 GiB at 512 bytes each.
std::vector<PartitionInfo> MainWindowBench::disk0()
{
    return {FakeEngine::record(0, 1, 2048, 16777216, PSI_NTFS, 'C', u"SYSTEM", 8000000, PC_Primary,
                               PA_System | PA_Boot),
            FakeEngine::record(0, 2, 16779264, 41943040, PSI_NTFS, 'D', u"DATA", 30000000),
            FakeEngine::record(0, 3, 58722304, 75495424, PSI_Unallocated)};
}

std::vector<PartitionInfo> MainWindowBench::disk1()
{
    return {FakeEngine::record(1, 1, 2048, 2097152, PSI_FAT16, 'E', u"GAMES", 1000000),
            FakeEngine::record(1, 2, 2099200, 65009664, PSI_Unallocated)};
}

CWindowOpener::Handler MainWindowBench::quietStandIn()
{
    return [](const CWindowOpener::Request &, const CWindowOpener::Window &) { return 0; };
}

void MainWindowBench::reset()
{
    G_PVL = &binding;
    // Pending operations go first, then the records and sizes are replaced, since a test may have
    // changed either.
    binding.OpDiscardAll();
    engine.disks[0].records = disk0();
    engine.disks[1].records = disk1();
    engine.disks[0].geometry.DiskSize = 64ull << 30;
    engine.disks[1].geometry.DiskSize = 32ull << 30;
    engine.actionMask = 0;
    engine.diskActionMask = 0;
    engine.setResult("QuerySupportActions", 0);
    engine.setResult("QueryDiskSupportActions", 0);
    engine.setCallbacks("OpCommit", {});
    CCommFunction::instance()->setMsgBoxResult(0);
    CCommFunction::instance()->setRestartFlag(false);
    CWindowOpener::setHandler(quietStandIn());
    QFile::remove(iniPath());
    if (!window->isVisible()) {
        window->show();
        QTest::qWaitForWindowExposed(window);
    }
    // Comes last, so the refresh sees the restored records, masks and handler.
    reload();
}

void MainWindowBench::reload()
{
    binding.refreshAll();
    QCoreApplication::processEvents();
}

void MainWindowBench::queue(int n)
{
    for (int i = 0; i < n; ++i)
        binding.OpAddSetLabel(0, 2, u"X");
    QCoreApplication::processEvents();
}

void MainWindowBench::select(int disk, int part)
{
    CDiskInfoTableView::instance()->setSelectRow(disk, part);
}

QAction *MainWindowBench::action(const char *objectName) const
{
    return window->findChild<QAction *>(QLatin1String(objectName));
}

CWindowOpener::Request MainWindowBench::opens(CMainWindow *window, void (CMainWindow::*command)())
{
    CWindowOpener::Request opened;
    // The handler is swapped for this one command and then put back. It returns 0 without opening
    // anything; if the command asks for several windows, the last request is kept.
    const CWindowOpener::Handler before =
        CWindowOpener::setHandler([&opened](const CWindowOpener::Request &r, const CWindowOpener::Window &) {
            opened = r;
            return 0;
        });
    (window->*command)();
    CWindowOpener::setHandler(before);
    return opened;
}

QStringList MainWindowBench::enabledSelectionActions() const
{
    QStringList on;
    for (const char *name : kSelectionActions) {
        QAction *a = action(name);
        // A name the window has no action for is left out, just like a disabled action.
        if (a && a->isEnabled())
            on << QLatin1String(name);
    }
    on.sort();
    return on;
}

QStringList MainWindowBench::calls(const QString &operation) const
{
    QStringList found;
    for (const std::string &call : engine.callLog()) {
        const QString text = QString::fromStdString(call);
        // Matches the bare name or the name followed by a space and arguments, so "OpAdd" does not
        // pick up "OpAddSetLabel".
        if (text == operation || text.startsWith(operation + QLatin1Char(' ')))
            found << text;
    }
    return found;
}

QString MainWindowBench::iniPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/QtStartUp.ini");
}

void MainWindowBench::writeStartMode(int mode)
{
    // The destructor of settings writes the value out, so the file is up to date when this
    // returns.
    QSettings settings(iniPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("startMode"), mode);
}
