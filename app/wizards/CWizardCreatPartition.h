#ifndef CWIZARDCREATPARTITION_H
#define CWIZARDCREATPARTITION_H

#include "CWizardFrame.h"

class CDiskBar;
class CDiskWidget;
class confirmCreatWizard;
class creatThread;
class finishCreatWizard;
class partitionTypeCreatWizard;
class progressCreatWizard;
class selectPartitionCreatWizard;
class setSpaceCreatWizard;
class startPageCreatWizard;

// Makes one new partition in an unallocated region: where (1), size and position (2), format
// (3), review (4), then queues and commits it at once (5) and finishes (6).
//
// Sizes are sectors. The new partition lies in [region start, region end), which takes in an
// unallocated record directly before or after the chosen one on the same side of the extended
// partition's edge; "before" and "after" are the free sectors left on either side of it.
class CWizardCreatPartition : public CWizardFrame
{
    Q_OBJECT
public:
    explicit CWizardCreatPartition(QWidget *parent = nullptr);
    ~CWizardCreatPartition() override;

    enum PageId { StartPage, SelectPage, SpacePage, FormatPage, ConfirmPage, ProgressPage, FinishPage };

    quint64 regionStart() const { return m_regionStart; }
    quint64 regionEnd() const { return m_regionEnd; }
    quint64 regionLength() const { return m_regionLength; }
    quint64 newLength() const { return m_newLength; }
    quint64 beforeSectors() const { return m_before; }
    quint64 afterSectors() const { return m_after; }
    quint64 cylinderSize() const { return m_cylinder; }

    // The request block the worker hands the engine, from the request record.
    CreatePartitionParam createRequest() const;

    startPageCreatWizard *m_startPage;
    selectPartitionCreatWizard *m_selectPage;
    setSpaceCreatWizard *m_spacePage;
    partitionTypeCreatWizard *m_formatPage;
    confirmCreatWizard *m_confirmPage;
    progressCreatWizard *m_progressPage;
    finishCreatWizard *m_finishPage;

signals:
    void sendSignalToUpdate();

public slots:
    void slotSetNextButton(int disk, int record) override;
    void upDateDataSize(double value);
    void updataBeforeUnused(double value);
    void updataAfterUnused(double value);
    void DiskSizeChanged(int id, qint64 start, qint64 length, qint64 used);
    void Applyed();
    void slotSetUnitValue(int unit);
    void resetDiskWidget();
    void setDiskSize();
    void setSpinBoxRange();
    void updataAttribute();
    void initSectorsSize();
    // The engine refused to queue the request: the failure box, then back to the review page
    // with every choice as it was.
    void slotRequestRefused(int code);

protected:
    void initializePage(int id) override;
    void cleanupPage(int id) override;
    void onPageChanged(int id) override;

private:
    void enterSelectPage();
    void enterSpacePage();
    void enterFormatPage();
    void enterConfirmPage();
    QString summaryText() const;
    // The block of the selected bar that shows record `record` of its disk.
    int currentUnit() const;

    bool m_pastSelection = false;
    // The worker ran and its request was refused: the next visit of the progress page runs it again.
    bool m_runAgain = false;
    quint64 m_regionStart = 0;
    quint64 m_regionEnd = 0;
    quint64 m_regionLength = 0;
    quint64 m_newLength = 0;
    quint64 m_before = 0;
    quint64 m_after = 0;
    quint64 m_querySize = 0;
    quint32 m_clusterMin = 0;
    quint32 m_clusterDefault = 0;
    quint32 m_clusterMax = 0;
    quint32 m_sectorsPerCluster = 0;
    quint64 m_cylinder = 16065;
    int m_defaultFileSystem = PSI_NTFS;
    PartitionInfo m_displayRecord{};
    PartitionInfo m_requestRecord{};
    CDiskWidget *m_newBlock = nullptr;
    CDiskWidget *m_regionBlock = nullptr;
    CDiskBar *m_beforeBar = nullptr;
};

#endif // CWIZARDCREATPARTITION_H
