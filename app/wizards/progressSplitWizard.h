#ifndef PROGRESSSPLITWIZARD_H
#define PROGRESSSPLITWIZARD_H

#include <QWizardPage>

// Last page of the split wizard: progress widgets that nothing drives.
class progressSplitWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit progressSplitWizard(QWidget *parent = nullptr);
};

#endif // PROGRESSSPLITWIZARD_H
