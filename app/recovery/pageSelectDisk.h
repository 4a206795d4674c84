#ifndef PAGESELECTDISK_H
#define PAGESELECTDISK_H

#include "EngineInterface.h"

#include <QList>
#include <QVector>
#include <QWizardPage>

class CDiskBar;
class QLabel;

// After an automatic search found nothing: the unallocated block for a complete search. Disks
// without unallocated space are not shown.
class pageSelectDisk : public QWizardPage
{
    Q_OBJECT
public:
    explicit pageSelectDisk(QWidget *parent = nullptr);
    ~pageSelectDisk() override;

    int nextId() const override;

    QList<QLabel *> getFrameList() const { return m_frameList; }
    QList<CDiskBar *> getDiskBarList() const { return m_diskBarList; }

private:
    int m_diskCount = 0;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    QVector<int> m_partCountList;
    QList<QLabel *> m_frameList;
    QList<CDiskBar *> m_diskBarList;
};

#endif // PAGESELECTDISK_H
