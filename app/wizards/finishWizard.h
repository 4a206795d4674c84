/*
 * Declares the delete wizard's closing page, which adds only a constructor.
 */
#ifndef FINISHWIZARD_H
#define FINISHWIZARD_H

#include <QWizardPage>

// "Deleting Partition Finished".
class finishWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit finishWizard(QWidget *parent = nullptr);
};

#endif // FINISHWIZARD_H
