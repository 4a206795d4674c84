#ifndef CWIZARDRESIZEPARTITION_H
#define CWIZARDRESIZEPARTITION_H

#include "CWizardFrame.h"

#include <QList>

class CDiskBar;
class CDiskWidget;
class QDoubleSpinBox;
class confirmResizeWizard;
class finishResizeWizard;
class progressResizeWizard;
class resizeThread;
class selectPartitionResizeWizard;
class setSpaceResizeWizard;
class startPageResizeWizard;

// Changes the size and place of one partition inside the free space directly before and after
// it, and commits the change at once. Page ids: 0 welcome, 1 choice, 2 size and place, 3 review,
// 4 progress, 5 finish. The chosen disk's bar travels from page 1 to pages 2 and 3 and shows
// the disk after the change.
//
// Sizes are sectors; the boxes show them in GB (index 0) or MB (index 1) of the row-1 unit box.
class CWizardResizePartition : public CWizardFrame
{
    Q_OBJECT
public:
    // The launcher passes 0 as a second argument; nothing here depends on it.
    explicit CWizardResizePartition(QWidget *parent = nullptr, int reserved = 0);
    ~CWizardResizePartition() override;

    // For the worker: the chosen record's engine numbers and where it is to lie.
    int getDiskNum() const;
    int getPartNum() const;
    PartitionInfo newRecord() const { return m_newRecord; }

    // Steps of a unit change after the blocks were told (the size page calls it).
    void applyUnit(int index);

    startPageResizeWizard *m_startPage;
    selectPartitionResizeWizard *m_selectPage;
    setSpaceResizeWizard *m_sizePage;
    confirmResizeWizard *m_confirmPage;
    progressResizeWizard *m_progressPage;
    finishResizeWizard *m_finishPage;
    resizeThread *m_resizeThread;

public slots:
    void next() override;
    void slotSetNextButton(int disk, int record) override;
    void slotSetUnitValue(int index);
    void slotRestartMessageBox() override;
    void slotShowFinishPage() override;
    void DiskSizeChanged(int id, qint64 startpos, qint64 totalsize, qint64 usedsize);
    void Applyed();
    void upDateDataSize(double value);
    void updataBeforeUnused(double value);
    void updataAfterUnused(double value);
    void resetDiskWidget();

protected:
    void initializePage(int id) override;
    void cleanupPage(int id) override;
    bool validateCurrentPage() override;

private:
    // The size boxes the user types into: new size, free before, free after.
    QList<QDoubleSpinBox *> editedBoxes() const;
    // Whether the partition would lie elsewhere or be of another size than it is.
    bool placementChanged() const;
    // Next offered exactly when there is a change (on the size page).
    void showNextForChange();
    // The size block shows the placement, wherever the focus is; then the preview follows.
    void placeSizeBlock();

    void initSizePage();
    void showSizeValues();
    void setUnusedRange();
    void initBeforeDiskBar();
    void showResizeInfo();
    int unit() const;
    double toUnit(qint64 sectors, int unitIndex) const;
    qint64 toSectors(double value) const;
    // The longest new size for that much room: no more than the engine lets the partition grow.
    qint64 largestSize(qint64 room) const;
    // The top of the new-size box.
    qint64 longestNewSize() const;

    qint64 m_regionStart = 0;
    qint64 m_regionEnd = 0;
    qint64 m_sizeBefore = 0;
    qint64 m_newSize = 0;
    qint64 m_freeBefore = 0;
    qint64 m_freeAfter = 0;
    qint64 m_usedSize = 0;
    qint64 m_minimumSize = 0;
    qint64 m_maximumSize = 0;   // 0: the engine gave no limit
    int m_sizePageActive = 0;
    bool m_restartAsked = false;
    bool m_bootPartition = false;
    CDiskWidget *m_selectedBlock = nullptr;
    CDiskWidget *m_sizeBlock = nullptr;
    CDiskBar *m_beforeBar = nullptr;
    QList<CDiskWidget *> m_blockList;
    PartitionInfo m_newRecord;
    PartitionInfo m_oldRecord;
};

#endif // CWIZARDRESIZEPARTITION_H
