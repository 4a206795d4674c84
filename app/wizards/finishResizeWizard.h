#ifndef FINISHRESIZEWIZARD_H
#define FINISHRESIZEWIZARD_H

#include <QWizardPage>

// Resize wizard, page 5: the end.
class finishResizeWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit finishResizeWizard(QWidget *parent = nullptr);
};

#endif // FINISHRESIZEWIZARD_H
