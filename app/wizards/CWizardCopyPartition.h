#ifndef CWIZARDCOPYPARTITION_H
#define CWIZARDCOPYPARTITION_H

#include "CWizardFrame.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

class CDiskBar;
class CDiskWidget;
class NotifySink;
class QLabel;
class checkDiskPageWizard;
class checkPartThread;
class confirmCopyWizard;
class copyThread;
class finishCopyWizard;
class partitionTypeCopyWizard;
class progressCopyWizard;
class selectDestPartitionWizard;
class selectSrcPartitionWizard;
class startPageCopyWizard;

// Copies a whole disk onto another disk, or one partition into an unallocated region, and
// commits the copy at once. Page ids: 0 welcome, 1 source, 2 check of the source, 3
// destination, 4 properties (partition copy only), 5 review, 6 progress, 7 finish.
//
// Page 2 runs checkPartThread on the way forward and is passed through on the way back. When
// the check finds errors and the user chooses Check, the wizard closes with message-box result
// 1 in CCommFunction and the partition stored with setCheckDiskNum/PartNum; the opener then
// offers its check dialog.
class CWizardCopyPartition : public CWizardFrame
{
    Q_OBJECT
public:
    enum Mode { DiskCopy = 0, PartitionCopy = 1 };

    explicit CWizardCopyPartition(QWidget *parent = nullptr);
    ~CWizardCopyPartition() override;

    // What the user chose (cached disk and record indexes).
    int mode() const { return m_mode; }
    int sourceDisk() const { return m_sourceDisk; }
    int destinationDisk() const { return m_destDisk; }
    PartitionInfo sourceRecord() const { return recordAt(m_sourceDisk, m_sourceRecord); }
    PartitionInfo destinationRecord() const { return recordAt(m_destDisk, m_destRecord); }

    // The engine's number of a cached disk.
    int engineDiskNumber(int cachedDisk) const;
    // The request block of a partition copy, from the chosen region and the copy's record.
    CopyPartitionParam copyRequest() const;

    bool hasLargerDisk() const;
    bool hasRoomForCopy() const;
    // The destination disk as it will look after the copy.
    QVector<PartitionInfo> buildDiskCopyLayout();
    QVector<PartitionInfo> buildPartitionCopyLayout();
    void filterDiskTargets();
    void filterPartitionTargets();
    void updateSummary();

    startPageCopyWizard *m_startPage;
    selectSrcPartitionWizard *m_sourcePage;
    checkDiskPageWizard *m_checkPage;
    selectDestPartitionWizard *m_destPage;
    partitionTypeCopyWizard *m_propertiesPage;
    confirmCopyWizard *m_confirmPage;
    progressCopyWizard *m_progressPage;
    finishCopyWizard *m_finishPage;

    copyThread *m_copyThread;
    checkPartThread *m_checkThread;
    CDiskWidget *m_newPartitionBlock = nullptr;
    CDiskBar *m_confirmAfterBar = nullptr;
    CDiskBar *m_propertiesAfterBar = nullptr;
    NotifySink *m_checkSink = nullptr;

    QVector<QLabel *> m_sourceHolders;
    QVector<CDiskBar *> m_sourceBars;
    QVector<QLabel *> m_destHolders;
    QVector<CDiskBar *> m_destBars;
    QLabel *m_destHint;
    QLabel *m_destSpacer;
    QLabel *m_destWarning;

public slots:
    void next() override;
    void slotSetNextButton(int disk, int part) override;
    void updataAttribute();
    void slotUpdataAttribute();
    void slotUpdateProgressBarAdd(long steps) override;
    void slotUpdateProgressBarEnd() override;
    void slotRestartMessageBox() override;
    void slotShowFinishPage() override;
    void slotUpdateCheckProgressBar();
    void slotUpdateCheckProgressBarInit(long total);
    void slotUpdateCheckProgressBarAdd(long steps);
    void slotUpdateCheckProgressBarEnd();
    void slotUpdateCHeckTextInfo(QByteArray text);
    void slotUpdateEditText(QString text);
    void slotCheckReslut(int result);

protected:
    void initializePage(int id) override;
    void cleanupPage(int id) override;
    void closeEvent(QCloseEvent *event) override;
    bool isChoicePage(int id) const override;

private:
    void unmarkSourceBlock();
    void putBackDestinationBar(bool reload);
    void startCheck();

    int m_checkTextLine = 0;
    int m_mode = DiskCopy;
    int m_sourceDisk = 0;
    int m_sourceRecord = 0;
    int m_destDisk = 0;
    int m_destRecord = 0;
    bool m_checkSkip = true;
    bool m_finishHold = false;
    bool m_propertiesReady = false;
    // The user typed the copy's label: coming back to the properties keeps it.
    bool m_labelTyped = false;
    PartitionInfo m_newPartition;
    QVector<QString> m_classNames;
    QVector<PartitionInfo> m_afterLayout;
    QVector<PartitionInfo> m_scratchRecords;
    QList<CDiskWidget *> m_afterBarBlocks;
};

#endif // CWIZARDCOPYPARTITION_H
