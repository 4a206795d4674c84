#ifndef CHECKDISKPAGEWIZARD_H
#define CHECKDISKPAGEWIZARD_H

#include <QWizardPage>

class QLabel;
class QProgressBar;
class QTextEdit;

// Copy wizard, page 2: where a check of the source would show its progress. The wizard passes
// through it in both directions. It translates in QWizardPage's context.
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
