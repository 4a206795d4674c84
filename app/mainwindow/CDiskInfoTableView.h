#ifndef CDISKINFOTABLEVIEW_H
#define CDISKINFOTABLEVIEW_H

#include <QModelIndex>
#include <QPoint>
#include <QTableView>
#include <QVector>

#include <cstdint>

class CModelSaveData;

// The partition table of the main window. A click on a row is turned into the selection
// signals of the information bar, the partition bars and the main window; a click on a bar
// comes back through setSelectRow.
class CDiskInfoTableView : public QTableView
{
    Q_OBJECT
public:
    static CDiskInfoTableView *instance();

    CDiskInfoTableView();

    // The row of disk d's own line: d plus the record counts of the disks before it.
    int diskRow(int disk) const;
    int getDiskOfRow(int row) const;
    void emitRowSignals(int disk, int row);

signals:
    void changeInfo(int32_t row, int32_t disk);
    void singnalChangePartInfo(int32_t disk, int32_t part);
    void notifyToolbar(int32_t disk, int32_t part, int32_t isPartition);
    void notifyDiskbar(int disk, int part);
    void setNotifyToDisk(int disk);
    void popupMenu(int32_t pos, QPoint globalPos);
    void popupDiskMenu(int32_t row, QPoint globalPos);
    void sendToOpenExplore();

public slots:
    void setSelectRow(int disk, int part);
    void getUpdateData();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void setRowHeights();
    void selectRowStyled(int row);

    CModelSaveData *m_model;
    int m_disk = 0;
    int m_diskCount = 0;
    bool m_rightButton = false;
    QModelIndex m_pressIndex;
    QVector<int> m_partCountList;
};

#endif // CDISKINFOTABLEVIEW_H
