#ifndef STARTPAGESPLITWIZARD_H
#define STARTPAGESPLITWIZARD_H

#include <QWizardPage>

class QLabel;

// Welcome page of the split wizard.
class startPageSplitWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit startPageSplitWizard(QWidget *parent = nullptr);

private:
    QLabel *m_firstLabel;
};

#endif // STARTPAGESPLITWIZARD_H
