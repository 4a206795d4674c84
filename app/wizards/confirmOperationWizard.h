#ifndef CONFIRMOPERATIONWIZARD_H
#define CONFIRMOPERATIONWIZARD_H

#include <QWizardPage>

class QLabel;

// "Ready to Delete Partition": the disk before and after the deletion.
class confirmOperationWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit confirmOperationWizard(QWidget *parent = nullptr);

    QLabel *m_beforeHolder;
    QLabel *m_afterHolder;
};

#endif // CONFIRMOPERATIONWIZARD_H
