#ifndef STARTPAGEMERGEWIZARD_H
#define STARTPAGEMERGEWIZARD_H

#include <QWizardPage>

class QLabel;

// Welcome page of the merge wizard.
class startPageMergeWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit startPageMergeWizard(QWidget *parent = nullptr);

private:
    QLabel *m_firstLabel;
};

#endif // STARTPAGEMERGEWIZARD_H
