#ifndef CONFIRMCREATWIZARD_H
#define CONFIRMCREATWIZARD_H

#include <QWizardPage>

class QTextEdit;

// "Ready to Creat A New Partition": the disk before and after, and the new partition's format.
class confirmCreatWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit confirmCreatWizard(QWidget *parent = nullptr);

    QWidget *m_beforeArea;
    QWidget *m_afterArea;
    QTextEdit *m_summary;
};

#endif // CONFIRMCREATWIZARD_H
