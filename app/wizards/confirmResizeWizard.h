#ifndef CONFIRMRESIZEWIZARD_H
#define CONFIRMRESIZEWIZARD_H

#include <QWizardPage>

class QLabel;

// Resize wizard, page 3: the disk before and after the change.
class confirmResizeWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit confirmResizeWizard(QWidget *parent = nullptr);

    QLabel *m_beforeFrame;
    QLabel *m_afterFrame;
};

#endif // CONFIRMRESIZEWIZARD_H
