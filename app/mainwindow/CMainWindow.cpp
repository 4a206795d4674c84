/*
 * Builds the main window of the partition manager and ties its views to the operation queue held
 * by the engine behind G_PVL. A row chosen in the table arrives in opToorBar(), which stores the
 * selection and asks the engine which operations fit it; the answer switches the menu actions, the
 * tool buttons and the tree panel together. A command opens its dialog on the stored selection,
 * and an answer left in CCommFunction may then lead on to slotApply(). Commits run through one
 * reused CApplyOpDlg, whose signals start a splash and a polling timer. When the refresh is over,
 * the timer slot carries out what a question promised before the commit: open a wizard, switch
 * mode or close the window.
 */
#include "CMainWindow.h"
#include "PictureBrush.h"

#include "CAboutDialog.h"
#include "CApplayNumTip.h"
#include "CApplyOpDlg.h"
#include "CApplyOpTipDlg.h"
#include "CChangeDriverDialog.h"
#include "CChangeLetterDialog.h"
#include "CCommFunction.h"
#include "CCommitThread.h"
#include "CConfirmApplyDialog.h"
#include "CConfirmDialog.h"
#include "CConvertTypeDialog.h"
#include "CCreatePartitionDlg.h"
#include "CCustomSplashScreen.h"
#include "CDeletePartitionDlg.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskCopy.h"
#include "CDiskDeleteAllPartition.h"
#include "CDiskFindPartition.h"
#include "CDiskInfoTableView.h"
#include "CDiskLayoutMain.h"
#include "CDiskWidget.h"  // before CResizePartitionDlg.h: its QPointer members need the full type
#include "CErrorDialog.h"
#include "CExploreFileDialog.h"
#include "CFormatPartitionDlg.h"
#include "CGetDiskInfo.h"
#include "CHidePartitionDialog.h"
#include "CLeftTreeWidget.h"
#include "CLogInfo.h"
#include "ClonePartitionDlg.h"
#include "CModelSaveData.h"
#include "CPartitionCheckDialog.h"
#include "CPendActionNotifier.h"
#include "CResizePartitionDlg.h"
#include "CUpdateDll.h"
#include "CWindowOpener.h"
#include "CWizardCopyPartition.h"
#include "CWizardCreatPartition.h"
#include "CWizardDeletePartition.h"
#include "CWizardMergePartition.h"
#include "CWizardModeDialog.h"
#include "CWizardResizePartition.h"
#include "CWizardSplitPartition.h"
#include "Globals.h"
#include "MergePartitionDlg.h"
#include "SetActiveDialog.h"
#include "SplitPartitionDlg.h"
#include "UpdateThread.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDesktopWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace {

// Advances the refresh splash's fill. Program-wide and never reset: a later refresh goes on
// from where the last one stopped.
int s_refreshProgress = 5;

// Highest count that updatePendActionState() writes into the badge. With 21 operations the badge
// keeps its last number and visibility, while the buttons and the tree panel still follow the real
// count.
const int kPendingLimit = 20;

} // namespace

// Creates the window on the first call and hands out the same one afterwards. The constructor
// reads the disk lists and connects the engine's notifier just once, so both QApplication and
// G_PVL have to be ready before anyone calls this.
CMainWindow *CMainWindow::instance()
{
    static CMainWindow *window = new CMainWindow;
    return window;
}

// The order of the steps matters. Actions come before the menus and the tool bar that show them,
// the layout before the disk bars taken from it, and the tree, table and layout before the
// connections between them. Without an engine the window still comes up, with zero disks and empty
// lists.
CMainWindow::CMainWindow()
    : QMainWindow(nullptr)
    , m_selectedDisk(0)
    , m_selectedPart(0)
    , m_toWizardMode(false)
    , m_reopenDeleteWizard(false)
    , m_reopenCreateWizard(false)
    , m_reopenResizeWizard(false)
    , m_reopenCopyWizard(false)
    , m_reopenRecoverWizard(false)
    , m_hideMode(true)
    , m_canSetActive(false)
    , m_selectionKind(-1)
    , m_diskLayout(nullptr)
    , m_applyNumTip(nullptr)
    , m_applyOpDlg(nullptr)
    , m_pendingCount(0)
    , m_commFunction(nullptr)
    , m_diskCount(0)
    , m_refreshSplash(nullptr)
    , m_applyFromPrompt(false)
    , m_closeSplashFlag(false)
    , m_refreshTimer(nullptr)
{
    G_LogInfo.info(QStringLiteral("\r\n=============================================================")
                   + QStringLiteral("\r\n*********************MianWindow StartUp**********************")
                   + QStringLiteral("\r\n============================================================="));

    m_updateThread = new UpdateThread;

    // m_diskCount later limits connectDiskBars(), so without an engine it stays 0 and no bar is
    // wired.
    if (G_PVL) {
        m_diskCount = G_PVL->getDiskCount();
        m_partCountList = G_PVL->getPartCountList();
    }
    m_commFunction = CCommFunction::instance();

    setWindowTitle(tr("Corvane Tessary Free"));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon.ico")));

    // createActions() asks the same CCommFunction object for the update flag to set a check mark,
    // so the ini file is read first.
    m_commFunction->ReadIniFile();
    createActions();
    createMenus();
    createToolBars();
    m_selectedDisk = 0;
    m_selectedPart = 0;

    // This is a cached copy, indexed by disk and then by partition. The commands check their
    // selection against it, and slotSendToReloadModelAndBar() fetches it again after a change.
    if (G_PVL)
        m_diskPartList = G_PVL->getDiskPartList();

    m_diskLayout = new CDiskLayoutMain;
    m_diskBars = m_diskLayout->getDiskBarList();

    // The badge is a child of the window and not of the tool bar it appears on. That is why
    // resizeEvent() has to place it, and why hiding the tool bar must hide the badge separately.
    m_applyNumTip = new CApplayNumTip(this);
    m_applyNumTip->setNum(0);
    m_applyNumTip->hide();

    // With this policy QMainWindow's built-in context menu does not open. That menu could hide the
    // tool bar without changing the check mark of m_toolbarAction, which other methods read as the
    // tool bar's state.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    setCentralWidget(m_diskLayout);
    setMinimumSize(800, 600);
    // The minimum size set above has already enlarged the window, which is not shown yet, so
    // width() and height() are usable here. An 800 x 600 window on a 1920 x 1080 desktop lands at
    // 560, 240.
    const QRect desktop = QApplication::desktop()->geometry();
    move((desktop.width() - width()) / 2, (desktop.height() - height()) / 2);

    CLeftTreeWidget *tree = CLeftTreeWidget::instance();
    CDiskInfoTableView *table = CDiskInfoTableView::instance();
    connect(tree, &CLeftTreeWidget::sendToApply, this, &CMainWindow::slotApply);
    connect(tree, &CLeftTreeWidget::sendIsApply, this, &CMainWindow::slotSendToReloadModelAndBar);
    connect(tree, &CLeftTreeWidget::signalHiddenToolbar, this, &CMainWindow::slotSetToolbarHidden);
    connect(table, &CDiskInfoTableView::popupMenu, this, &CMainWindow::popUpAction);
    connect(table, &CDiskInfoTableView::popupDiskMenu, this, &CMainWindow::popUpDiskAction);
    // This connection carries the user's selection into the window; the stored disk and partition
    // that the commands use are set in that slot.
    connect(table, &CDiskInfoTableView::notifyToolbar, this, &CMainWindow::opToorBar);
    connect(table, &CDiskInfoTableView::sendToOpenExplore, this, &CMainWindow::slotExplore);
    connect(this, &CMainWindow::sendActionPanel, m_diskLayout, &CDiskLayoutMain::recvActionPanel);
    connect(this, &CMainWindow::sendActionLegend, m_diskLayout, &CDiskLayoutMain::recvActionLegend);
    connect(this, &CMainWindow::sendDiskLocation, m_diskLayout, &CDiskLayoutMain::recvDiskLocation);
    connect(this, &CMainWindow::sendPartitionList, m_diskLayout, &CDiskLayoutMain::recvPartitionList);
    connect(this, &CMainWindow::sendDiskinformation, m_diskLayout, &CDiskLayoutMain::recvDiskInformation);
    connect(this, &CMainWindow::sendLeftTreeWidget, tree, &CLeftTreeWidget::showhideTreeOppartition);
    connect(this, &CMainWindow::sendToModel, CModelSaveData::instance(), &CModelSaveData::reloadModel);
    connect(this, &CMainWindow::sendToDiskbarOnMainWindow, m_diskLayout, &CDiskLayoutMain::reloadDiskBar);
    connect(table, &CDiskInfoTableView::notifyDiskbar, m_diskLayout, &CDiskLayoutMain::setScrollAreaPos);
    connect(table, &CDiskInfoTableView::setNotifyToDisk, m_diskLayout, &CDiskLayoutMain::setScrollAreaPos);
    connectDiskBars();

    // The engine binding cannot reach the panel itself; it rings this bell after every change
    // of the queue. Direct, so the panel's own signals leave from the thread that changed the
    // queue and reach this window queued.
    if (G_PVL)
        connect(G_PVL->pendActionNotifier(), &CPendActionNotifier::sendPendActionChanged, tree,
                &CLeftTreeWidget::notifyPendActionChanged, Qt::DirectConnection);

    // One dialog serves every commit started from this window, so its three signals are connected
    // once here. Connecting them again before each commit would make the slots run several times
    // per signal.
    m_applyOpDlg = new CApplyOpDlg(this);
    connect(m_applyOpDlg, &CApplyOpDlg::sendStartRefresh, this, &CMainWindow::soltCommitStartRefresh);
    connect(m_applyOpDlg, &CApplyOpDlg::sendOpRefreshAction, this, &CMainWindow::soltCommitOpRefreshAction);
    connect(m_applyOpDlg, &CApplyOpDlg::sendapplyNumTip, this, &CMainWindow::soltOpApplyNumTip);

    G_LogInfo.info(QStringLiteral("[Mainwindow]"));
}

// Makes table and disk bars follow each other: a click on a bar selects the table row, and the
// table's notices move the highlight in every bar. The loop stops at the shorter of the disk count
// and the bar list. A second call on the same bars would double each connection, so that one click
// ran its slot twice.
void CMainWindow::connectDiskBars()
{
    CDiskInfoTableView *table = CDiskInfoTableView::instance();
    for (int i = 0; i < m_diskCount && i < m_diskBars.size(); ++i) {
        CDiskBar *bar = m_diskBars.at(i);
        connect(bar->m_label, &CDiskBarLabel::FocusMe, table, &CDiskInfoTableView::setSelectRow);
        connect(bar, &CDiskBar::RClickedWidget, this, &CMainWindow::popUpActionbar);
        connect(bar, &CDiskBar::RClickedBarLabel, this, &CMainWindow::popUpDiskActionbar);
        connect(bar, &CDiskBar::FocusWidget, table, &CDiskInfoTableView::setSelectRow);
        connect(table, &CDiskInfoTableView::notifyDiskbar, bar, &CDiskBar::WidgetFocusedIndex);
        connect(table, &CDiskInfoTableView::setNotifyToDisk, bar, &CDiskBar::BarLabelFocused);
    }
}

// Creates an action owned by the window and connects it by slot name. Such a connection is looked
// up at run time: a renamed slot still compiles here, but the action then does nothing except
// leave a warning in the debug output. The slot must therefore stay declared as a slot under
// exactly the name passed in.
QAction *CMainWindow::makeAction(const char *name, const QString &text, const QString &tip, const char *slot,
                                 bool enabled)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setStatusTip(tip);
    connect(action, SIGNAL(triggered()), this, slot);
    action->setEnabled(enabled);
    return action;
}

// Actions that depend on a selection or on pending operations start disabled and wait for
// querySupportAction(), QueryDiskSaction() or updatePendActionState() to enable them. The view,
// wizard and help commands start enabled.
void CMainWindow::createActions()
{
    m_undoAction = makeAction("undoAction", tr("Undo"), tr("Undo last operation"), SLOT(slotUndo()), false);
    m_applyAction = makeAction("applyAction", tr("Apply"), tr("Apply pending operations"), SLOT(slotApply()), false);
    m_discardAction = makeAction("discardAction", tr("Discard"), tr("Discard all pending operations"),
                                 SLOT(slotDiscardAll()), false);
    // Exit uses the ordinary close(), so it passes through closeEvent() and its question about
    // pending operations.
    m_exitAction = makeAction("exitAction", tr("Exit"), tr("exit"), SLOT(close()));

    m_toolbarAction = makeAction("toolbarAction", tr("Toolbar"), tr("tool bar"), SLOT(slotHideToolbar()));
    m_operationPanelAction = makeAction("operationPanelAction", tr("Operation Panel"), tr("action panel"),
                                        SLOT(slotActionPanel()));
    m_legendAction = makeAction("legendAction", tr("Legend"), tr("legend"), SLOT(slotActionLegendl()));
    m_partitionListAction = makeAction("partitionListAction", tr("Partition List"), tr("partition list"),
                                       SLOT(slotPartitionList()));
    m_diskInformationAction = makeAction("diskInformationAction", tr("Disk Information"), tr("Disk Information"),
                                         SLOT(slotDiskinformation()));
    // setChecked() emits toggled() but not triggered(), and the slots hang on triggered(). So none
    // of them runs here, where neither the tool bar nor the layout exists yet.
    for (QAction *view : {m_toolbarAction, m_operationPanelAction, m_legendAction, m_partitionListAction,
                          m_diskInformationAction}) {
        view->setCheckable(true);
        view->setChecked(true);
    }
    m_topAction = makeAction("topAction", tr("Top"), tr("top view"), SLOT(slotDiskLocation()));
    m_bottomAction = makeAction("bottomAction", tr("Bottom"), tr("bottom view"), SLOT(slotDiskLocation()));
    m_topAction->setCheckable(true);
    m_topAction->setChecked(true);
    m_bottomAction->setCheckable(true);
    // A QActionGroup is exclusive by default: checking Bottom unchecks Top before triggered() is
    // sent. Both actions can therefore share slotDiskLocation(), which looks at m_topAction alone.
    m_viewPositionGroup = new QActionGroup(this);
    m_viewPositionGroup->addAction(m_topAction);
    m_viewPositionGroup->addAction(m_bottomAction);

    m_diskCopyAction = makeAction("diskCopyAction", tr("Copy"), tr("copy disk"), SLOT(slotDiskCopy()), false);
    m_deleteAllAction = makeAction("deleteAllAction", tr("Delete All Partitions"), tr("delete all partitions"),
                                   SLOT(slotDiskDelAllPartition()), false);
    m_recoverAction = makeAction("recoverAction", tr("Recover"), tr("recovery"), SLOT(slotDiskFindPartition()), false);
    m_bootCdAction = makeAction("bootCdAction", tr("Download Bootable CD ISO"), tr("Download Bootable CD ISO"),
                                SLOT(slotOpenBootUrl()));

    m_resizeAction = makeAction("resizeAction", tr("Resize/Move"), tr("resize/move partition"),
                                SLOT(slotResizePartition()), false);
    m_createAction = makeAction("createAction", tr("Create"), tr("create partition"), SLOT(slotCreatPartition()), false);
    m_deleteAction = makeAction("deleteAction", tr("Delete"), tr("delete partition"), SLOT(slotDeletePartition()), false);
    m_formatAction = makeAction("formatAction", tr("Format"), tr("format partition"), SLOT(slotFormatPartition()), false);
    m_splitAction = makeAction("splitAction", tr("Split"), tr("split partition"), SLOT(slotSplitPartition()), false);
    m_splitAction->setIcon(QIcon(QStringLiteral(":/images/icon_Split.png")));
    m_mergeAction = makeAction("mergeAction", tr("Merge"), tr("merge partition"), SLOT(slotMergePartition()), false);
    m_mergeAction->setIcon(QIcon(QStringLiteral(":/images/icon_Merge.png")));
    m_copyPartitionAction = makeAction("copyPartitionAction", tr("Copy"), tr("copy partition"),
                                       SLOT(slotClonePartition()), false);
    m_exploreAction = makeAction("exploreAction", tr("Explore"), tr("explore"), SLOT(slotExplore()), false);
    // createToolBars() puts this same action on the tool bar instead of making a second one, so
    // its text, icon and enabled state are shared by both places.
    m_wizardModeAction = makeAction("wizardModeAction", tr("Wizard Mode"), tr("wizard mode"), SLOT(slotWizardMode()));
    m_wizardModeAction->setIcon(QIcon(QStringLiteral(":/images/icon_Wizard.png")));
    m_wizardModeAction->setIconText(tr("Wizard Mode"));
    m_wizardModeAction->setPriority(QAction::HighPriority);

    m_convertAction = makeAction("convertAction", tr("Convert"), tr("convert partition"), SLOT(slotConvertType()), false);
    m_changeLabelAction = makeAction("changeLabelAction", tr("Change Label"), tr("change label"),
                                     SLOT(slotChangeLetter()), false);
    m_changeDriveLetterAction = makeAction("changeDriveLetterAction", tr("Change Drive Letter"),
                                           tr("change driver letter"), SLOT(slotChangeDriver()), false);
    m_hideAction = makeAction("hideAction", tr("Hide/Unhide"), tr("hide/unhide partition"),
                              SLOT(slotSetPartitionHide()), false);
    m_setActiveAction = makeAction("setActiveAction", tr("Set Active"), tr("set active partition"),
                                   SLOT(slotSetactive()), false);
    m_checkAction = makeAction("checkAction", tr("Check Partition"), tr("check partition"),
                               SLOT(slotCheckPartition()), false);

    m_deleteWizardAction = makeAction("deleteWizardAction", tr("Delete Partition Wizard"), tr("celete partition wizard"),
                                      SLOT(slotDeletePartitionWizard()));
    m_createWizardAction = makeAction("createWizardAction", tr("Create Partition Wizard"), tr("create partition wizard"),
                                      SLOT(slotCreatPartitionWizard()));
    m_resizeWizardAction = makeAction("resizeWizardAction", tr("Resize Partition Wizard"), tr("resize partition wizard"),
                                      SLOT(slotResizePartitionWizard()));
    m_mergeWizardAction = makeAction("mergeWizardAction", tr("Merge Partition Wizard"), tr("merge partition wizard"),
                                     SLOT(slotMergePartitionWizard()));
    m_splitWizardAction = makeAction("splitWizardAction", tr("Split Partition Wizard"), tr("split partition wizard"),
                                     SLOT(slotSplitPartitionWizard()));
    m_copyWizardAction = makeAction("copyWizardAction", tr("Copy Partition Wizard"), tr("copy partition wizard"),
                                    SLOT(slotCopyPartitionWizard()));
    m_recoverWizardAction = makeAction("recoverWizardAction", tr("Recover Partition Wizard"),
                                       tr("recover partition wizard"), SLOT(slotDiskFindPartition()));

    m_helpAction = makeAction("helpAction", tr("Online Help"), tr("Online help"), SLOT(slotHelpUrl()));
    m_supportAction = makeAction("supportAction", tr("Support Center"), tr("Support Center"), SLOT(slotHelpSupportUrl()));
    m_customerAction = makeAction("customerAction", tr("Contact Customer Service"), tr("Contact Customer Service"),
                                  SLOT(slotHeloCustomerUrl()));
    m_checkUpdateAction = makeAction("checkUpdateAction", tr("Check for Update"), tr("Check for update"),
                                     SLOT(slotCheckForUpdate()));
    m_startUpAction = makeAction("startUpAction", tr("Check Update at Startup"), tr("check update at startup"),
                                 SLOT(slotStartUpAction()));
    m_startUpAction->setCheckable(true);
    // The stored flag runs the other way round from the check mark: 0 means the check at startup
    // is on. slotStartUpAction() writes it with the same meaning.
    m_startUpAction->setChecked(m_commFunction->getCheckUpdateFlag() == 0);
    m_aboutAction = makeAction("aboutAction", tr("About"), tr("about"), SLOT(slotAbout()));
}

// Places the actions made by createActions() in the menu bar. The Disk and Partition menus also
// serve as the right-click menus of the table and the disk bars, so an entry added to them turns
// up there as well.
void CMainWindow::createMenus()
{
    QMenuBar *bar = menuBar();
    // A widget paints its palette background only when it fills itself, so the picture brush set
    // below needs this flag.
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setBrush(QPalette::All, bar->backgroundRole(), PictureBrush(QStringLiteral(":/images/menubarBack.PNG")));
    bar->setPalette(barPalette);

    m_generalMenu = bar->addMenu(tr("General"));
    m_generalMenu->setObjectName(QStringLiteral("generalMenu"));
    m_generalMenu->addAction(m_applyAction);
    m_generalMenu->addAction(m_undoAction);
    m_generalMenu->addAction(m_discardAction);
    m_generalMenu->addSeparator();
    m_generalMenu->addAction(m_exitAction);

    m_viewMenu = bar->addMenu(tr("View"));
    m_viewMenu->setObjectName(QStringLiteral("viewMenu"));
    m_viewMenu->addAction(m_toolbarAction);
    m_viewMenu->addAction(m_operationPanelAction);
    m_viewMenu->addAction(m_legendAction);
    m_viewMenu->addAction(m_partitionListAction);
    m_viewMenu->addAction(m_diskInformationAction);

    m_diskMenu = bar->addMenu(tr("Disk"));
    m_diskMenu->setObjectName(QStringLiteral("diskMenu"));
    m_diskMenu->addAction(m_deleteAllAction);
    m_diskMenu->addAction(m_diskCopyAction);

    m_partitionMenu = bar->addMenu(tr("Partition"));
    m_partitionMenu->setObjectName(QStringLiteral("partitionMenu"));
    m_partitionMenu->addAction(m_createAction);
    m_partitionMenu->addAction(m_formatAction);
    m_partitionMenu->addAction(m_deleteAction);
    m_partitionMenu->addSeparator();
    m_partitionMenu->addAction(m_resizeAction);
    m_partitionMenu->addSeparator();
    m_partitionMenu->addAction(m_copyPartitionAction);
    m_partitionMenu->addSeparator();
    m_partitionMenu->addAction(m_exploreAction);
    m_partitionMenu->addSeparator();
    m_advancedMenu = m_partitionMenu->addMenu(tr("Advanced"));
    m_advancedMenu->setObjectName(QStringLiteral("advancedMenu"));
    m_advancedMenu->addAction(m_changeLabelAction);
    m_advancedMenu->addAction(m_changeDriveLetterAction);
    m_advancedMenu->addAction(m_convertAction);
    m_advancedMenu->addAction(m_setActiveAction);
    m_advancedMenu->addAction(m_checkAction);
    m_advancedMenu->addAction(m_hideAction);

    m_wizardMenu = bar->addMenu(tr("Wizard"));
    m_wizardMenu->setObjectName(QStringLiteral("wizardMenu"));
    m_wizardMenu->addAction(m_deleteWizardAction);
    m_wizardMenu->addAction(m_createWizardAction);
    m_wizardMenu->addAction(m_resizeWizardAction);
    m_wizardMenu->addSeparator();
    m_wizardMenu->addAction(m_copyWizardAction);
    m_wizardMenu->addAction(m_recoverWizardAction);

    m_helpMenu = bar->addMenu(tr("Help"));
    m_helpMenu->setObjectName(QStringLiteral("helpMenu"));
    // With G_WinPEMode set, the menu leaves out the online pages and the update commands, and only
    // About remains.
    if (G_WinPEMode == 0) {
        m_helpMenu->addAction(m_helpAction);
        m_helpMenu->addAction(m_supportAction);
        m_helpMenu->addAction(m_customerAction);
        m_helpMenu->addSeparator();
        m_helpMenu->addAction(m_checkUpdateAction);
        m_helpMenu->addAction(m_startUpAction);
        m_helpMenu->addSeparator();
    }
    m_helpMenu->addAction(m_aboutAction);

    // The Advanced menu needs no entry in this list: it is a child of the Partition menu, and Qt
    // style sheets pass from a widget to its children.
    for (QMenu *menu : {m_generalMenu, m_viewMenu, m_diskMenu, m_partitionMenu, m_wizardMenu, m_helpMenu})
        menu->setStyleSheet(QStringLiteral("background-image: url(:/images/BotInfoBarBack.PNG)"));
}

// Apart from Wizard Mode, the buttons are actions of their own and not the ones from the menus,
// which allows them their own icons and shorter texts. The price is that every change of state has
// to be made twice, for example on m_resizeAction and on m_tbResize; the selection and queue
// methods below do this in pairs.
void CMainWindow::createToolBars()
{
    m_toolBar = addToolBar(tr("toolbar"));
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setIconSize(QSize(63, 65));

    auto add = [this](const char *name, const QString &icon, const QString &text, const QString &tip, const char *slot,
                      bool enabled) {
        QAction *action = m_toolBar->addAction(QIcon(icon), text);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(tip);
        connect(action, SIGNAL(triggered()), this, slot);
        action->setEnabled(enabled);
        return action;
    };
    m_tbUndo = add("toolbarUndo", QStringLiteral(":/images/icon_Undo.png"), tr("Undo"), tr("Undo last operation"),
                   SLOT(slotUndo()), false);
    m_tbDiscard = add("toolbarDiscard", QStringLiteral(":/images/icon_Discard.png"), tr("Discard"),
                      tr("Discard all pending operations"), SLOT(slotDiscardAll()), false);
    m_tbApply = add("toolbarApply", QStringLiteral(":/images/icon_Apply2.png"), tr("Apply"),
                    tr("Apply pending operations"), SLOT(slotApply()), false);
    m_toolBar->addSeparator();
    m_tbResize = add("toolbarResize", QStringLiteral(":/images/icon_Resize.png"), tr("Resize"), tr("Resize partition"),
                     SLOT(slotResizePartition()), false);
    m_tbCreate = add("toolbarCreate", QStringLiteral(":/images/icon_Create.png"), tr("Create"), tr("Create partition"),
                     SLOT(slotCreatPartition()), false);
    m_tbDelete = add("toolbarDelete", QStringLiteral(":/images/icon_Delete.png"), tr("Delete"), tr("Delete partition"),
                     SLOT(slotDeletePartition()), false);
    m_tbFormat = add("toolbarFormat", QStringLiteral(":/images/icon_Format.png"), tr("Format"), tr("Format partition"),
                     SLOT(slotFormatPartition()), false);
    m_toolBar->addSeparator();
    // One button copies either a whole disk or a partition; slotCloneDiskPart() decides by the
    // kind of the last selected row.
    m_tbCopy = add("toolbarCopy", QStringLiteral(":/images/icon_Copy.png"), tr("Copy"), tr("Copy disk or partition"),
                   SLOT(slotCloneDiskPart()), false);
    // Enabled from the start, as its command does not wait for a selection:
    // slotDiskFindPartition() makes its own check for unallocated space, and the stored selection
    // begins as disk 0, partition 0.
    m_tbRecover = add("toolbarRecover", QStringLiteral(":/images/icon_Recovery.png"), tr("Recover"),
                      tr("Recover lost partition"), SLOT(slotDiskFindPartition()), true);
    m_toolBar->addSeparator();
    m_wizardModeAction->setToolTip(tr("Switch to Wizard Mode"));
    m_toolBar->addAction(m_wizardModeAction);

    m_toolBar->setFixedHeight(69);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The badge is placed at a fixed distance from the tool bar's corner in resizeEvent(). A tool
    // bar that stays where it is keeps the badge on its button between two resizes.
    m_toolBar->setMovable(false);
    m_toolBar->setAutoFillBackground(true);
    QPalette toolPalette = m_toolBar->palette();
    toolPalette.setBrush(QPalette::All, m_toolBar->backgroundRole(), PictureBrush(QStringLiteral(":/images/tools.png")));
    m_toolBar->setPalette(toolPalette);
}

// ---- window events -----------------------------------------------------------------------

void CMainWindow::paintEvent(QPaintEvent *)
{
}

// Keeps the badge in place and publishes the window's size through CCommFunction. The published
// width never falls below 800: at 1000 the layout gets 1000 without a horizontal scroll bar, while
// a width of 700 would be published as 800 with the scroll bar shown.
void CMainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    const QPoint corner = m_toolBar->geometry().topLeft();
    // 15 x 15 for one digit; wider for two (CApplayNumTip keeps its own width).
    m_applyNumTip->setGeometry(QRect(QPoint(corner.x() + 178, corner.y() + 7), m_applyNumTip->sizeHint()));

    int w = width();
    const int h = height();
    if (w >= 800) {
        m_diskLayout->getScrollArea()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        w = 800;
        m_diskLayout->getScrollArea()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    m_commFunction->setLayoutWidth(w);
    m_commFunction->setWindowHeight(h);

    // Sent after the new width and height are stored, so that a receiver asking CCommFunction for
    // them finds the current values.
    emit sendPartitionList(m_partitionListAction->isChecked());
    emit sendActionPanel(m_operationPanelAction->isChecked());
}

void CMainWindow::closeEvent(QCloseEvent *e)
{
    // The count is asked from the engine again, because the stored one may date from an earlier
    // command.
    m_pendingCount = G_PVL ? G_PVL->OpGetPendingCount() : 0;
    if (m_pendingCount <= 0 || m_applyOpDlg->m_restartFlag || m_commFunction->getRestartFlag()) {
        // The leave to go without a question is for this one close (the switch to wizard
        // mode, an agreed restart); a later close with pending operations asks again.
        m_commFunction->setRestartFlag(false);
        e->accept();
        return;
    }
    m_commFunction->setRestartFlag(false);
    CConfirmApplyDialog question(
        QStringLiteral(":images/icon_Confirm.png"), tr("Exit Program"), tr("Apply the changes now?"),
        tr("You are about to exit the program, all pending operations will be lost. Do you want to apply the changes now?"),
        CConfirmApplyDialog::tr("Apply"), CConfirmApplyDialog::tr("Discard"), CConfirmApplyDialog::tr("Cancel"));
    // An answer of 1 applies the queue, 0 leaves and gives it up, and anything else keeps the
    // window open.
    const int answer = question.exec();
    if (answer == 1) {
        // No follow-up but the close itself, which the refresh after the commit does.
        startPromptedCommit(nullptr);
        // Even after a successful commit this close event is refused. Leaving is the task of the
        // close() at the end of soltCommitOpRefreshSplash(), which comes back here and finds an
        // empty queue if all operations were carried out.
        e->ignore();
    } else if (answer == 0) {
        e->accept();
    } else {
        e->ignore();
    }
}

// ---- refresh -------------------------------------------------------------------------------

QString CMainWindow::startUpIniPath() const
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/QtStartUp.ini");
}

// Brings everything on screen back in line with the engine: first the cached lists, then the table
// model and the disk bars, and last the badge and the queue buttons. It reads the ini file on
// every call, so a change of mode takes effect without a restart of this window.
void CMainWindow::slotSendToReloadModelAndBar()
{
    int startMode = 0;
    {
        QSettings settings(startUpIniPath(), QSettings::IniFormat);
        startMode = settings.value(QStringLiteral("startMode"), QStringLiteral("0")).toInt();
    }
    // switchToWizardMode() stores 1 under this key. From then on this window leaves its caches and
    // views untouched.
    if (startMode != 0)
        return;
    // The caches are renewed before the signals go out. Otherwise the views could show new rows
    // while opToorBar() still looked them up in the old list.
    if (G_PVL) {
        m_diskPartList = G_PVL->getDiskPartList();
        m_partCountList = G_PVL->getPartCountList();
    }
    G_LogInfo.info(QStringLiteral("CMainWindow::slotSendToReloadModelAndBar() [runHere]"));
    emit sendToModel();
    emit sendToDiskbarOnMainWindow();
    // The reload leaves no row and no block selected; a caption marked as chosen would say otherwise.
    for (CDiskBar *bar : qAsConst(m_diskBars))
        bar->m_label->setNormalStyle();
    updatePendActionState();
}

// Turns off the partition and disk commands together with their tree items. The order counts:
// setActionsEnabled(0) switches the Copy tool button on as a side effect, so it has to be switched
// off afterwards. The Recover tool button stays usable.
void CMainWindow::slotSetToolbarHidden()
{
    setActionsEnabled(0);
    m_deleteAllAction->setEnabled(false);
    m_diskCopyAction->setEnabled(false);
    m_recoverAction->setEnabled(false);
    m_tbCopy->setEnabled(false);
    CLeftTreeWidget::instance()->hideAllTreeOp(0);
    CLeftTreeWidget::instance()->hideAllTreeOp(1);
}

// The one place that derives the look of the queue from the engine's count: badge, the three
// commands in menu and tool bar, the Apply icon and the tree panel. A missing engine or a negative
// count is treated as an empty queue.
void CMainWindow::updatePendActionState()
{
    const int n = G_PVL ? G_PVL->OpGetPendingCount() : 0;
    // Beyond the engine's limit the badge keeps its last number.
    if (n <= kPendingLimit) {
        m_applyNumTip->setNum(n > 0 ? n : 0);
        // The badge sits on the tool bar; with the tool bar hidden it would float over the map.
        m_applyNumTip->setVisible(n > 0 && m_toolbarAction->isChecked());
    }
    const bool pending = n > 0;
    for (QAction *action : {m_undoAction, m_applyAction, m_discardAction, m_tbUndo, m_tbApply, m_tbDiscard})
        action->setEnabled(pending);
    m_tbApply->setIcon(QIcon(pending ? QStringLiteral(":/images/icon_Apply.png") : QStringLiteral(":/images/icon_Apply2.png")));
    CLeftTreeWidget::instance()->addPendAction(n > 0 ? n : 0);
}

// Follows the apply dialog while it works: with 5 operations left the badge shows 5, and at 0 it
// disappears and the Apply button goes grey. The number comes from the dialog and not from the
// engine. Undo and Discard are left alone until the next updatePendActionState().
void CMainWindow::soltOpApplyNumTip(int remaining)
{
    if (remaining > 0) {
        m_applyNumTip->setNum(remaining);
        m_applyNumTip->show();
    } else {
        m_applyNumTip->setNum(0);
        m_applyNumTip->hide();
        m_tbApply->setIcon(QIcon(QStringLiteral(":/images/icon_Apply2.png")));
        m_tbApply->setEnabled(false);
    }
}

// Begins the waiting phase after a commit. Setting m_refreshStarted tells runCommit() that the
// commit got as far as the refresh, so that it keeps the follow-up flags. The splash blocks the
// rest of the program, and the timer looks ten times a second whether it may come down.
void CMainWindow::soltCommitStartRefresh()
{
    m_refreshStarted = true;
    m_refreshSplash = new CCustomSplashScreen(this, 1);
    m_refreshSplash->setPixmap(QPixmap(QStringLiteral(":/images/backdrop.png")));
    m_refreshSplash->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    m_refreshSplash->setWindowModality(Qt::ApplicationModal);
    m_refreshSplash->show();
    m_refreshSplash->setEnabled(false);
    m_refreshTimer = new QTimer(this);
    connect(m_refreshTimer, &QTimer::timeout, this, &CMainWindow::soltCommitOpRefreshSplash);
    m_refreshTimer->start(100);
}

// Only raises a flag. The next timer tick, at most about 100 ms later on an idle event loop,
// removes the splash and starts the follow-up, so no wizard is opened from inside the apply
// dialog's signal.
void CMainWindow::soltCommitOpRefreshAction()
{
    m_closeSplashFlag = true;
    G_LogInfo.info(QStringLiteral("m_closeSplashFlag = %1").arg(1));
}

void CMainWindow::soltCommitOpRefreshSplash()
{
    // While the refresh runs, each tick passes the current value to the splash and then adds 5,
    // giving steps such as 5, 10, 15. The rest of the slot is reached once, on the first tick
    // after the flag was raised.
    if (!m_closeSplashFlag) {
        if (m_refreshSplash)
            m_refreshSplash->setProgressValue(s_refreshProgress);
        s_refreshProgress += 5;
        return;
    }
    G_LogInfo.info(QStringLiteral("update interface finish!"));
    if (m_refreshSplash) {
        m_refreshSplash->setCanClose(true);
        m_refreshSplash->close();
        delete m_refreshSplash;
        m_refreshSplash = nullptr;
    }
    // Timer and splash have to be gone before a follow-up opens its window. That window's exec()
    // runs an event loop, and a timer still alive would call this slot again in the middle of it.
    if (m_refreshTimer) {
        m_refreshTimer->stop();
        delete m_refreshTimer;
        m_refreshTimer = nullptr;
    }
    m_closeSplashFlag = false;
    // After a plain Apply nothing was promised, so the work ends here.
    if (!m_applyFromPrompt)
        return;

    // startPromptedCommit() sets at most one of these flags, so the order of the tests does not
    // decide anything. Each flag is cleared before its window opens, so a refresh that happens
    // while the window is up cannot open it a second time.
    if (m_toWizardMode) {
        m_toWizardMode = false;
        // switchToWizardMode() ends in close(). The restart flag lets closeEvent() accept that
        // close without a question, even if operations are still pending.
        m_commFunction->setRestartFlag(true);
        switchToWizardMode();
    } else if (m_reopenDeleteWizard) {
        m_reopenDeleteWizard = false;
        runWizardDeletePartition();
    } else if (m_reopenCreateWizard) {
        m_reopenCreateWizard = false;
        runWizardCreatPartition();
    } else if (m_reopenResizeWizard) {
        m_reopenResizeWizard = false;
        runWizardResizePartition();
    } else if (m_reopenCopyWizard) {
        m_reopenCopyWizard = false;
        runCopyWizardThenCheck();
    } else if (m_reopenRecoverWizard) {
        m_reopenRecoverWizard = false;
        runDiskFindPartition();
    } else {
        // No wizard was named, so the question came from closeEvent() and the user wants to leave.
        // If the commit left operations in the queue, this close() asks again.
        m_applyFromPrompt = false;
        close();
    }
}

// ---- selection -----------------------------------------------------------------------------

void CMainWindow::opToorBar(int disk, int row, int kind)
{
    // A kind of 0 means a disk row and 1 a partition row; for any other value only the disk is
    // stored. Rows are numbered with the disk's own line as 0, so row 3 is partition 2 in
    // m_diskPartList and a disk line at row 0 leaves the partition at -1.
    m_selectedDisk = disk;
    // Two numberings meet here: the lists and views use the position of a disk, while the engine's
    // queries take its id.
    const int diskId = G_PVL ? G_PVL->getDiskId(disk) : 0;
    if (kind == 0) {
        m_selectionKind = 0;
        m_selectedPart = row - 1;
        // This must come before QueryDiskSaction(). It turns the Copy button on without asking,
        // and the query then sets it to what the engine really allows for this disk.
        setActionsEnabled(0);
        CLeftTreeWidget::instance()->hideAllTreeOp(0);
        m_diskLayout->setFocusedDisk(disk, -1);
        QueryDiskSaction(diskId);
    } else if (kind == 1) {
        m_selectionKind = 1;
        m_selectedPart = row - 1;
        // A stale row (the cache moved under the table) asks the engine about no partition,
        // so every action stays off.
        int partId = -1;
        // The bounds are tested before the lookup, which turns the position in the list into the
        // partition number the engine works with.
        if (disk >= 0 && disk < m_diskPartList.size() && m_selectedPart >= 0
            && m_selectedPart < m_diskPartList.at(disk).size())
            partId = int(m_diskPartList.at(disk).at(m_selectedPart).part_num);
        m_diskLayout->setFocusedDisk(disk, m_selectedPart);
        // The disk commands go off first, because the query that follows may turn some back on:
        // its table has rows for Delete All Partitions and Copy Disk. Recover has no row there and
        // stays off in the menu while a partition is selected.
        m_deleteAllAction->setEnabled(false);
        m_diskCopyAction->setEnabled(false);
        m_recoverAction->setEnabled(false);
        CLeftTreeWidget::instance()->hideAllTreeOp(1);
        querySupportAction(diskId, partId);
        m_tbRecover->setEnabled(true);
    }
}

// Despite the name, this mostly switches things off: kind 1 the three disk commands, kind 0 the
// partition commands with their tool buttons. Kind 0 also switches on the Copy and Recover
// buttons, which work for disks too.
void CMainWindow::setActionsEnabled(int kind)
{
    if (kind == 1) {
        m_deleteAllAction->setEnabled(false);
        m_diskCopyAction->setEnabled(false);
        m_recoverAction->setEnabled(false);
    } else if (kind == 0) {
        for (QAction *action : {m_resizeAction, m_deleteAction, m_createAction, m_setActiveAction, m_hideAction,
                                m_checkAction, m_formatAction, m_splitAction, m_mergeAction, m_copyPartitionAction,
                                m_exploreAction, m_changeLabelAction, m_changeDriveLetterAction, m_convertAction,
                                m_tbDelete, m_tbCreate, m_tbFormat, m_tbResize})
            action->setEnabled(false);
        m_tbCopy->setEnabled(true);
        m_tbRecover->setEnabled(true);
    }
}

// Translates the engine's bit mask for one partition into enabled actions and tree items. If there
// is no engine or the query fails, the mask becomes 0 and everything in the table is switched off,
// so an unknown state never leaves a command open.
void CMainWindow::querySupportAction(int diskId, int partId)
{
    quint32 mask = 0;
    if (!G_PVL || G_PVL->QuerySupportActions(diskId, partId, &mask) != 0)
        mask = 0;

    // Each row ties one engine bit to the actions it controls. A new partition operation needs a
    // row here, or its actions and tree item keep whatever state they had. Hide has an empty list
    // because the loop treats it separately.
    struct Row {
        quint32 bit;
        QList<QAction *> actions;
    };
    const Row rows[] = {
        {AF_Resize, {m_resizeAction, m_tbResize}},
        {AF_Explore, {m_exploreAction}},
        {AF_Delete, {m_deleteAction, m_tbDelete}},
        {AF_Create, {m_createAction, m_tbCreate}},
        {AF_SetActive, {m_setActiveAction}},
        {AF_Hide, {}},
        {AF_Format, {m_formatAction, m_tbFormat}},
        {AF_Split, {m_splitAction}},
        {AF_Merge, {m_mergeAction}},
        {AF_CopyPartition, {m_tbCopy, m_copyPartitionAction}},
        {AF_SetLabel, {m_changeLabelAction}},
        {AF_ChangeDriveLetter, {m_changeDriveLetterAction}},
        {AF_Convert, {m_convertAction}},
        {AF_DeleteAllPartitions, {m_deleteAllAction}},
        {AF_CopyDisk, {m_diskCopyAction}},
        {AF_Check, {m_checkAction}},
    };
    for (const Row &row : rows) {
        // The tree item of an operation is the number of its bit.
        int id = 0;
        // Finds the position of the single set bit: a bit value of 8 gives 3. A row must hold
        // exactly one bit, since the search would not end on a combination of bits or on zero.
        while ((quint32(1) << id) != row.bit)
            ++id;
        // One action serves two opposite operations, so its text and m_hideMode change along with
        // the mask; runHidePartitionDialog() later passes that mode on. If both bits were set,
        // Hide would win. With neither set the action is disabled and the mode keeps its last
        // value, which cannot be used until the next query sets it.
        if (row.bit == AF_Hide) {
            if (mask & AF_Hide) {
                m_hideAction->setText(tr("Hide"));
                m_hideAction->setEnabled(true);
                m_hideMode = true;
                emit sendLeftTreeWidget(id, true, m_selectedDisk, m_selectedPart, 0, true);
            } else if (mask & AF_Unhide) {
                m_hideAction->setText(tr("Unhide"));
                m_hideAction->setEnabled(true);
                m_hideMode = false;
                emit sendLeftTreeWidget(id, true, m_selectedDisk, m_selectedPart, 1, false);
            } else {
                m_hideAction->setText(tr("Hide"));
                m_hideAction->setEnabled(false);
                emit sendLeftTreeWidget(id, false, m_selectedDisk, m_selectedPart, 2, false);
            }
            continue;
        }
        bool on = (mask & row.bit) != 0;
        // Resize/Move opens one dialog for both: a partition that may only be moved (a FAT
        // at its size limit) still needs it.
        if (row.bit == AF_Resize)
            on = on || (mask & AF_Move) != 0;
        for (QAction *action : row.actions)
            action->setEnabled(on);
        bool flag = false;
        if (row.bit == AF_SetActive && on) {
            m_canSetActive = true;
            flag = true;
        }
        // For the operations handled here the last argument is true only when Set Active is
        // available. Hide has already sent its own values above.
        emit sendLeftTreeWidget(id, on, m_selectedDisk, m_selectedPart, 0, flag);
    }
}

// The counterpart of querySupportAction() for a whole disk, with a mask of its own and tree items
// numbered 0 for Delete All, 1 for Copy and 2 for Recover. A failed query switches all three off.
// The Recover tool button is left as it is; only the menu action follows the mask.
void CMainWindow::QueryDiskSaction(int diskId)
{
    quint32 mask = 0;
    if (!G_PVL || G_PVL->QueryDiskSupportActions(diskId, &mask) != 0)
        mask = 0;
    CLeftTreeWidget *tree = CLeftTreeWidget::instance();

    const bool deleteAll = (mask & DAF_DeleteAllPartitions) != 0;
    m_deleteAllAction->setEnabled(deleteAll);
    tree->showhideTreeOpDisk(0, deleteAll, m_selectedDisk, m_selectedPart);

    const bool copy = (mask & DAF_CopyDisk) != 0;
    m_tbCopy->setEnabled(copy);
    m_diskCopyAction->setEnabled(copy);
    tree->showhideTreeOpDisk(1, copy, m_selectedDisk, m_selectedPart);

    const bool recover = (mask & DAF_Recover) != 0;
    m_recoverAction->setEnabled(recover);
    tree->showhideTreeOpDisk(2, recover, m_selectedDisk, m_selectedPart);
}

// Moves the highlight in the layout only. The stored selection does not change, so commands still
// act on the row last reported to opToorBar().
void CMainWindow::slotSetDiskBarFouced(int disk, int part)
{
    m_diskLayout->setFocusedDisk(disk, part);
}

// This and the next three slots differ only in who calls them: table or disk bar, partition or
// disk. popup() returns at once instead of waiting for a choice, and the entries are enabled
// according to the last selection reported to opToorBar(). The first argument is not used.
void CMainWindow::popUpAction(int, const QPoint &globalPos)
{
    m_partitionMenu->popup(globalPos);
}

void CMainWindow::popUpDiskAction(int, const QPoint &globalPos)
{
    m_diskMenu->popup(globalPos);
}

void CMainWindow::popUpActionbar(int, const QPoint &globalPos)
{
    m_partitionMenu->popup(globalPos);
}

void CMainWindow::popUpDiskActionbar(int, const QPoint &globalPos)
{
    m_diskMenu->popup(globalPos);
}

// ---- queue commands ------------------------------------------------------------------------

void CMainWindow::runCommit()
{
    // Both flags are reset before the thread starts, because signals of this commit may set them
    // soon afterwards. Resetting them later could wipe out the news that the refresh has begun or
    // ended.
    m_closeSplashFlag = false;
    m_refreshStarted = false;
    // The dialog's list has to be ready before the worker starts. After that, exec() keeps the
    // event loop running while the thread works, and the call returns only when the dialog has
    // closed.
    m_applyOpDlg->prepareOpList();
    m_applyOpDlg->m_commitThread->start(QThread::InheritPriority);
    m_applyOpDlg->exec();
    // The dialog closed without a result: the engine asked for its boot-time mode and no
    // restart came of it. The queue is still pending, so what the question promised after
    // the commit (a wizard, the switch, leaving) is dropped with it, not kept for a later one.
    if (!m_refreshStarted)
        clearFollowUps();
}

void CMainWindow::startPromptedCommit(bool *followUp)
{
    // Clearing has to come first: followUp points at one of the very flags that clearFollowUps()
    // resets, so the opposite order would lose the request. A null pointer means that no window
    // follows and the refresh ends by closing this one. m_applyFromPrompt is cleared along with
    // the others and therefore set again below.
    clearFollowUps();
    if (followUp)
        *followUp = true;
    m_applyFromPrompt = true;
    runCommit();
}

void CMainWindow::slotApply()
{
    // A direct Apply promises nothing afterwards. Flags left from an earlier question would
    // otherwise open a wizard or close the window once this commit is done.
    clearFollowUps();
    m_pendingCount = G_PVL ? G_PVL->OpGetPendingCount() : 0;
    // The block destroys the list dialog before the commit dialog opens. Only an answer of 1 goes
    // on to the commit.
    int answer = 0;
    {
        CApplyOpTipDlg list(this);
        answer = list.exec();
    }
    if (answer != 1)
        return;
    // Clears any answer still stored, so that a later applyIfAsked() does not take it for a new
    // request to apply.
    m_commFunction->setMsgBoxResult(0);
    runCommit();
}

// Nothing is redrawn here. The engine rings its notifier after each change of the queue, and the
// tree panel's signals then bring this window up to date.
void CMainWindow::slotUndo()
{
    if (G_PVL)
        G_PVL->OpUndo();
}

// Empties the queue and updates badge and buttons at once, without waiting for the queued signal
// from the tree panel, because the wizard commands carry on right after this call. Without an
// engine the result logged is -1.
void CMainWindow::slotDiscardAll()
{
    const int rc = G_PVL ? G_PVL->OpDiscardAll() : -1;
    G_LogInfo.info(QStringLiteral("CMainWindow::slotDiscardAll() ret = ") + QString::number(rc));
    updatePendActionState();
}

// Dialogs leave the user's wish to apply in CCommFunction, where this picks it up after they have
// closed. The wish is erased before slotApply() runs, so it counts once, even if other commands
// run while the apply dialogs are open.
void CMainWindow::applyIfAsked()
{
    if (m_commFunction->getMsgBoxResult() == CCommFunction::MsgApply) {
        m_commFunction->setMsgBoxResult(0);
        slotApply();
    }
}

// ---- view commands -------------------------------------------------------------------------

void CMainWindow::slotHideToolbar()
{
    // The action has already changed its check mark when this slot runs, so the test sees the new
    // state. The badge returns only if operations are pending; otherwise an empty badge would
    // appear on the tool bar.
    if (m_toolbarAction->isChecked()) {
        m_toolBar->show();
        if (G_PVL && G_PVL->OpGetPendingCount() > 0)
            m_applyNumTip->show();
    } else {
        m_toolBar->hide();
        m_applyNumTip->hide();
    }
}

void CMainWindow::slotActionPanel()
{
    emit sendActionPanel(m_operationPanelAction->isChecked());
}

void CMainWindow::slotActionLegendl()
{
    emit sendActionLegend(m_legendAction->isChecked());
}

void CMainWindow::slotPartitionList()
{
    emit sendPartitionList(m_partitionListAction->isChecked());
}

void CMainWindow::slotDiskinformation()
{
    emit sendDiskinformation(m_diskInformationAction->isChecked());
}

void CMainWindow::slotDiskLocation()
{
    emit sendDiskLocation(m_topAction->isChecked());
}

// ---- operation commands --------------------------------------------------------------------

bool CMainWindow::confirmSystemVolume(const QString &title, const QString &text, const QString &button)
{
    // True means the caller may go on. A selection outside the cached list and a volume that is
    // neither system nor boot pass without a question. For the others the text's %1 takes the
    // drive, so letter C makes it read "system volume(C)", and only the confirming button returns
    // true.
    if (m_selectedDisk < 0 || m_selectedDisk >= m_diskPartList.size() || m_selectedPart < 0
        || m_selectedPart >= m_diskPartList.at(m_selectedDisk).size())
        return true;
    const PartitionInfo &record = m_diskPartList.at(m_selectedDisk).at(m_selectedPart);
    if (!(record.Attributes & (PA_System | PA_Boot)))
        return true;
    // A record without a letter names no drive rather than an empty pair of brackets.
    const QString drive = record.DriveLetter[0] ? QStringLiteral("(%1)").arg(QLatin1Char(record.DriveLetter[0]))
                                                : QString();
    CConfirmDialog question(QStringLiteral(":images/icon_Smallbox.png"), title, text.arg(drive), QString(), button,
                            tr("Cancel"));
    return question.exec() == 1;
}

void CMainWindow::slotDiskDelAllPartition()
{
    // A single partition marked as system or boot makes the whole disk count as a system disk,
    // wherever it lies on the disk. Other disks go straight to the wizard without this warning.
    bool systemDisk = false;
    if (m_selectedDisk >= 0 && m_selectedDisk < m_diskPartList.size()) {
        for (const PartitionInfo &record : m_diskPartList.at(m_selectedDisk))
            systemDisk = systemDisk || (record.Attributes & (PA_System | PA_Boot));
    }
    if (systemDisk) {
        CConfirmDialog question(QStringLiteral(":images/icon_Smallbox.png"), tr("Delete Disk"),
                                tr("You are about to delete system disk;your computer may no longer boot or work properly."),
                                QString(), tr("Delete"), tr("Cancel"));
        if (question.exec() != 1)
            return;
    }
    runDiskDeleteAllPartition();
    applyIfAsked();
}

void CMainWindow::slotDiskCopy()
{
    // Looks for at least one other disk that is as large as the source or larger, and stops at the
    // first. A 500 GB source with other disks of 250 and 500 GB passes, as equal size is enough;
    // with only the 250 GB disk the command is refused. Without an engine there is no target and
    // it is refused too.
    bool target = false;
    if (G_PVL) {
        const qint64 source = qint64(G_PVL->getDiskSize(m_selectedDisk));
        const int count = G_PVL->getDiskCount();
        for (int i = 0; i < count && !target; ++i)
            target = i != m_selectedDisk && qint64(G_PVL->getDiskSize(i)) >= source;
    }
    if (!target) {
        CErrorDialog refusal(QStringLiteral(":images/icon_Smallbox.png"), tr("Copy Disk"),
                             tr("Sorry, Copy Disk cannot continue."),
                             tr("There is no hard disk that is large enough to create a copy of the source disk.Please click Close to exit."),
                             CErrorDialog::tr("Close"));
        refusal.exec();
        return;
    }
    runDiskCopy();
    // The wizard can end with a wish to check a partition instead of a wish to apply. It leaves
    // the disk and partition numbers in CCommFunction, and these need not be the ones selected in
    // this window.
    if (m_commFunction->getMsgBoxResult() == CCommFunction::MsgCheck) {
        m_commFunction->setMsgBoxResult(0);
        runPartitionCheckDialog(m_commFunction->getCheckDiskNum(), m_commFunction->getCheckPartNum());
    } else {
        applyIfAsked();
    }
}

// The usual shape of a partition command: run the dialog on the stored selection, then apply if
// the user asked for it there. An operation that is not applied at once waits in the engine's
// queue.
void CMainWindow::slotCreatPartition()
{
    runCreatePartitionDlg();
    applyIfAsked();
}

void CMainWindow::slotFormatPartition()
{
    if (!confirmSystemVolume(tr("Format Partition"),
                             tr("You are about to format system volume%1; your computer may no longer boot or work properly."),
                             tr("Format")))
        return;
    runFormatPartitionDlg();
    applyIfAsked();
}

void CMainWindow::slotDeletePartition()
{
    if (!confirmSystemVolume(tr("Delete Partition"),
                             tr("You are about to delete system volume%1; your computer may no longer boot or work properly."),
                             tr("Delete")))
        return;
    runDeletePartitionDlg();
    applyIfAsked();
}

void CMainWindow::slotResizePartition()
{
    runResizePartitionDlg();
    applyIfAsked();
}

void CMainWindow::slotClonePartition()
{
    // Refuses before the dialog opens if no unallocated block could take the selected partition. A
    // selection outside the cached list is refused in the same way.
    if (!hasSpaceForCopy()) {
        CErrorDialog refusal(QStringLiteral(":images/icon_Smallbox.png"), tr("Copy Partition"),
                             tr("Sorry, Copy Partition cannot continue."),
                             tr("Unable to copy partition due to no enough space to make a copy, please click Close to exit."),
                             tr("Close"));
        refusal.exec();
        return;
    }
    runClonePartitionDlg();
    // A check asked for here is made on the selected partition itself, unlike in slotDiskCopy(),
    // which takes its numbers from CCommFunction.
    if (m_commFunction->getMsgBoxResult() == CCommFunction::MsgCheck) {
        m_commFunction->setMsgBoxResult(0);
        slotCheckPartition();
    } else {
        applyIfAsked();
    }
}

void CMainWindow::slotCloneDiskPart()
{
    // The kind is -1 until a row has been selected, and then the button does nothing.
    if (m_selectionKind == 0)
        slotDiskCopy();
    else if (m_selectionKind == 1)
        slotClonePartition();
}

void CMainWindow::slotExplore()
{
    // The table's sendToOpenExplore signal is connected directly to this slot and does not pass
    // through the action. This test applies the action's enabled state to that route as well.
    if (!m_exploreAction->isEnabled())
        return;
    runExploreFileDialog();
}

// This slot belongs to the Change Label action, whatever its name suggests. Change Drive Letter is
// connected to slotChangeDriver().
void CMainWindow::slotChangeLetter()
{
    runChangeLetterDialog();
    applyIfAsked();
}

void CMainWindow::slotChangeDriver()
{
    runChangeDriverDialog();
    applyIfAsked();
}

void CMainWindow::slotConvertType()
{
    // A conversion starts only with an empty queue. With operations pending, this branch ends the
    // command whatever the user answers, so after applying them Convert has to be chosen again.
    if (G_PVL && G_PVL->OpGetPendingCount() > 0) {
        CConfirmDialog question(QStringLiteral(":images/icon_Confirm.png"), tr("Apply Operations"),
                                tr("Please apply the pending operations now!"),
                                tr("Please apply all pending apply pending operations before converting the file system.  Apply all pending operations now?"),
                                tr("Apply"), tr("Cancel"));
        question.exec();
        applyIfAsked();
        return;
    }
    if (runConvertTypeDialog() == 1) {
        CErrorDialog done(QStringLiteral(":images/icon_Smallbox.png"), tr("Convert"),
                          tr("Pending convert operations success!"), tr("Please apply the pending operations now!"),
                          tr("Close"));
        done.exec();
    }
    applyIfAsked();
}

void CMainWindow::slotSetactive()
{
    runSetActiveDialog();
    applyIfAsked();
}

void CMainWindow::slotCheckPartition()
{
    // No applyIfAsked() follows, in contrast to the neighbouring commands: an answer stored by the
    // check dialog is not acted on here.
    runPartitionCheckDialog(m_selectedDisk, m_selectedPart);
}

void CMainWindow::slotSetPartitionHide()
{
    runHidePartitionDialog();
    applyIfAsked();
}

void CMainWindow::slotSplitPartition()
{
    runSplitPartitionDlg();
}

void CMainWindow::slotMergePartition()
{
    runMergePartitionDlg();
}

void CMainWindow::slotOpenBootUrl()
{
    QDesktopServices::openUrl(QUrl(m_commFunction->getBootDiskUrl(), QUrl::TolerantMode));
}

// ---- wizard commands -----------------------------------------------------------------------

bool CMainWindow::checkNoPending()
{
    // Read the result with care: true means that operations are pending and the user has been told
    // so, and the caller must stop. False means the queue is empty and the command may go on.
    const int n = G_PVL ? G_PVL->OpGetPendingCount() : 0;
    if (n <= 0)
        return false;
    CErrorDialog box(QStringLiteral(":images/icon_Smallbox.png"), tr("Apply Operations"),
                     QString::number(n) + tr(" Operations are pending, please Apply or Undo"), QString(), tr("Close"));
    box.exec();
    return true;
}

// Returns 0 to apply first, 1 to go on and 2 to stay. The dialog's own numbers differ, as its 1
// for Apply becomes 0 and its 0 for Discard becomes 1. An empty queue returns 1 without a
// question. Nothing is applied or discarded here; that is left to the caller.
int CMainWindow::confirmSwitchToWizard()
{
    m_pendingCount = G_PVL ? G_PVL->OpGetPendingCount() : 0;
    if (m_pendingCount <= 0)
        return 1;
    CConfirmApplyDialog question(
        QStringLiteral(":images/icon_Confirm.png"), tr("Apply Operations"), tr("Apply the changes now?"),
        tr("You are about to switch to Wizard Mode, all pending operations will be lost. Do you want to apply the changes now? "),
        tr("Apply"), tr("Discard"), tr("Cancel"));
    const int answer = question.exec();
    if (answer == 1) {
        m_applyFromPrompt = true;
        return 0;
    }
    return answer == 0 ? 1 : 2;
}

void CMainWindow::switchToWizardMode()
{
    // The launcher has to be on screen before this window closes, because by default Qt ends the
    // program when its last window closes.
    openWizardModeDialog();
    {
        // The block destroys the settings object, which writes the value to the file, before
        // close() can lead to the end of the program.
        QSettings settings(startUpIniPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("startMode"), 1);
    }
    close();
}

// Searches the cached records of all disks. For each disk it looks at no more records than both
// lists agree on: with a count of 3 and 5 records, the first 3. A disk without an entry in the
// count list is skipped.
bool CMainWindow::hasUnallocatedSpace() const
{
    for (int d = 0; d < m_diskPartList.size(); ++d) {
        const int count = d < m_partCountList.size() ? qMin(m_partCountList.at(d), m_diskPartList.at(d).size()) : 0;
        for (int p = 0; p < count; ++p) {
            if (m_diskPartList.at(d).at(p).PartitionType == PSI_Unallocated)
                return true;
        }
    }
    return false;
}

// Any disk may supply the room, but it must be a single block strictly larger than the selected
// partition. For 100 MB, a block of exactly 100 MB does not count, nor do two separate blocks of
// 60 MB.
bool CMainWindow::hasSpaceForCopy() const
{
    if (m_selectedDisk < 0 || m_selectedDisk >= m_diskPartList.size() || m_selectedPart < 0
        || m_selectedPart >= m_diskPartList.at(m_selectedDisk).size())
        return false;
    const quint64 needed = m_diskPartList.at(m_selectedDisk).at(m_selectedPart).PartitionLength;
    for (const QVector<PartitionInfo> &records : m_diskPartList) {
        for (const PartitionInfo &record : records) {
            if (record.PartitionType == PSI_Unallocated && record.PartitionLength > needed)
                return true;
        }
    }
    return false;
}

// Combines the test with the message, so that a false result has already been explained to the
// user and callers can simply return.
bool CMainWindow::unallocatedOrRefuse(const QString &title, const QString &message, const QString &detail) const
{
    if (hasUnallocatedSpace())
        return true;
    CErrorDialog refusal(QStringLiteral(":images/icon_Smallbox.png"), title, message, detail, tr("Close"));
    refusal.exec();
    return false;
}

bool CMainWindow::createWizardCheck() const
{
    return unallocatedOrRefuse(tr("Create Partition Wizard"), tr("Sorry, Create Partition cannot continue."),
                               tr("Unable to create new partition due to no unallocated space for partioning in current hard disk."));
}

// Any unallocated block is enough at this point. No size is compared, because this wizard opens
// without the selected partition, unlike the dialog behind slotClonePartition().
bool CMainWindow::copyWizardCheck() const
{
    return unallocatedOrRefuse(tr("Copy Partition Wizard"), tr("Sorry, Copy Partition cannot continue."),
                               tr("There is no enough unallocated space to create a copy of the source partition. Please spare enough unallocated space and try again."));
}

bool CMainWindow::recoverWizardCheck() const
{
    return unallocatedOrRefuse(tr("Recovery Partition Wizard"), tr("Sorry, Recover Partition cannot continue."),
                               tr("Unable to recover lost partitions due to no unallocated space for partition recovery in current hard disk."));
}

// A follow-up belongs to the one question that asked for it.
void CMainWindow::clearFollowUps()
{
    // Every flag that soltCommitOpRefreshSplash() tests belongs in this list. A new one left out
    // here would survive a cancelled commit and open its window after some later one.
    m_applyFromPrompt = false;
    m_toWizardMode = false;
    m_reopenDeleteWizard = false;
    m_reopenCreateWizard = false;
    m_reopenResizeWizard = false;
    m_reopenCopyWizard = false;
    m_reopenRecoverWizard = false;
}

// The common course of the wizard commands: test the precondition, settle the pending operations,
// then open the wizard. If the user applies, this call does not open it; the flag behind
// reopenFlag makes the splash slot do so when the refresh is complete. Cancel changes nothing.
void CMainWindow::runWizardCommand(bool (CMainWindow::*check)() const, bool *reopenFlag, void (CMainWindow::*wizard)())
{
    if (!(this->*check)())
        return;
    switch (confirmSwitchToWizard()) {
    case 0:
        startPromptedCommit(reopenFlag);
        break;
    case 1:
        slotDiscardAll();
        // The precondition is tested again because discarding can undo it. If the only unallocated
        // space came from a pending delete, it disappears with the queue, and the wizard would
        // have no room to work in.
        if ((this->*check)())
            (this->*wizard)();
        break;
    default:
        break;
    }
}

void CMainWindow::slotDeletePartitionWizard()
{
    runWizardCommand(&CMainWindow::noCheck, &m_reopenDeleteWizard, &CMainWindow::runWizardDeletePartition);
}

void CMainWindow::slotCreatPartitionWizard()
{
    runWizardCommand(&CMainWindow::createWizardCheck, &m_reopenCreateWizard, &CMainWindow::runWizardCreatPartition);
}

void CMainWindow::slotResizePartitionWizard()
{
    runWizardCommand(&CMainWindow::noCheck, &m_reopenResizeWizard, &CMainWindow::runWizardResizePartition);
}

// The copy wizard checks its source first; when the user chose Check there, the check runs.
void CMainWindow::runCopyWizardThenCheck()
{
    runWizardCopyPartition();
    // The answer is handled here and not in the menu slot, because the wizard also opens from the
    // splash slot after a commit. A wish to check is honoured on both routes.
    if (m_commFunction->getMsgBoxResult() == CCommFunction::MsgCheck) {
        m_commFunction->setMsgBoxResult(0);
        runPartitionCheckDialog(m_commFunction->getCheckDiskNum(), m_commFunction->getCheckPartNum());
    }
}

void CMainWindow::slotCopyPartitionWizard()
{
    runWizardCommand(&CMainWindow::copyWizardCheck, &m_reopenCopyWizard, &CMainWindow::runCopyWizardThenCheck);
}

// The Recover entries in the menus and the tool button all end here, so each of them passes the
// same test for unallocated space and the same question about pending operations.
void CMainWindow::slotDiskFindPartition()
{
    runWizardCommand(&CMainWindow::recoverWizardCheck, &m_reopenRecoverWizard, &CMainWindow::runDiskFindPartition);
}

void CMainWindow::slotWizardMode()
{
    // When the user applies, the switch itself waits for the end of the refresh. Otherwise the
    // queue is discarded first, so that the close() inside switchToWizardMode() finds nothing
    // pending and does not ask a second time.
    switch (confirmSwitchToWizard()) {
    case 0:
        startPromptedCommit(&m_toWizardMode);
        break;
    case 1:
        slotDiscardAll();
        switchToWizardMode();
        break;
    default:
        break;
    }
}

void CMainWindow::slotMergePartitionWizard()
{
    // Merge and Split do not offer to apply or discard, as runWizardCommand() does. They tell the
    // user to settle the queue and stop.
    if (checkNoPending())
        return;
    runWizardMergePartition();
}

void CMainWindow::slotSplitPartitionWizard()
{
    if (checkNoPending())
        return;
    runWizardSplitPartition();
}

// ---- help commands -------------------------------------------------------------------------

void CMainWindow::slotHelpUrl()
{
    OpenLinkUrl(0);
}

void CMainWindow::slotHelpSupportUrl()
{
    OpenLinkUrl(3);
}

void CMainWindow::slotHeloCustomerUrl()
{
    OpenLinkUrl(4);
}

void CMainWindow::slotCheckForUpdate()
{
    G_LogInfo.info(QStringLiteral(" CMainWindow::slotCheckForUpdate() [CheckUpdateFun(1)]"));
    G_UpdateDll.CheckAppUpdateByDll(1);
    G_LogInfo.info(QStringLiteral(" CMainWindow::slotCheckForUpdate() [CheckUpdateFun End]"));
}

void CMainWindow::slotStartUpAction()
{
    QSettings settings(startUpIniPath(), QSettings::IniFormat);
    // Stores 0 for a checked entry and 1 for an unchecked one, the meaning createActions() expects
    // when it sets the check mark.
    settings.setValue(QStringLiteral("isCheckUpdate"), m_startUpAction->isChecked() ? 0 : 1);
}

void CMainWindow::slotAbout()
{
    CAboutDialog about(this);
    about.exec();
}

// ---- the windows of the other subsystems ---------------------------------------------------

void CMainWindow::runCreatePartitionDlg()
{
    // The pattern of the functions below: a record with the window's name, its selection, a flag
    // and the parent goes to CWindowOpener together with a function that builds the dialog on the
    // stack and runs it. The dialog is gone when that function returns, so an answer needed
    // afterwards has to be kept elsewhere; applyIfAsked() reads it from CCommFunction.
    CWindowOpener::open({QStringLiteral("CCreatePartitionDlg"), m_selectedDisk, m_selectedPart, false, this}, [&] {
        CCreatePartitionDlg dialog(G_PVL, m_selectedDisk, m_selectedPart, this);
        return dialog.exec();
    });
}

void CMainWindow::runFormatPartitionDlg()
{
    CWindowOpener::open({QStringLiteral("CFormatPartitionDlg"), m_selectedDisk, m_selectedPart, false, this}, [&] {
        CFormatPartitionDlg dialog(G_PVL, m_selectedDisk, m_selectedPart, this);
        return dialog.exec();
    });
}

void CMainWindow::runResizePartitionDlg()
{
    CWindowOpener::open({QStringLiteral("CResizePartitionDlg"), m_selectedDisk, m_selectedPart, false, this}, [&] {
        CResizePartitionDlg dialog(G_PVL, m_selectedDisk, m_selectedPart, this);
        return dialog.exec();
    });
}

void CMainWindow::runClonePartitionDlg()
{
    CWindowOpener::open({QStringLiteral("ClonePartitionDlg"), m_selectedDisk, m_selectedPart, false, this}, [&] {
        ClonePartitionDlg dialog(m_selectedDisk, m_selectedPart, this);
        return dialog.exec();
    });
}

void CMainWindow::runDiskCopy()
{
    // The record carries -1 as its partition, because the wizard works on a whole disk and is
    // given no partition.
    CWindowOpener::open({QStringLiteral("CDiskCopy"), m_selectedDisk, -1, false, this}, [&] {
        CDiskCopy wizard(m_selectedDisk, this);
        return wizard.exec();
    });
}

// The one function in this group that returns the dialog's result: slotConvertType() shows its
// success message when it is 1.
int CMainWindow::runConvertTypeDialog()
{
    return CWindowOpener::open({QStringLiteral("CConvertTypeDialog"), m_selectedDisk, m_selectedPart, false, this}, [&] {
        CConvertTypeDialog dialog(m_selectedDisk, m_selectedPart, this);
        return dialog.exec();
    });
}

void CMainWindow::runDeletePartitionDlg()
{
    CWindowOpener::open({QStringLiteral("CDeletePartitionDlg"), m_selectedDisk, m_selectedPart, false, this}, [&] {
        CDeletePartitionDlg dialog(G_PVL, m_selectedDisk, m_selectedPart, this);
        return dialog.exec();
    });
}

void CMainWindow::runDiskDeleteAllPartition()
{
    CWindowOpener::open({QStringLiteral("CDiskDeleteAllPartition"), m_selectedDisk, m_selectedPart, false, this}, [&] {
        CDiskDeleteAllPartition wizard(m_selectedDisk, m_selectedPart, this);
        return wizard.exec();
    });
}

void CMainWindow::runChangeLetterDialog()
{
    CWindowOpener::open({QStringLiteral("CChangeLetterDialog"), m_selectedDisk, m_selectedPart, false, this}, [&] {
        CChangeLetterDialog dialog(m_selectedDisk, m_selectedPart, this);
        return dialog.exec();
    });
}

void CMainWindow::runChangeDriverDialog()
{
    CWindowOpener::open({QStringLiteral("CChangeDriverDialog"), m_selectedDisk, m_selectedPart, false, this}, [&] {
        CChangeDriverDialog dialog(m_selectedDisk, m_selectedPart, this);
        return dialog.exec();
    });
}

void CMainWindow::runHidePartitionDialog()
{
    // m_hideMode comes from the last querySupportAction() and is true when the partition can be
    // hidden. The record takes it as a flag, the dialog as 1 for hide or 0 for unhide.
    CWindowOpener::open({QStringLiteral("CHidePartitionDialog"), m_selectedDisk, m_selectedPart, m_hideMode, this}, [&] {
        CHidePartitionDialog dialog(m_selectedDisk, m_selectedPart, m_hideMode ? 1 : 0, this);
        return dialog.exec();
    });
}

void CMainWindow::runSetActiveDialog()
{
    CWindowOpener::open({QStringLiteral("SetActiveDialog"), m_selectedDisk, m_selectedPart, m_canSetActive, this}, [&] {
        SetActiveDialog dialog(m_selectedDisk, m_selectedPart, m_canSetActive ? 1 : 0, this);
        return dialog.exec();
    });
}

// Disk and partition are parameters here, because a check can follow a copy and then concerns the
// partition named in CCommFunction instead of the selected one.
void CMainWindow::runPartitionCheckDialog(int disk, int part)
{
    CWindowOpener::open({QStringLiteral("CPartitionCheckDialog"), disk, part, false, this}, [&] {
        CPartitionCheckDialog dialog(disk, part, this);
        return dialog.exec();
    });
}

void CMainWindow::runExploreFileDialog()
{
    CWindowOpener::open({QStringLiteral("CExploreFileDialog"), m_selectedDisk, m_selectedPart, false, this}, [&] {
        CExploreFileDialog wizard(m_selectedDisk, m_selectedPart, this);
        return wizard.exec();
    });
}

// Neither dialog takes a parent.
void CMainWindow::runMergePartitionDlg()
{
    // The selection of the main window is not passed on: the record says -1 for both numbers, and
    // the dialog is built without this window's disk or partition.
    CWindowOpener::open({QStringLiteral("MergePartitionDlg"), -1, -1, false, nullptr}, [&] {
        MergePartitionDlg dialog(0, 0);
        return dialog.exec();
    });
}

void CMainWindow::runSplitPartitionDlg()
{
    CWindowOpener::open({QStringLiteral("SplitPartitionDlg"), -1, -1, false, nullptr}, [&] {
        SplitPartitionDlg dialog(0, 0);
        return dialog.exec();
    });
}

// The wizards commit on their own; the callers read nothing back from them.
void CMainWindow::runWizardDeletePartition()
{
    CWindowOpener::open({QStringLiteral("CWizardDeletePartition"), -1, -1, false, this}, [&] {
        CWizardDeletePartition wizard(this);
        return wizard.exec();
    });
}

void CMainWindow::runWizardCreatPartition()
{
    CWindowOpener::open({QStringLiteral("CWizardCreatPartition"), -1, -1, false, this}, [&] {
        CWizardCreatPartition wizard(this);
        return wizard.exec();
    });
}

void CMainWindow::runWizardResizePartition()
{
    CWindowOpener::open({QStringLiteral("CWizardResizePartition"), -1, -1, false, nullptr}, [&] {
        CWizardResizePartition wizard(this, 0);
        return wizard.exec();
    });
}

void CMainWindow::runWizardCopyPartition()
{
    CWindowOpener::open({QStringLiteral("CWizardCopyPartition"), -1, -1, false, this}, [&] {
        CWizardCopyPartition wizard(this);
        return wizard.exec();
    });
}

void CMainWindow::runDiskFindPartition()
{
    // This wizard receives the stored selection, while the other wizards in this group are opened
    // without one. The Recover button works before any row is chosen, and then the numbers are
    // still the initial 0 and 0.
    CWindowOpener::open({QStringLiteral("CDiskFindPartition"), m_selectedDisk, m_selectedPart, false, this}, [&] {
        CDiskFindPartition wizard(m_selectedDisk, m_selectedPart, this);
        return wizard.exec();
    });
}

// Neither wizard takes a parent.
void CMainWindow::runWizardMergePartition()
{
    CWindowOpener::open({QStringLiteral("CWizardMergePartition"), -1, -1, false, nullptr}, [&] {
        CWizardMergePartition wizard(0, 0);
        return wizard.exec();
    });
}

void CMainWindow::runWizardSplitPartition()
{
    CWindowOpener::open({QStringLiteral("CWizardSplitPartition"), -1, -1, false, nullptr}, [&] {
        CWizardSplitPartition wizard;
        return wizard.exec();
    });
}

// The launcher is made with new, deletes itself on close and is not modal.
void CMainWindow::openWizardModeDialog()
{
    // The function returns 0 as soon as the launcher is shown, without waiting for it to close.
    // The launcher has no parent, so it outlives this window, which switchToWizardMode() closes
    // right afterwards.
    CWindowOpener::open({QStringLiteral("CWizardModeDialog")}, [] {
        CWizardModeDialog *launcher = new CWizardModeDialog;
        launcher->setAttribute(Qt::WA_DeleteOnClose);
        launcher->setModal(false);
        launcher->show();
        return 0;
    });
}
