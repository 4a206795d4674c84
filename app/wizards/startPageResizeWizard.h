#ifndef STARTPAGERESIZEWIZARD_H
#define STARTPAGERESIZEWIZARD_H

#include <QWizardPage>

// Welcome page of the resize wizard.
class startPageResizeWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit startPageResizeWizard(QWidget *parent = nullptr);
};

#endif // STARTPAGERESIZEWIZARD_H
