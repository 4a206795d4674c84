/*
 * Declares the create wizard's closing page, which adds only a constructor.
 */
#ifndef FINISHCREATWIZARD_H
#define FINISHCREATWIZARD_H

#include <QWizardPage>

// "Create Partition Finished".
class finishCreatWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit finishCreatWizard(QWidget *parent = nullptr);
};

#endif // FINISHCREATWIZARD_H
