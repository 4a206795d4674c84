#ifndef PAGEFINISWIZARD_H
#define PAGEFINISWIZARD_H

#include <QWizardPage>

class QLabel;

// The end: a recovered partition, or the texts for nothing found.
class pageFinisWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit pageFinisWizard(QWidget *parent = nullptr);
    ~pageFinisWizard() override;

    QLabel *m_firstLabel;
    QLabel *m_secondLabel;
};

#endif // PAGEFINISWIZARD_H
