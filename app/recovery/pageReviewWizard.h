#ifndef PAGEREVIEWWIZARD_H
#define PAGEREVIEWWIZARD_H

#include <QWizardPage>

class QLabel;

// The disk before and after the recovery, side by side in two bar holders the wizard fills.
class pageReviewWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit pageReviewWizard(QWidget *parent = nullptr);
    ~pageReviewWizard() override;

    // On to the recovery page, past the complete search page that follows in id order.
    int nextId() const override;

    QLabel *m_beforeHolder;
    QLabel *m_afterHolder;
};

#endif // PAGEREVIEWWIZARD_H
