#ifndef SELECTDESTPARTITIONWIZARD_H
#define SELECTDESTPARTITIONWIZARD_H

#include "EngineInterface.h"

#include <QVector>
#include <QWizardPage>

class CDiskBar;
class CWizardCopyPartition;
class QLabel;

// Copy wizard, page 3: the disks that can take the copy; a whole disk for a disk copy, an
// unallocated region for a partition copy.
class selectDestPartitionWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit selectDestPartitionWizard(CWizardCopyPartition *wizard);

    int nextId() const override;

    QVector<QLabel *> m_holders;
    QVector<CDiskBar *> m_bars;
    QLabel *m_hintLabel;
    QLabel *m_spacerLabel;
    QLabel *m_warningLabel;

private:
    CWizardCopyPartition *m_wizard;
};

#endif // SELECTDESTPARTITIONWIZARD_H
