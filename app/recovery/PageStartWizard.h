#ifndef PAGESTARTWIZARD_H
#define PAGESTARTWIZARD_H

#include <QWizardPage>

class QLabel;

// Welcome page of the recovery wizard.
class PageStartWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit PageStartWizard(QWidget *parent = nullptr);
    ~PageStartWizard() override;
};

#endif // PAGESTARTWIZARD_H
