#ifndef SETALLOCSPLITWIZARD_H
#define SETALLOCSPLITWIZARD_H

#include <QWizardPage>

class QSpinBox;

// Free space allocation: a fixed sample size for the partition being split and the share of
// it for the new partition.
class setAllocSplitWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit setAllocSplitWizard(QWidget *parent = nullptr);


private:
    QSpinBox *m_resizeBSpinBox;
    QSpinBox *m_resizeASpinBox;
};

#endif // SETALLOCSPLITWIZARD_H
