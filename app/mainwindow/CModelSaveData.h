#ifndef CMODELSAVEDATA_H
#define CMODELSAVEDATA_H

#include "EngineInterface.h"

#include <QStandardItemModel>
#include <QVector>

class CCommFunction;

// The partition table as a flat model: one bold row per disk, then one row per record of that
// disk, free regions included, in the engine's order. Disk d's row is d plus the record counts
// of the disks before it.
class CModelSaveData : public QStandardItemModel
{
    Q_OBJECT
public:
    static CModelSaveData *instance();

    explicit CModelSaveData(QObject *parent = nullptr);

    void getDiskInfo();
    void setHeaderLabels();
    void fillModel();

    int diskCount() const { return m_diskCount; }
    QVector<int> partCountList() const { return m_partCountList; }

signals:
    void sendToView();

public slots:
    void reloadModel();

private:
    QStandardItem *m_sizeItem = nullptr;
    QStandardItem *m_usedItem = nullptr;
    QStandardItem *m_unusedItem = nullptr;
    QStandardItem *m_nameItem = nullptr;
    QStandardItem *m_typeItem = nullptr;
    QStandardItem *m_classItem = nullptr;
    QStandardItem *m_statusItem = nullptr;
    int m_diskCount = 0;
    QVector<int> m_partCountList;
    int m_rowTotal = 0;
    CCommFunction *m_commFunction;
    QVector<QVector<PartitionInfo>> m_diskPartList;
};

#endif // CMODELSAVEDATA_H
