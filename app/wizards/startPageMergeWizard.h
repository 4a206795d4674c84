#ifndef STARTPAGEMERGEWIZARD_H
#define STARTPAGEMERGEWIZARD_H

#include <QWizardPage>

// Welcome page of the merge wizard.
class startPageMergeWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit startPageMergeWizard(QWidget *parent = nullptr);
};

#endif // STARTPAGEMERGEWIZARD_H
