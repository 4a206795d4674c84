#ifndef CSEARCHPROGRESSPAGE_H
#define CSEARCHPROGRESSPAGE_H

#include <QWizardPage>

class CDiskFindPartition;
class QLabel;
class QProgressBar;
class TableView;

// What the quick and the complete search page share: the search's progress, then the table of
// what it found. Each page keeps its own class and translation context; the texts here are
// translated in the context it names.
class CSearchProgressPage : public QWizardPage
{
    Q_OBJECT
public:
    ~CSearchProgressPage() override;

    // Back to the look of a running search.
    void resetForSearch();
    // The search has ended with finds: the table is now the choice of the partition.
    void showResults();

    TableView *m_table;
    QProgressBar *m_progressBar;

protected:
    // context: the page's class name; searchTitle: its title while the search runs, untranslated.
    CSearchProgressPage(CDiskFindPartition *wizard, const char *context, const char *searchTitle);

    CDiskFindPartition *m_wizard;

private:
    QString text(const char *source) const;

    QLabel *m_topLabel;
    QLabel *m_bottomLabel;

    const char *m_context;
    const char *m_searchTitle;
};

#endif // CSEARCHPROGRESSPAGE_H
