#ifndef STARTPAGECOPYWIZARD_H
#define STARTPAGECOPYWIZARD_H

#include <QWizardPage>

// Welcome page of the copy wizard.
class startPageCopyWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit startPageCopyWizard(QWidget *parent = nullptr);
};

#endif // STARTPAGECOPYWIZARD_H
