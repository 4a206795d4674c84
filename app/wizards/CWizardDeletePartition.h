#ifndef CWIZARDDELETEPARTITION_H
#define CWIZARDDELETEPARTITION_H

#include "CWizardFrame.h"

class CDiskBar;
class CDiskWidget;
class confirmOperationWizard;
class delThread;
class finishWizard;
class progressWizard;
class selectPartitionWizard;
class smashDataWizard;
class startPageWizard;

// Deletes one partition: choose it (1), keep or shred its files (2), review the disk before
// and after (3), then queue and commit at once (4) and finish (5). A shredding run can be
// stopped from the progress page; the wizard then closes when the worker has ended, and says so
// first when the stop came after the shred had begun, which takes the partition away all the same.
class CWizardDeletePartition : public CWizardFrame
{
    Q_OBJECT
public:
    explicit CWizardDeletePartition(QWidget *parent = nullptr);
    ~CWizardDeletePartition() override;

    enum PageId { StartPage, SelectPage, ShredPage, ConfirmPage, ProgressPage, FinishPage };

    // disk_num and part_num of the chosen record.
    int getSelectDiskNum() const;
    int getSelectPartNum() const;
    // The selected disk's records as they will be after the deletion (free neighbours merged).
    QVector<PartitionInfo> getPartListAfterDelete();
    // The request block the worker hands the engine.
    RemovePartitionParam removeRequest() const;

    delThread *deleteWorker() const;

    startPageWizard *m_startPage;
    selectPartitionWizard *m_selectPage;
    smashDataWizard *m_shredPage;
    confirmOperationWizard *m_confirmPage;
    progressWizard *m_progressPage;
    finishWizard *m_finishPage;

public slots:
    void next() override;
    void getSelectPartition(int disk, int record) override;
    void slotSetNextButton(int disk, int record) override;
    void slotUpdateProgressBarAdd(long steps) override;
    void slotCloseDialog();
    void reject() override;

protected:
    void initializePage(int id) override;
    void cleanupPage(int id) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool CancelDialogConfirm();
    // Asks a running shred to stop: the sink answers the engine's next progress report with -1.
    void requestStop();
    // Once the stopped run is over: when the partition is gone from the reloaded cache, its space
    // was partly overwritten, and the user is told as Apply tells it. Tells at most once.
    void tellStoppedShred();
    bool chosenPartitionIsGone() const;
    void showPartitionInfo();
    void buildReviewBars();
    bool validSelection() const;
    void setBlockMark(int disk, int record, bool selected);

    bool m_shred = false;
    int m_shredLevel = 0;
    int m_confirmedDisk = 0;
    int m_confirmedPart = 0;
    bool m_closeConfirm = true;
    bool m_stopTold = false;
    int m_lastPercent = 0;
    QVector<PartitionInfo> m_afterList;
    CDiskBar *m_beforeBar = nullptr;
    CDiskBar *m_afterBar = nullptr;
};

#endif // CWIZARDDELETEPARTITION_H
