#ifndef FINISHCHECKWIZARD_H
#define FINISHCHECKWIZARD_H

#include <QWizardPage>

class QLabel;

// The last page of the check wizard: whether the check found errors.
class finishCheckWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit finishCheckWizard(QWidget *parent = nullptr);
    ~finishCheckWizard() override;

    void setResultText(const QString &text);

private:
    QLabel *m_resultLabel;
    QLabel *m_closingLabel;
};

#endif // FINISHCHECKWIZARD_H
