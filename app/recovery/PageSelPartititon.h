#ifndef PAGESELPARTITITON_H
#define PAGESELPARTITITON_H

#include "EngineInterface.h"

#include <QList>
#include <QVector>
#include <QWizardPage>

class CDiskBar;
class QLabel;

// Where a manual search looks: one bar per disk, of which the user picks an unallocated block.
class PageSelPartititon : public QWizardPage
{
    Q_OBJECT
public:
    explicit PageSelPartititon(QWidget *parent = nullptr);
    ~PageSelPartititon() override;

    QList<QLabel *> getFrameList() const { return m_frameList; }
    QList<CDiskBar *> getDiskBarList() const { return m_diskBarList; }

signals:
    void signalShowNext(int disk, int pos);

private:
    int m_diskCount = 0;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    QList<QLabel *> m_frameList;
    QList<CDiskBar *> m_diskBarList;
};

#endif // PAGESELPARTITITON_H
