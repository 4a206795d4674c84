#ifndef MODELVIEW_H
#define MODELVIEW_H

#include "EngineInterface.h"

#include <QStandardItemModel>
#include <QString>
#include <QVector>

class CCommFunction;
class QStandardItem;

// The found partitions as rows (Disk, Partition, Volume, Capacity, Type, Start Sector), in the
// order the engine reported them. One model serves the result tables of both search pages.
class ModelView : public QStandardItemModel
{
    Q_OBJECT
public:
    explicit ModelView(QObject *parent = nullptr);
    ~ModelView() override;

    void initHeader();
    // Writes rows 0 .. count-1, never past the records given; the rows after them stay.
    void setFoundPartitions(const QVector<PartitionInfo> &records, int count);
    // Drops the rows the last fill wrote, before the model is shown for a new search.
    void removeFoundRows();
    QVector<QString> getDriveLetterList() const { return m_driveLetters; }
    int rowCountWritten() const { return m_rowCount; }

private:
    QStandardItem *m_placeholder[6] = {};
    int m_rowCount = 0;
    CCommFunction *m_commFunction = nullptr;
    QVector<QString> m_driveLetters;
};

#endif // MODELVIEW_H
