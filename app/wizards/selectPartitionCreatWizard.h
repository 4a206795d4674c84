#ifndef SELECTPARTITIONCREATWIZARD_H
#define SELECTPARTITIONCREATWIZARD_H

#include <QWizardPage>

class QVBoxLayout;

// "Where to Create": one partition bar per disk, in a vertical scroll area.
class selectPartitionCreatWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit selectPartitionCreatWizard(QWidget *parent = nullptr);

    // Appends the holder of one disk's bar to the scrolled column.
    void addDiskHolder(QWidget *holder);

private:
    QVBoxLayout *m_column;
};

#endif // SELECTPARTITIONCREATWIZARD_H
