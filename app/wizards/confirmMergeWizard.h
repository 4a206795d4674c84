#ifndef CONFIRMMERGEWIZARD_H
#define CONFIRMMERGEWIZARD_H

#include <QWizardPage>

// Confirmation page of the merge wizard; its Next button reads "OK".
class confirmMergeWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit confirmMergeWizard(QWidget *parent = nullptr);
};

#endif // CONFIRMMERGEWIZARD_H
