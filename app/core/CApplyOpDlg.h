#ifndef CAPPLYOPDLG_H
#define CAPPLYOPDLG_H

#include "EngineInterface.h"

#include <QDialog>
#include <QVector>

class CCommitThread;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;

// The modal progress of one commit of the engine's queue. The opener calls prepareOpList,
// starts m_commitThread and runs exec; the dialog closes itself when the engine reports the
// result, and cannot be closed before.
class CApplyOpDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CApplyOpDlg(QWidget *parent);
    ~CApplyOpDlg() override;

    void prepareOpList();

    // Public as the main window starts the thread and reads the restart flag directly.
    CCommitThread *m_commitThread;
    // True once the user agreed to restart into the engine's boot-time mode, so the program
    // may close without asking about the pending operations.
    bool m_restartFlag;

signals:
    void sendStartRefresh();
    void sendapplyNumTip(int remaining);
    void sendOpRefreshAction();

public slots:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void slotOpCancel();
    void soltCommitOpBegin(long kind);
    void soltCommitOpInitProgress(long steps);
    void soltCommitOpProgress(long done);
    void soltCommitOpRestart();
    void soltCommitOpEnd();
    void soltCommitUpdateSystemInfo(long result);
    void soltCommitUpdateConvertInfo(char *text);
    void soltCommitFinish();

private:
    void resetProgress();
    // After a commit the user stopped: when the operation the stop kept from finishing is a
    // delete whose partition the disk no longer shows, its shred had begun (a delete that went
    // through is answered as done), and the user is told its space is partly overwritten.
    void reportStoppedDelete();
    // The total bar's share of the operations before the current one, in percent; 0 while no
    // operation count is known, so an empty commit never divides by zero.
    int totalShare(int percentTimesIndex) const;

    QLabel *m_pictureLabel;
    QTextEdit *m_textPane;
    QLabel *m_totalLabel;
    QLabel *m_currentLabel;
    QProgressBar *m_totalBar;
    QProgressBar *m_currentBar;
    QPushButton *m_cancelButton;

    bool m_closeFlag;
    int m_totalNum;
    int m_doneNum;
    int m_actionCount;
    QVector<QString> m_actionTextList;
    int m_CurrentActionIndex;
    int m_convertTextIndex;
    // Whether this commit has had its result or a restart request yet; a commit that ends
    // with neither would otherwise leave a modal dialog that nothing can close.
    bool m_resultSeen;
    // Kind and partition of each pending operation, in queue order, as the engine listed them
    // before the commit.
    QVector<int> m_actionKinds;
    QVector<PartitionInfo> m_actionParts;
    // The user confirmed Stop during this commit.
    bool m_stopAsked = false;
    // 1-based number of the operation the engine began last: the one a stop kept from
    // finishing, as a stop heard while an operation ends stops the next one untouched. 0 before
    // the first.
    int m_begunIndex = 0;
    // The commit ended with the cancel code after a stop; looked into once the cache is reloaded.
    bool m_stopToReport = false;
};

#endif // CAPPLYOPDLG_H
