#ifndef PAGEFULLPROGRESSWIZARD_H
#define PAGEFULLPROGRESSWIZARD_H

#include <QWizardPage>

class CDiskFindPartition;
class QLabel;
class QProgressBar;
class TableView;

// The complete search page: its progress, then the table of what it found.
class PageFullProgressWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit PageFullProgressWizard(CDiskFindPartition *wizard);
    ~PageFullProgressWizard() override;

    int nextId() const override;

    // Back to the look of a running search.
    void resetForSearch();
    // The search has ended with finds: the table is now the choice of the partition.
    void showResults();

    QLabel *m_topLabel;
    TableView *m_table;
    QProgressBar *m_progressBar;
    QLabel *m_bottomLabel;

private:
    CDiskFindPartition *m_wizard;
};

#endif // PAGEFULLPROGRESSWIZARD_H
