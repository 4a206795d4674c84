#ifndef STARTPAGEWIZARD_H
#define STARTPAGEWIZARD_H

#include <QWizardPage>

// Welcome page of the delete-partition wizard.
class startPageWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit startPageWizard(QWidget *parent = nullptr);
};

#endif // STARTPAGEWIZARD_H
