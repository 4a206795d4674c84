#ifndef CCREATEPARTITIONDLG_H
#define CCREATEPARTITIONDLG_H

#include "EngineInterface.h"

#include <QDialog>
#include "ClusterSizeChoice.h"
#include "RegionPlacement.h"
#include "RegionPlacementView.h"
#include <QStringList>
#include <QVector>

class CDiskBar;
class CDiskWidget;
class CGetDiskInfo;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// Turns an unallocated region into a new partition, in two steps on one page stack: the size
// and position inside the free range (drag the block or type the sizes), then class, letter,
// file system, cluster size and label. Create queues one creation in the engine; nothing is
// committed here.
//
// The free range is the selected region widened over an unallocated record directly before
// and after it on the same side of the extended partition's edge. A refused Create leaves the
// dialog open with every choice. Sizes are 512-byte sectors; the invariant is
// space before + size + space after = range end - range start.
class CCreatePartitionDlg : public QDialog
{
    Q_OBJECT
public:
    // diskIndex / partIndex are positions in the binding's cache, not engine numbers.
    CCreatePartitionDlg(CGetDiskInfo *diskInfo, int diskIndex, int partIndex, QWidget *parent = nullptr);
    ~CCreatePartitionDlg() override;

    void GetPartitionDataFromSize(PartitionInfo &record);
    void fillDriveLetterList(quint32 mask, QStringList &list);
    void placeNewBlock();
    void updateUnusedRanges();

public slots:
    void nextStep();
    void prevStep();
    void DiskSizeChanged(int id, qint64 start, qint64 length, qint64 used);
    void updataSize(qint64 value);
    void updataBeforeUnused(qint64 value);
    void updataAfterUnused(qint64 value);
    void updataAttribute();
    void updataCluster();
    void Applyed();
    void accept() override;
    void soltUnitChanged(int unitIndex);
    void soltFirstHelp();
    void soltNextHelp();

private:
    void buildForm();
    qint64 smallestSize() const;
    void queryClusters(quint32 systemId, quint64 length, const char *warning);
    void fillClusterChoice();
    void setPreviewLetter(const QString &text);

    CGetDiskInfo *m_diskInfo;
    int m_diskIndex;
    int m_partIndex;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    qint64 m_cylinder = 0;

    // The free range, the new partition's size and the space before and after it.
    RegionPlacement m_place;
    qint64 m_usedSize = 0;
    int m_frameWidth = 0;

    PartitionInfo m_preview;
    quint64 m_queryLength = 0;
    quint32 m_fsType = 0;
    ClusterSizeChoice m_cluster;
    CreatePartitionParam m_param;

    // Texts for the log of accept().
    QString m_classText;
    QString m_letterText;
    QString m_fsText;
    QString m_labelText;

    CDiskBar *m_diskBar = nullptr;
    CDiskWidget *m_newBlock = nullptr;
    // The size entries, the new block and the region's block on the bar.
    RegionPlacementView m_view;

    QStackedWidget *m_stack = nullptr;
    QFrame *m_frameDiskBar = nullptr;
    QFrame *m_frameDiskBar2 = nullptr;
    QFrame *m_frameDiskBar3 = nullptr;
    // The labels that hold the four size entries, top to bottom.
    QWidget *m_sizeHolders[4] = {};
    QComboBox *m_comboBoxLogical = nullptr;
    QComboBox *m_comboBoxLogicalNumber = nullptr;
    QComboBox *m_comboBoxfstype = nullptr;
    QComboBox *m_comboBoxCluster = nullptr;
    QLineEdit *m_lineEditVolume = nullptr;
    QPushButton *m_pushButtonHelp = nullptr;
    QPushButton *m_pushButtonNext = nullptr;
    QPushButton *m_pushButtonCancel = nullptr;
    QPushButton *m_pushButtonHelp2 = nullptr;
    QPushButton *m_pushButtonPrev = nullptr;
    QPushButton *m_pushButtonOk = nullptr;
    QPushButton *m_pushButtonCancel2 = nullptr;
};

#endif // CCREATEPARTITIONDLG_H
