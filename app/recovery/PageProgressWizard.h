#ifndef PAGEPROGRESSWIZARD_H
#define PAGEPROGRESSWIZARD_H

#include <QWizardPage>

class CDiskFindPartition;
class QLabel;
class QProgressBar;
class TableView;

// The first search page: the search's progress, then the table of what it found.
class PageProgressWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit PageProgressWizard(CDiskFindPartition *wizard);
    ~PageProgressWizard() override;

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

#endif // PAGEPROGRESSWIZARD_H
