#ifndef PROGRESSRECOVERYWIZARD_H
#define PROGRESSRECOVERYWIZARD_H

#include <QWizardPage>

class CDiskFindPartition;
class QProgressBar;
class QTextEdit;

// The recovery running: two paced bars and the details of the partition being written.
class progressRecoveryWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit progressRecoveryWizard(CDiskFindPartition *wizard);
    ~progressRecoveryWizard() override;

    QProgressBar *m_totalBar;
    QProgressBar *m_currentBar;
    QTextEdit *m_details;
};

#endif // PROGRESSRECOVERYWIZARD_H
