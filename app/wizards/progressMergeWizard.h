#ifndef PROGRESSMERGEWIZARD_H
#define PROGRESSMERGEWIZARD_H

#include <QWizardPage>

// Last page of the merge wizard: progress widgets that nothing drives.
class progressMergeWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit progressMergeWizard(QWidget *parent = nullptr);
};

#endif // PROGRESSMERGEWIZARD_H
