#ifndef PROGRESSRESIZEWIZARD_H
#define PROGRESSRESIZEWIZARD_H

#include <QWizardPage>

class QProgressBar;
class QTextEdit;

// Resize wizard, page 4: progress of the commit and a summary of the request.
class progressResizeWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit progressResizeWizard(QWidget *parent = nullptr);

    QProgressBar *m_totalBar;
    QProgressBar *m_currentBar;
    QTextEdit *m_summary;
};

#endif // PROGRESSRESIZEWIZARD_H
