#ifndef CMAINWINDOW_H
#define CMAINWINDOW_H

#include "EngineInterface.h"

#include <QMainWindow>
#include <QPoint>
#include <QVector>

class CApplayNumTip;
class CApplyOpDlg;
class CCommFunction;
class CCustomSplashScreen;
class CDiskBar;
class CDiskLayoutMain;
class QAction;
class QActionGroup;
class QMenu;
class QTimer;
class QToolBar;
class UpdateThread;

// The expert-mode window: menus, tool bar, the disk map with its table and operation panel,
// the pending-count badge and the one Apply Operations dialog. One per process, reached
// through instance() and never deleted.
//
// Selection: every row or block the user picks arrives as opToorBar(disk, row, kind) and sets
// which actions are enabled from the engine's masks. Every change of the queue comes back
// through the operation panel's sendIsApply/signalHiddenToolbar and reloads the views.
class CMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static CMainWindow *instance();

    // Helpers shared by the window and its commands.
    void setActionsEnabled(int kind);
    void updatePendActionState();
    int confirmSwitchToWizard();
    bool checkNoPending();
    void switchToWizardMode();
    bool hasUnallocatedSpace() const;
    bool hasSpaceForCopy() const;

signals:
    void sendActionPanel(bool on);
    void sendActionLegend(bool on);
    void sendDiskLocation(bool top);
    void sendPartitionList(bool on);
    void sendDiskinformation(bool on);
    void sendLeftTreeWidget(int32_t id, bool show, int32_t disk, int32_t part, int32_t hideState, bool flag);
    void sendToModel();
    void sendToDiskbarOnMainWindow();
    void snedTreeDynWidget();

public slots:
    void opToorBar(int disk, int row, int kind);
    void popUpAction(int pos, const QPoint &globalPos);
    void popUpDiskAction(int row, const QPoint &globalPos);
    void popUpActionbar(int disk, const QPoint &globalPos);
    void popUpDiskActionbar(int disk, const QPoint &globalPos);
    void querySupportAction(int diskId, int partId);
    void QueryDiskSaction(int diskId);
    void slotSendToReloadModelAndBar();
    void slotSetDiskBarFouced(int disk, int part);
    void slotSetToolbarHidden();
    void soltCommitStartRefresh();
    void soltCommitOpRefreshAction();
    void soltCommitOpRefreshSplash();
    void soltOpApplyNumTip(int remaining);

    // Commands.
    void slotApply();
    void slotUndo();
    void slotDiscardAll();
    void slotHideToolbar();
    void slotActionPanel();
    void slotActionLegendl();
    void slotPartitionList();
    void slotDiskinformation();
    void slotDiskLocation();
    void slotDiskCopy();
    void slotDiskDelAllPartition();
    void slotDiskFindPartition();
    void slotOpenBootUrl();
    void slotResizePartition();
    void slotCreatPartition();
    void slotDeletePartition();
    void slotFormatPartition();
    void slotSplitPartition();
    void slotMergePartition();
    void slotClonePartition();
    void slotCloneDiskPart();
    void slotExplore();
    void slotWizardMode();
    void slotConvertType();
    void slotChangeLetter();
    void slotChangeDriver();
    void slotSetPartitionHide();
    void slotSetactive();
    void slotCheckPartition();
    void slotDeletePartitionWizard();
    void slotCreatPartitionWizard();
    void slotResizePartitionWizard();
    void slotMergePartitionWizard();
    void slotSplitPartitionWizard();
    void slotCopyPartitionWizard();
    void slotHelpUrl();
    void slotHelpSupportUrl();
    void slotHeloCustomerUrl();
    void slotCheckForUpdate();
    void slotStartUpAction();
    void slotAbout();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    // Where each dialog, wizard and window of the other subsystems is run, modal, for the
    // current selection. The commands around them do their checks before and read the
    // message-box result after.
    void runCreatePartitionDlg();
    void runDeletePartitionDlg();
    void runFormatPartitionDlg();
    void runResizePartitionDlg();
    void runClonePartitionDlg();
    void runDiskCopy();
    void runDiskDeleteAllPartition();
    void runChangeLetterDialog();
    void runChangeDriverDialog();
    int runConvertTypeDialog();
    void runHidePartitionDialog();
    void runSetActiveDialog();
    void runPartitionCheckDialog(int disk, int part);
    void runExploreFileDialog();
    void runMergePartitionDlg();
    void runSplitPartitionDlg();
    void runWizardDeletePartition();
    void runWizardCreatPartition();
    void runWizardResizePartition();
    void runWizardCopyPartition();
    void runWizardMergePartition();
    void runWizardSplitPartition();
    void runDiskFindPartition();
    void openWizardModeDialog();

private:
    CMainWindow();

    void createActions();
    void createMenus();
    void createToolBars();
    QAction *makeAction(const char *name, const QString &text, const QString &tip, const char *slot,
                        bool enabled = true);
    void connectDiskBars();
    // Runs the commit the way every road does (Apply, the exit and wizard questions).
    void runCommit();
    // The commit an exit or wizard question started; followUp (null: leave the program) is
    // what the refresh after it does, and only for this commit.
    void startPromptedCommit(bool *followUp);
    // After a dialog whose pending-limit question was answered with Apply.
    void applyIfAsked();
    // The System/Boot question before a delete or format; true to go on.
    bool confirmSystemVolume(const QString &title, const QString &text, const QString &button);
    // Runs the wizard after the pending operations are settled (the wizard commands).
    void clearFollowUps();
    void runWizardCommand(bool (CMainWindow::*check)() const, bool *reopenFlag, void (CMainWindow::*wizard)());
    bool noCheck() const { return true; }
    bool unallocatedOrRefuse(const QString &title, const QString &message, const QString &detail) const;
    bool createWizardCheck() const;
    bool copyWizardCheck() const;
    bool recoverWizardCheck() const;
    void runCopyWizardThenCheck();
    QString startUpIniPath() const;

    UpdateThread *m_updateThread;

    QAction *m_undoAction;
    QAction *m_applyAction;
    QAction *m_discardAction;
    QAction *m_exitAction;
    QAction *m_toolbarAction;
    QAction *m_operationPanelAction;
    QAction *m_legendAction;
    QAction *m_partitionListAction;
    QAction *m_diskInformationAction;
    QAction *m_topAction;
    QAction *m_bottomAction;
    QAction *m_diskCopyAction;
    QAction *m_deleteAllAction;
    QAction *m_recoverAction;
    QAction *m_bootCdAction;
    QAction *m_resizeAction;
    QAction *m_createAction;
    QAction *m_deleteAction;
    QAction *m_formatAction;
    QAction *m_splitAction;
    QAction *m_mergeAction;
    QAction *m_copyPartitionAction;
    QAction *m_exploreAction;
    QAction *m_wizardModeAction;
    QAction *m_convertAction;
    QAction *m_changeLabelAction;
    QAction *m_changeDriveLetterAction;
    QAction *m_hideAction;
    QAction *m_setActiveAction;
    QAction *m_checkAction;
    QAction *m_deleteWizardAction;
    QAction *m_createWizardAction;
    QAction *m_resizeWizardAction;
    QAction *m_mergeWizardAction;
    QAction *m_splitWizardAction;
    QAction *m_copyWizardAction;
    QAction *m_recoverWizardAction;
    QAction *m_helpAction;
    QAction *m_supportAction;
    QAction *m_customerAction;
    QAction *m_checkUpdateAction;
    QAction *m_startUpAction;
    QAction *m_aboutAction;
    QActionGroup *m_viewPositionGroup;

    QMenu *m_generalMenu;
    QMenu *m_viewMenu;
    QMenu *m_diskMenu;
    QMenu *m_partitionMenu;
    QMenu *m_advancedMenu;
    QMenu *m_wizardMenu;
    QMenu *m_helpMenu;

    QToolBar *m_toolBar;
    QAction *m_tbApply;
    QAction *m_tbUndo;
    QAction *m_tbDiscard;
    QAction *m_tbResize;
    QAction *m_tbCreate;
    QAction *m_tbDelete;
    QAction *m_tbFormat;
    QAction *m_tbCopy;
    QAction *m_tbRecover;

    int m_selectedDisk;
    int m_selectedPart;
    bool m_toWizardMode;
    bool m_reopenDeleteWizard;
    bool m_reopenCreateWizard;
    bool m_reopenResizeWizard;
    bool m_reopenCopyWizard;
    bool m_reopenRecoverWizard;
    bool m_hideMode;
    bool m_canSetActive;
    int m_selectionKind;
    CDiskLayoutMain *m_diskLayout;
    QVector<CDiskBar *> m_diskBars;
    CApplayNumTip *m_applyNumTip;
    CApplyOpDlg *m_applyOpDlg;
    int m_pendingCount;
    CCommFunction *m_commFunction;
    int m_diskCount;
    QVector<int> m_partCountList;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    CCustomSplashScreen *m_refreshSplash;
    bool m_applyFromPrompt;
    bool m_closeSplashFlag;
    QTimer *m_refreshTimer;
    // Whether the running commit has reached its refresh (it has not when it ended in the
    // restart question).
    bool m_refreshStarted = false;
};

#endif // CMAINWINDOW_H
