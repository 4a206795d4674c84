#ifndef STARTPAGECREATWIZARD_H
#define STARTPAGECREATWIZARD_H

#include <QWizardPage>

// Welcome page of the create-partition wizard.
class startPageCreatWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit startPageCreatWizard(QWidget *parent = nullptr);
};

#endif // STARTPAGECREATWIZARD_H
