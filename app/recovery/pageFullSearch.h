#ifndef PAGEFULLSEARCH_H
#define PAGEFULLSEARCH_H

#include <QWizardPage>

class CDiskFindPartition;
class QRadioButton;

// Offered after a manual quick search found nothing: only the complete search can be chosen.
class pageFullSearch : public QWizardPage
{
    Q_OBJECT
public:
    explicit pageFullSearch(CDiskFindPartition *wizard);
    ~pageFullSearch() override;

    int nextId() const override;

    QRadioButton *m_quickRadio;
    QRadioButton *m_completeRadio;

private:
    CDiskFindPartition *m_wizard;
};

#endif // PAGEFULLSEARCH_H
