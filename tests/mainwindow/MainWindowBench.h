#ifndef MAINWINDOWBENCH_H
#define MAINWINDOWBENCH_H

#include "CGetDiskInfo.h"
#include "CMainWindow.h"
#include "CWindowOpener.h"
#include "FakeEngine.h"

#include <QString>
#include <QStringList>

#include <vector>

class QAction;

// The one main window of a test process, over the in-process engine. The window and the
// panels it holds are singletons that live to the end of the process, so every test class
// shares this bench and calls reset() first.
//
// Disks, as the engine reports them (sectors; record index in brackets):
//   disk 0 (id 0), 64 GiB: [0] C: NTFS "SYSTEM" System+Boot  2048     .. +16777216
//                          [1] D: NTFS "DATA"                16779264 .. +41943040
//                          [2] free                          58722304 .. +75495424
//   disk 1 (id 1), 32 GiB: [0] E: FAT16 "GAMES"              2048     .. +2097152
//                          [1] free                          2099200  .. +65009664
struct MainWindowBench {
    FakeEngine engine;
    CGetDiskInfo binding;
    CMainWindow *window = nullptr;

    // Null when this process made its main window over another engine (an earlier class
    // of an all-classes run); the caller skips then. winPE is G_WinPEMode for the window.
    static MainWindowBench *get(int winPE = 0);
    // For a class that makes the window itself, over another engine: false when this
    // process already made it; afterwards get() returns null.
    static bool claimWindow();

    static std::vector<PartitionInfo> disk0();
    static std::vector<PartitionInfo> disk1();

    // Closes every window a command would open at once, as if cancelled (the bench's default,
    // so no test waits on a modal window it did not expect).
    static CWindowOpener::Handler quietStandIn();

    // Starting disks, nothing pending, no masks, startMode 0, window shown and
    // refreshed (so no selection); the windows the commands open are the quiet stand-in.
    void reset();
    // Re-reads the engine's disks into the cache and refreshes the window, as after a queue change.
    void reload();
    // Queues n operations through the binding, each followed by the refresh.
    void queue(int n);
    // Selects a table row: part -1 the disk's own row, else that record.
    void select(int disk, int part);

    QAction *action(const char *objectName) const;
    // The window the command opens for the window's current selection; that window itself
    // stays closed. An empty class when it opens none.
    static CWindowOpener::Request opens(CMainWindow *window, void (CMainWindow::*command)());
    // Object names of the enabled selection-bound actions (menus and tool bar), sorted.
    QStringList enabledSelectionActions() const;
    QStringList calls(const QString &operation) const;

    static QString iniPath();
    static void writeStartMode(int mode);

private:
    MainWindowBench() = default;
    static int s_winPE;
};

#endif // MAINWINDOWBENCH_H
