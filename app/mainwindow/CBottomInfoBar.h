#ifndef CBOTTOMINFOBAR_H
#define CBOTTOMINFOBAR_H

#include "EngineInterface.h"

#include <QVector>
#include <QWidget>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class CCommFunction;

// The bar under the disk map: the identity of the selected disk, or the sizes and status of
// the selected partition, in two rows of three labels.
class CBottomInfoBar : public QWidget
{
    Q_OBJECT
public:
    static CBottomInfoBar *instance();

    CBottomInfoBar();

    // The text label in grid cell (row, column).
    QLabel *cellLabel(int row, int column) const;

public slots:
    void setTheDiskinfo(int32_t row, int32_t disk);
    void setThePartInfo(int32_t disk, int32_t part);
    // The cache was reloaded and the table's selection went with it: a partition's values
    // may be stale now, so show the identity of the disk last shown instead.
    void dropPartInfo();

private:
    QHBoxLayout *m_layout;
    QGridLayout *m_grid;
    QLabel *m_iconLabel;
    QLabel *m_labels[2][3];
    DiskPhysicalInfo m_diskInfo;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    CCommFunction *m_commFunction;
    int m_disk = 0;  // cached disk of the last disk or partition shown
};

#endif // CBOTTOMINFOBAR_H
