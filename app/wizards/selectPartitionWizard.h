#ifndef SELECTPARTITIONWIZARD_H
#define SELECTPARTITIONWIZARD_H

#include <QList>
#include <QWizardPage>

class QVBoxLayout;

// "Which Partition to Delete": the wizard's disk bar holders in a scroll area, above the
// warning that the chosen partition goes.
class selectPartitionWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit selectPartitionWizard(QWidget *parent = nullptr);

    // Lays out the wizard's holders, one per disk, top to bottom.
    void addDiskHolders(const QList<QWidget *> &holders);

private:
    QVBoxLayout *m_diskColumn;
};

#endif // SELECTPARTITIONWIZARD_H
