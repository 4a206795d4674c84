#ifndef SELECTPARTITIONWIZARD_H
#define SELECTPARTITIONWIZARD_H

#include "EngineInterface.h"

#include <QList>
#include <QVector>
#include <QWizardPage>

class CDiskBar;
class QLabel;

// "Which Partition to Delete": one partition bar per cached disk, each in a 575 x 78 holder,
// built from the page's own copy of the engine binding's records.
class selectPartitionWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit selectPartitionWizard(QWidget *parent = nullptr);

    QList<CDiskBar *> m_diskBars;
    QList<QLabel *> m_holders;

private:
    QVector<QVector<PartitionInfo>> m_diskPartList;
    int m_diskCount = 0;
};

#endif // SELECTPARTITIONWIZARD_H
