#ifndef PAGESEARCHMODEWIZARD_H
#define PAGESEARCHMODEWIZARD_H

#include <QWizardPage>

class CDiskFindPartition;
class QRadioButton;

// Quick or complete search of the region chosen for a manual recovery.
class PageSearchModeWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit PageSearchModeWizard(CDiskFindPartition *wizard);
    ~PageSearchModeWizard() override;

    int nextId() const override;

    QRadioButton *m_quickRadio;
    QRadioButton *m_completeRadio;

private:
    CDiskFindPartition *m_wizard;
};

#endif // PAGESEARCHMODEWIZARD_H
