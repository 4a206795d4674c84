#ifndef SETSPACEMERGEWIZARD_H
#define SETSPACEMERGEWIZARD_H

#include <QWizardPage>

// "Which partition to extend", with the data-loss warning.
class setSpaceMergeWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit setSpaceMergeWizard(QWidget *parent = nullptr);
};

#endif // SETSPACEMERGEWIZARD_H
