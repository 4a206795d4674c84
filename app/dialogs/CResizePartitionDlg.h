#ifndef CRESIZEPARTITIONDLG_H
#define CRESIZEPARTITIONDLG_H

#include "EngineInterface.h"

#include "RegionPlacement.h"
#include "RegionPlacementView.h"

#include <QDialog>
#include <QVector>

class CDiskBar;
class CDiskWidget;
class CGetDiskInfo;
class QFrame;
class QPushButton;
class QStackedWidget;

// Resizes or moves one partition inside the free space around it. The user drags the edit
// block or types four sizes; the preview bar shows the whole disk afterwards. "Resize" queues
// one resize request; nothing is committed here.
//
// All sizes are 512-byte sectors. The dialog keeps
//   region start + unallocated before + new length + unallocated after == region end
// after every change, whichever entry the change came from.
class CResizePartitionDlg : public QDialog
{
    Q_OBJECT
public:
    CResizePartitionDlg(CGetDiskInfo *diskInfo, int disk, int part, QWidget *parent = nullptr);
    ~CResizePartitionDlg() override;

public slots:
    void DiskSizeChanged(int id, qint64 start, qint64 length, qint64 used);
    void Applyed();
    void updataSize(qint64 size);
    void updataBeforeUnused(qint64 size);
    void updataAfterUnused(qint64 size);
    void accept() override;
    void soltUnitChanged(int index);
    void slotHelp();

private:
    void buildForm();
    void createSizeBoxes();
    void refreshEditBlock();
    // The longest new length for that much room: no more than the engine lets it grow.
    qint64 largestLength(qint64 room) const;

    CGetDiskInfo *m_diskInfo;
    int m_disk;
    int m_part;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    QVector<int> m_partCountList;
    PartitionInfo m_record{};

    // The region, the new length and the unallocated space before and after it.
    RegionPlacement m_place;
    qint64 m_usedSize = 0;
    qint64 m_minLength = 0;
    qint64 m_maxLength = 0;     // 0: the engine gave no limit
    bool m_isBoot = false;

    QStackedWidget *m_stack = nullptr;
    QFrame *m_frameDiskBar = nullptr;
    QFrame *m_frameDiskBar2 = nullptr;
    // The labels that hold the four size entries, top to bottom.
    QWidget *m_sizeHolders[4] = {};
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_helpButton = nullptr;

    CDiskBar *m_previewBar = nullptr;
    CDiskWidget *m_editBlock = nullptr;
    // The four size boxes, the edit block and the partition's block on the preview bar.
    RegionPlacementView m_view;
};

#endif // CRESIZEPARTITIONDLG_H
