/*
 * Checks the main window as a user would see it, through a MainWindowBench that init() fetches and
 * resets before each test. Menus, tool bar and start states are read straight from the widgets,
 * with actions looked up by object name. Resizing, toggles and commands are driven by resize(),
 * trigger() or an emitted signal, and observed through signal spies, the settings file, a URL
 * handler or a recording library. The window outlives the single test, so tests that change its
 * size or minimum capture their results, put the window back and only then compare, because a
 * failed comparison returns from the function at once.
 */
#include "CApplayNumTip.h"
#include "CCommFunction.h"
#include "CDiskBar.h"
#include "CDiskInfoTableView.h"
#include "CDiskLayoutMain.h"
#include "CMainWindow.h"
#include "CUpdateDll.h"
#include "Globals.h"
#include "MainWindowBench.h"
#include "TestRegistry.h"
#include "../dialogs/WindowChild.h"

#include <QAction>
#include <QDesktopServices>
#include <QLibrary>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

namespace {

// Texts of a menu's entries; "|" for a separator, "name>" for a submenu.
QStringList entries(QMenu *menu)
{
    // Every entry keeps its position, so comparing the returned list checks the order and catches
    // missing or extra entries as well.
    QStringList texts;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            texts << "|";
        else if (a->menu())
            texts << a->text() + ">";
        else
            texts << a->text();
    }
    return texts;
}

// Matches the title exactly among the top-level menus and returns null when none fits. entries()
// dereferences its argument, so the title has to exist before the result is passed on.
QMenu *menuNamed(CMainWindow *window, const QString &title)
{
    for (QAction *a : window->menuBar()->actions()) {
        if (a->text() == title)
            return a->menu();
    }
    return nullptr;
}

// Catches what the window hands to the desktop's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Handlers are registered for the whole process and called by slot name through the
    // meta-object, which is why open() has to be a slot taking a QUrl.
    UrlCatcher()
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    // Gives both schemes back to the desktop's own handling, so the redirection lasts only as long
    // as the catcher is in scope.
    ~UrlCatcher() override
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    // In order of arrival. helpLinks() compares the whole list, so a link opened twice fails as
    // much as a wrong one.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

// The window as it is built: menus, tool bar, the states its actions start in, how it lays
// out at each width, the view toggles and the commands that write settings or open links.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs the private slots as tests, with init() ahead of each test and each data row. A
    // slot ending in _data supplies the rows for the slot of the same name and is not a test
    // itself.
    void init();
    void menusInOrder();
    void actionsWithoutMenuStillExist();
    void toolBar();
    void startsWithNothingSelected();
    void widthRules_data();
    void widthRules();
    void viewToggles_data();
    void viewToggles();
    void partitionListOffFitsTheWindow_data();
    void partitionListOffFitsTheWindow();
    void checkUpdateAtStartupWritesTheSetting();
    void helpLinks_data();
    void helpLinks();
    void checkForUpdateIsForced();
    void contextMenus_data();
    void contextMenus();

private:
    // Set again by init() for each test and not deleted by this class. It is null only when init()
    // skips the test.
    MainWindowBench *b = nullptr;
};

// A skip here also skips the test function that would follow, so the tests use b without checking
// it.
void TestMainWindow::init()
{
    b = MainWindowBench::get();
    if (!b)
        QSKIP("this process made its main window over another engine");
    // Called for each data row too, so a row does not build on the selection or the pending
    // operations of the row before.
    b->reset();
}

void TestMainWindow::menusInOrder()
{
    QStringList titles;
    for (QAction *a : b->window->menuBar()->actions())
        titles << a->text();
    // Compared before any menu is looked up by title: if a title were missing, the test would end
    // here instead of passing a null menu to entries().
    QCOMPARE(titles, (QStringList{"General", "View", "Disk", "Partition", "Wizard", "Help"}));

    QCOMPARE(entries(menuNamed(b->window, "General")), (QStringList{"Apply", "Undo", "Discard", "|", "Exit"}));
    QCOMPARE(entries(menuNamed(b->window, "View")),
             (QStringList{"Toolbar", "Operation Panel", "Legend", "Partition List", "Disk Information"}));
    QCOMPARE(entries(menuNamed(b->window, "Disk")), (QStringList{"Delete All Partitions", "Copy"}));
    QCOMPARE(entries(menuNamed(b->window, "Partition")),
             (QStringList{"Create", "Format", "Delete", "|", "Resize/Move", "|", "Copy", "|", "Explore", "|", "Advanced>"}));
    // The submenu is not on the menu bar, so menuNamed() cannot find it; its object name is used
    // instead.
    QMenu *advanced = b->window->findChild<QMenu *>("advancedMenu");
    QCOMPARE(entries(advanced), (QStringList{"Change Label", "Change Drive Letter", "Convert", "Set Active",
                                             "Check Partition", "Hide/Unhide"}));
    QCOMPARE(entries(menuNamed(b->window, "Wizard")),
             (QStringList{"Delete Partition Wizard", "Create Partition Wizard", "Resize Partition Wizard", "|",
                          "Copy Partition Wizard", "Recover Partition Wizard"}));
    QCOMPARE(entries(menuNamed(b->window, "Help")),
             (QStringList{"Online Help", "Support Center", "Contact Customer Service", "|", "Check for Update",
                          "Check Update at Startup", "|", "About"}));
    // The Disk menu's Copy is the disk copy, the Partition menu's the partition copy.
    QCOMPARE(menuNamed(b->window, "Disk")->actions().at(1), b->action("diskCopyAction"));
    // Separators count as actions: Create 0, Format 1, Delete 2, separator 3, Resize/Move 4,
    // separator 5, Copy 6.
    QCOMPARE(menuNamed(b->window, "Partition")->actions().at(6), b->action("copyPartitionAction"));
    QCOMPARE(b->action("deleteWizardAction")->statusTip(), QString("celete partition wizard"));
    QCOMPARE(b->action("changeDriveLetterAction")->statusTip(), QString("change driver letter"));
}

// These actions are created with the window but placed in no menu. The test pins both halves: the
// lookup by name succeeds, and no menu contains the action.
void TestMainWindow::actionsWithoutMenuStillExist()
{
    for (const char *name : {"topAction", "bottomAction", "recoverAction", "bootCdAction", "splitAction", "mergeAction",
                             "mergeWizardAction", "splitWizardAction"}) {
        QAction *a = b->action(name);
        QVERIFY2(a, name);
        // findChildren() searches recursively, so submenus and context menus below the window are
        // covered along with the menu bar's menus.
        for (QMenu *menu : b->window->findChildren<QMenu *>())
            QVERIFY2(!menu->actions().contains(a), name);
    }
    // Of the top and bottom actions, the top one is the checked one at the start.
    QVERIFY(b->action("topAction")->isChecked());
    QVERIFY(!b->action("bottomAction")->isChecked());
    QVERIFY(!b->action("splitAction")->icon().isNull());
    QVERIFY(!b->action("mergeAction")->icon().isNull());
    // No action has a keyboard shortcut.
    for (QAction *a : b->window->findChildren<QAction *>())
        QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->text()));
}

// Compares texts and tips separately: separators appear in the texts but have no tip of their own
// to check, so 13 entries with 3 separators give 10 tips.
void TestMainWindow::toolBar()
{
    QToolBar *bar = b->window->findChild<QToolBar *>("toolBar");
    QVERIFY(bar);
    QStringList texts;
    QStringList tips;
    for (QAction *a : bar->actions()) {
        texts << (a->isSeparator() ? QString("|") : a->text());
        if (!a->isSeparator())
            tips << a->toolTip();
    }
    QCOMPARE(texts, (QStringList{"Undo", "Discard", "Apply", "|", "Resize", "Create", "Delete", "Format", "|", "Copy",
                                 "Recover", "|", "Wizard Mode"}));
    QCOMPARE(tips, (QStringList{"Undo last operation", "Discard all pending operations", "Apply pending operations",
                                "Resize partition", "Create partition", "Delete partition", "Format partition",
                                "Copy disk or partition", "Recover lost partition", "Switch to Wizard Mode"}));
    // The tool bar's buttons are its own, not the menus' actions.
    QVERIFY(bar->actions().at(0) != b->action("undoAction"));
    // Wizard Mode is found both as the last entry of the bar and by its object name, and the two
    // must be the same action.
    QCOMPARE(bar->actions().last(), b->action("wizardModeAction"));
    QCOMPARE(b->action("wizardModeAction")->priority(), QAction::HighPriority);
    QCOMPARE(bar->iconSize(), QSize(63, 65));
    QCOMPARE(bar->height(), 69);
    QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QVERIFY(!bar->isMovable());
}

// Relies on reset() leaving no row selected and no operation queued, the state a freshly started
// window is in.
void TestMainWindow::startsWithNothingSelected()
{
    // The list is compared as a whole, so any further action enabled without a selection fails.
    // Recover remains because it needs no selected row.
    QCOMPARE(b->enabledSelectionActions(), QStringList{"toolbarRecover"});
    // Menu and tool bar have separate actions for undo, apply and discard, so enabling or
    // disabling one does not carry over to the other and both sets are checked.
    for (const char *name : {"undoAction", "applyAction", "discardAction", "toolbarUndo", "toolbarApply", "toolbarDiscard"})
        QVERIFY2(!b->action(name)->isEnabled(), name);
    for (const char *name : {"exitAction", "wizardModeAction", "deleteWizardAction", "aboutAction", "helpAction"})
        QVERIFY2(b->action(name)->isEnabled(), name);
    // With nothing pending there is no number to show, so the badge stays hidden.
    QVERIFY(!windowChild<CApplayNumTip>(b->window)->isVisible());
    QCOMPARE(b->window->windowTitle(), QString("Corvane Tessary Free"));
    QCOMPARE(b->window->minimumSize(), QSize(800, 600));
}

// The limit of 800 belongs to the wide side: at 800 the scroll bar is off, while 700 turns it on
// and is stored as 800, not as 700.
void TestMainWindow::widthRules_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("storedWidth");
    QTest::addColumn<int>("policy");

    QTest::newRow("below 800: scroll bar on, 800 stored") << 700 << 800 << int(Qt::ScrollBarAlwaysOn);
    QTest::newRow("exactly 800") << 800 << 800 << int(Qt::ScrollBarAlwaysOff);
    QTest::newRow("wide") << 1200 << 1200 << int(Qt::ScrollBarAlwaysOff);
}

// Resizes the window, reads everything the resize changed, restores the window and compares last.
void TestMainWindow::widthRules()
{
    QFETCH(int, width);
    QFETCH(int, storedWidth);
    QFETCH(int, policy);

    // The disk map's own minimum is wider than 800; let the window go below it for this case.
    windowChild<CDiskLayoutMain>(b->window)->setMinimumSize(1, 1);
    b->window->setMinimumSize(0, 0);
    // Starting from 1024 makes the second resize a real change in every row, since none of the
    // rows uses that width. The spies are created after this step and so do not record it.
    b->window->resize(1024, 700);
    QTRY_COMPARE(b->window->width(), 1024);
    QSignalSpy list(b->window, &CMainWindow::sendPartitionList);
    QSignalSpy panel(b->window, &CMainWindow::sendActionPanel);
    b->window->resize(width, 650);
    QTRY_COMPARE(b->window->width(), width);

    // The values are read before the window is restored, because the resize back to 1024 would
    // overwrite the stored sizes and move the badge.
    const int shownPolicy = int(windowChild<CDiskLayoutMain>(b->window)->getScrollArea()->horizontalScrollBarPolicy());
    const int layoutWidth = CCommFunction::instance()->getLayoutWidth();
    const int height = CCommFunction::instance()->getWindowHeight();
    const QPoint corner = b->window->findChild<QToolBar *>("toolBar")->geometry().topLeft();
    const QRect badge = windowChild<CApplayNumTip>(b->window)->geometry();
    // Puts back the 800 x 600 minimum that startsWithNothingSelected() expects, and the disk map's
    // own minimum with it.
    b->window->setMinimumSize(800, 600);
    windowChild<CDiskLayoutMain>(b->window)->setMinimumSize(0, 0);
    b->window->resize(1024, 700);

    QCOMPARE(shownPolicy, policy);
    QCOMPARE(layoutWidth, storedWidth);
    QCOMPARE(height, 650);
    // Both views hear the checked state of their toggle.
    QVERIFY(list.count() >= 1);
    QCOMPARE(list.last().at(0).toBool(), true);
    QCOMPARE(panel.last().at(0).toBool(), true);
    // The badge follows the tool bar's corner: with the corner at (0, 20) it would be a 15 x 15
    // square at (178, 27).
    QCOMPARE(badge, QRect(corner.x() + 178, corner.y() + 7, 15, 15));
}

// Signals are given by name so that one test body serves all four toggles. Each name must match a
// signal of the window that takes a single bool.
void TestMainWindow::viewToggles_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("signal");

    QTest::newRow("operation panel") << "operationPanelAction" << "sendActionPanel";
    QTest::newRow("legend") << "legendAction" << "sendActionLegend";
    QTest::newRow("partition list") << "partitionListAction" << "sendPartitionList";
    QTest::newRow("disk information") << "diskInformationAction" << "sendDiskinformation";
}

void TestMainWindow::viewToggles()
{
    QFETCH(QString, action);
    QFETCH(QString, signal);

    // The leading "2" is the code the SIGNAL() macro puts before a signature, which the string
    // form of QSignalSpy expects: "sendActionPanel" becomes "2sendActionPanel(bool)".
    const QByteArray signature = QMetaObject::normalizedSignature(("2" + signal + "(bool)").toLatin1());
    QSignalSpy spy(b->window, signature.constData());
    QAction *a = b->action(action.toLatin1());
    // Two triggers bring the toggle back to its checked state, so the view is left as it was
    // found. The signals must carry the new state each time: false first, then true.
    a->trigger();
    a->trigger();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QCOMPARE(spy.at(1).at(0).toBool(), true);
    QVERIFY(a->isChecked());
}

void TestMainWindow::partitionListOffFitsTheWindow_data()
{
    QTest::addColumn<bool>("ownMinimum");
    QTest::newRow("window with its 800 x 600 minimum") << true;
    // Without a minimum of its own the window takes its layout's: it must not grow from it.
    QTest::newRow("window without a minimum of its own") << false;
}

// Switches the partition list off, lets the layout settle and measures, then switches it on again
// before comparing, so a failure does not leave the list hidden for later tests.
void TestMainWindow::partitionListOffFitsTheWindow()
{
    QFETCH(bool, ownMinimum);
    CMainWindow *w = b->window;
    CDiskLayoutMain *layout = windowChild<CDiskLayoutMain>(w);
    if (!ownMinimum)
        w->setMinimumSize(0, 0);
    w->resize(1024, 700);
    QTRY_COMPARE(w->size(), QSize(1024, 700));

    QAction *list = b->action("partitionListAction");
    list->trigger();
    // Each layout pass that grew the window would post the next one.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const QSize size = w->size();
    // The measured widgets have different parents, so their own y values cannot be compared;
    // mapping each to the window gives them one coordinate system.
    auto top = [w](QWidget *part) { return part->mapTo(w, QPoint(0, 0)).y(); };
    QWidget *area = layout->getScrollArea();
    QWidget *legend = windowChild<QFrame>(layout, "legendFrame");
    QWidget *info = windowChild<QFrame>(layout, "infoBarFrame");
    // Has to end up above 400 and at most 700 - 175 = 525.
    const int areaHeight = area->height();
    const int areaBottom = top(area) + area->height();
    const int legendTop = top(legend);
    const int legendHeight = legend->height();
    const int legendNeeds = legend->minimumSizeHint().height();
    const int infoBottom = top(info) + info->height();
    // The second trigger shows the list again and leaves the action checked. The size is restored
    // after it, once the measurements are taken.
    list->trigger();
    w->setMinimumSize(800, 600);
    w->resize(1024, 700);
    QTRY_COMPARE(w->size(), QSize(1024, 700));

    QCOMPARE(size, QSize(1024, 700));
    // Legend and information bar stay whole, below the bar area and inside the window.
    QVERIFY2(areaBottom <= legendTop, qPrintable(QString("%1 > %2").arg(areaBottom).arg(legendTop)));
    QVERIFY2(legendHeight >= legendNeeds, qPrintable(QString("%1 < %2").arg(legendHeight).arg(legendNeeds)));
    QVERIFY2(infoBottom <= size.height(), qPrintable(QString::number(infoBottom)));
    // The bar area takes the rest, up to the window height less 175.
    QVERIFY2(areaHeight <= 700 - 175 && areaHeight > 400, qPrintable(QString::number(areaHeight)));
}

// The stored value is the reverse of the check mark: unchecking writes 1 and checking writes 0.
void TestMainWindow::checkUpdateAtStartupWritesTheSetting()
{
    QAction *a = b->action("startUpAction");
    // No settings file: isCheckUpdate reads 0, which means "check at every start".
    QVERIFY(a->isCheckable());
    QVERIFY(a->isChecked());
    a->trigger();
    // Created after the first trigger and independent of the window's own access, so it reads what
    // was really written to the file.
    QSettings after(MainWindowBench::iniPath(), QSettings::IniFormat);
    QCOMPARE(after.value("isCheckUpdate").toString(), QString("1"));
    a->trigger();
    // Picks up what the second trigger wrote; without it the comparison could see the value read
    // earlier.
    after.sync();
    QCOMPARE(after.value("isCheckUpdate").toString(), QString("0"));
}

void TestMainWindow::helpLinks_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("link");  // 0 help, 3 support centre, 4 customer service, -1 boot CD

    QTest::newRow("online help") << "helpAction" << 0;
    QTest::newRow("support center") << "supportAction" << 3;
    QTest::newRow("customer service") << "customerAction" << 4;
    QTest::newRow("bootable CD") << "bootCdAction" << -1;
}

void TestMainWindow::helpLinks()
{
    QFETCH(QString, action);
    QFETCH(int, link);

    // Three different addresses, so an action wired to the wrong link is noticed.
    G_HelpUrl = "https://help.example/tessary";
    G_SupportCenterUrl = "https://support.example/center";
    G_CustomerServiceUrl = "https://support.example/contact";
    const QString expected = link == 0 ? G_HelpUrl
                             : link == 3 ? G_SupportCenterUrl
                             : link == 4 ? G_CustomerServiceUrl
                                         : CCommFunction::instance()->getBootDiskUrl();
    // Guards the boot CD row, whose address comes from CCommFunction: the catcher handles only
    // http and https, and anything else would go past it to the desktop.
    QVERIFY(expected.startsWith("http"));
    UrlCatcher catcher;
    b->action(action.toLatin1())->trigger();
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(expected)});
}

// Loads a recording library as the update library and looks at what the menu command calls in it.
void TestMainWindow::checkForUpdateIsForced()
{
    QCOMPARE(G_UpdateDll.LoadDll(QStringLiteral(TESSARY_UPDATE_RECORDER)), 0);
    // Names the same library that LoadDll() loaded, so the function resolved from it reports on
    // the calls the window makes.
    QLibrary recorder(QStringLiteral(TESSARY_UPDATE_RECORDER));
    using Counts = void (*)(int *, int *, int *, int *);
    // resolve() returns an untyped function pointer and null if the name is not exported, hence
    // the cast to the matching signature and the check after it.
    auto counts = reinterpret_cast<Counts>(recorder.resolve("RecorderCounts"));
    QVERIFY(counts);
    int init = 0, uninit = 0, before = 0, mode = -1;
    // The library keeps counting across calls, so the test compares a difference: 3 checks before
    // must become 4 after. The first two counts are fetched only because the function fills all
    // four.
    counts(&init, &uninit, &before, &mode);
    b->action("checkUpdateAction")->trigger();
    int after = 0;
    counts(&init, &uninit, &after, &mode);
    QCOMPARE(after, before + 1);
    QCOMPARE(mode, 1);
}

void TestMainWindow::contextMenus_data()
{
    QTest::addColumn<int>("source");  // 0 table row of a partition, 1 table disk row, 2 bar block, 3 bar caption
    QTest::addColumn<QString>("menu");

    QTest::newRow("table, partition row") << 0 << "partitionMenu";
    QTest::newRow("table, disk row") << 1 << "diskMenu";
    QTest::newRow("bar, block") << 2 << "partitionMenu";
    QTest::newRow("bar, caption") << 3 << "diskMenu";
}

// Emits the views' signals directly, without mouse events, so what is tested is the window's
// reaction: which menu opens and where.
void TestMainWindow::contextMenus()
{
    QFETCH(int, source);
    QFETCH(QString, menu);

    // QMenu moves a popup that would leave the screen, so the point has to leave room for the
    // whole menu or the position comparison fails.
    const QPoint at(300, 260);
    // The second bar, so the bench needs at least two disks; the emitted bar signals carry the
    // index 1 as well.
    CDiskBar *bar = windowChild<CDiskLayoutMain>(b->window)->getDiskBarList().at(1);
    switch (source) {
    case 0: emit CDiskInfoTableView::instance()->popupMenu(1, at); break;
    case 1: emit CDiskInfoTableView::instance()->popupDiskMenu(0, at); break;
    case 2: emit bar->RClickedWidget(1, at); break;
    default: emit bar->RClickedBarLabel(1, at); break;
    }
    QMenu *shown = b->window->findChild<QMenu *>(menu);
    // Polls through the event loop, so a menu that opens a little later is accepted too.
    QTRY_VERIFY(shown->isVisible());
    QCOMPARE(shown->pos(), at);
    // Hidden before the final loop, which then fails on any other menu that opened along with the
    // expected one.
    shown->hide();
    for (QMenu *other : b->window->findChildren<QMenu *>())
        QVERIFY2(!other->isVisible(), qPrintable(other->objectName()));
}

TESSARY_TEST_CLASS(TestMainWindow)
#include "TestMainWindow.moc"
