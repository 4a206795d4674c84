#ifndef CONFIRMCOPYWIZARD_H
#define CONFIRMCOPYWIZARD_H

#include <QWizardPage>

class QLabel;
class QTextEdit;

// Copy wizard, page 5: the destination disk before and after, and the copy's summary.
class confirmCopyWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit confirmCopyWizard(QWidget *parent = nullptr);

    QLabel *m_beforeHolder;
    QLabel *m_afterHolder;
    QTextEdit *m_summary;
};

#endif // CONFIRMCOPYWIZARD_H
