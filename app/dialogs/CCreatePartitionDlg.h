#ifndef CCREATEPARTITIONDLG_H
#define CCREATEPARTITIONDLG_H

#include "EngineInterface.h"

#include <QDialog>
#include "ClusterSizeChoice.h"
#include <QStringList>
#include <QVector>

class CDiskBar;
class CDiskSpinBox;
class CDiskWidget;
class CGetDiskInfo;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// Turns an unallocated region into a new partition, in two steps on one page stack: the size
// and position inside the free range (drag the block or type the sizes), then class, letter,
// file system, cluster size and label. Create queues one creation in the engine; nothing is
// committed here.
//
// The free range is the selected region widened over an unallocated record directly before
// and after it. Sizes are 512-byte sectors; the invariant is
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

    // For the views and tests that follow the dialog.
    qint64 rangeStart() const { return m_rangeStart; }
    qint64 rangeEnd() const { return m_rangeEnd; }
    qint64 partitionSize() const { return m_size; }
    qint64 spaceBefore() const { return m_spaceBefore; }
    qint64 spaceAfter() const { return m_spaceAfter; }
    qint64 cylinderSize() const { return m_cylinder; }
    const PartitionInfo &previewRecord() const { return m_preview; }
    const CreatePartitionParam &request() const { return m_param; }
    CDiskBar *diskBar() const { return m_diskBar; }
    CDiskWidget *newBlock() const { return m_newBlock; }
    CDiskWidget *regionBlock() const { return m_regionBlock; }
    CDiskSpinBox *regionEntry() const { return m_regionEntry; }
    CDiskSpinBox *sizeEntry() const { return m_sizeEntry; }
    CDiskSpinBox *beforeEntry() const { return m_beforeEntry; }
    CDiskSpinBox *afterEntry() const { return m_afterEntry; }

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
    void positionNewBlock();
    void showUnusedValues();
    qint64 smallestSize() const;
    void queryClusters(quint32 systemId, quint64 length, const char *warning);
    void fillClusterChoice();
    void setPreviewLetter(const QString &text);

    CGetDiskInfo *m_diskInfo;
    int m_diskIndex;
    int m_partIndex;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    qint64 m_cylinder = 0;

    qint64 m_rangeStart = 0;
    qint64 m_rangeEnd = 0;
    qint64 m_regionLength = 0;
    qint64 m_size = 0;
    qint64 m_spaceBefore = 0;
    qint64 m_spaceAfter = 0;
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
    CDiskWidget *m_regionBlock = nullptr;  // owned by the bar
    CDiskSpinBox *m_regionEntry = nullptr;
    CDiskSpinBox *m_sizeEntry = nullptr;
    CDiskSpinBox *m_beforeEntry = nullptr;
    CDiskSpinBox *m_afterEntry = nullptr;

    QStackedWidget *m_stack = nullptr;
    QFrame *m_frameDiskBar = nullptr;
    QFrame *m_frameDiskBar2 = nullptr;
    QFrame *m_frameDiskBar3 = nullptr;
    QLabel *m_beforeLabel = nullptr;
    QLabel *m_afterLabel = nullptr;
    QLabel *m_beforeUnusedLabel = nullptr;
    QLabel *m_afterUnusedLabel = nullptr;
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
