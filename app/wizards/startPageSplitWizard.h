#ifndef STARTPAGESPLITWIZARD_H
#define STARTPAGESPLITWIZARD_H

#include <QWizardPage>

// Welcome page of the split wizard.
class startPageSplitWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit startPageSplitWizard(QWidget *parent = nullptr);
};

#endif // STARTPAGESPLITWIZARD_H
