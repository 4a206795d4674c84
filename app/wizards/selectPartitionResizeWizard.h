#ifndef SELECTPARTITIONRESIZEWIZARD_H
#define SELECTPARTITIONRESIZEWIZARD_H

#include <QList>
#include <QWizardPage>

class CDiskWidget;
class QVBoxLayout;

// Resize wizard, page 1: the partition bars of every disk. It also owns the single block that
// the size page shows, until the wizard moves it there.
class selectPartitionResizeWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit selectPartitionResizeWizard(QWidget *parent = nullptr);

    // The wizard's bar holders, one per cached disk, top to bottom.
    void addDiskHolders(const QList<QWidget *> &holders);

    CDiskWidget *m_sizeBlock;

private:
    QVBoxLayout *m_diskColumn;
};

#endif // SELECTPARTITIONRESIZEWIZARD_H
