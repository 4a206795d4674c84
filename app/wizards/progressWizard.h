#ifndef PROGRESSWIZARD_H
#define PROGRESSWIZARD_H

#include <QWizardPage>

class QProgressBar;
class QTextEdit;

// "Delete Partition...": the two progress bars and the chosen partition's details.
class progressWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit progressWizard(QWidget *parent = nullptr);

    QProgressBar *m_totalBar;
    QProgressBar *m_currentBar;
    QTextEdit *m_details;
};

#endif // PROGRESSWIZARD_H
