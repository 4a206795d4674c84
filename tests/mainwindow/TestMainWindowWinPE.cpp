#include "CMainWindow.h"
#include "MainWindowBench.h"
#include "TestRegistry.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

// In WinPE mode there is no browser and no updater: the Help menu holds About alone.
class TestMainWindowWinPE : public QObject
{
    Q_OBJECT
private slots:
    void helpMenuHoldsAboutAlone();
};

void TestMainWindowWinPE::helpMenuHoldsAboutAlone()
{
    MainWindowBench *b = MainWindowBench::get(1);
    if (!b)
        QSKIP("this process made its main window outside WinPE mode");
    QMenu *help = b->window->menuBar()->actions().last()->menu();
    QCOMPARE(b->window->menuBar()->actions().last()->text(), QString("Help"));
    QCOMPARE(help->actions().size(), 1);
    QCOMPARE(help->actions().at(0)->text(), QString("About"));
    // The other menus are as in a normal start.
    QCOMPARE(b->window->menuBar()->actions().size(), 6);
}

TESSARY_TEST_CLASS(TestMainWindowWinPE)
#include "TestMainWindowWinPE.moc"
