#ifndef PROGRESSCOPYWIZARD_H
#define PROGRESSCOPYWIZARD_H

#include <QWizardPage>

class QProgressBar;
class QTextEdit;

// Copy wizard, page 6: the copy's progress while the worker commits it.
class progressCopyWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit progressCopyWizard(QWidget *parent = nullptr);

    QProgressBar *m_totalBar;
    QProgressBar *m_currentBar;
    QTextEdit *m_summary;
};

#endif // PROGRESSCOPYWIZARD_H
