#ifndef FINISHCOPYWIZARD_H
#define FINISHCOPYWIZARD_H

#include <QWizardPage>

class QLabel;

// Copy wizard, page 7: the end; its texts say whether a disk or a partition was copied.
class finishCopyWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit finishCopyWizard(QWidget *parent = nullptr);

    QLabel *m_firstLabel;
    QLabel *m_secondLabel;
};

#endif // FINISHCOPYWIZARD_H
