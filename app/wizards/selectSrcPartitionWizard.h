#ifndef SELECTSRCPARTITIONWIZARD_H
#define SELECTSRCPARTITIONWIZARD_H

#include "EngineInterface.h"

#include <QVector>
#include <QWizardPage>

class CDiskBar;
class CWizardCopyPartition;
class QLabel;
class QScrollArea;

// Copy wizard, page 1: every disk as a bar; a caption click chooses a disk copy, a block click
// a partition copy.
class selectSrcPartitionWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit selectSrcPartitionWizard(CWizardCopyPartition *wizard);

    int nextId() const override;

    // One 575 x 78 holder with a bar per cached disk, in a frameless scroll area. Shared with
    // the destination page, which shows the same list.
    static QScrollArea *buildDiskList(const QVector<QVector<PartitionInfo>> &records, QVector<QLabel *> &holders,
                                      QVector<CDiskBar *> &bars);

    QVector<QLabel *> m_holders;
    QVector<CDiskBar *> m_bars;

private:
    CWizardCopyPartition *m_wizard;
};

#endif // SELECTSRCPARTITIONWIZARD_H
