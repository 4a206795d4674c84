#ifndef CHECKDISKPAGEWIZARD_H
#define CHECKDISKPAGEWIZARD_H

#include <QWizardPage>

class QLabel;
class QProgressBar;
class QTextEdit;

// Copy wizard, page 2: the check of the source shows its progress and texts here; the wizard
// leaves it by itself once the check has answered (and passes it on the way back). It
// translates in QWizardPage's context.
class checkDiskPageWizard : public QWizardPage
{
public:
    explicit checkDiskPageWizard(QWidget *parent = nullptr);

    QLabel *m_label;
    QTextEdit *m_text;
    QProgressBar *m_totalBar;
    QProgressBar *m_currentBar;
};

#endif // CHECKDISKPAGEWIZARD_H
