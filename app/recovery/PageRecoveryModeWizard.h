#ifndef PAGERECOVERYMODEWIZARD_H
#define PAGERECOVERYMODEWIZARD_H

#include <QWizardPage>

class CDiskFindPartition;
class QRadioButton;

// Automatic (all disks) or manual (one unallocated region) recovery.
class PageRecoveryModeWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit PageRecoveryModeWizard(CDiskFindPartition *wizard);
    ~PageRecoveryModeWizard() override;

    // Stores the chosen mode in the wizard as it answers.
    int nextId() const override;

private:
    QRadioButton *m_autoRadio;
    QRadioButton *m_manualRadio;
    CDiskFindPartition *m_wizard;
};

#endif // PAGERECOVERYMODEWIZARD_H
