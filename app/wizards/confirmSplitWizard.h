#ifndef CONFIRMSPLITWIZARD_H
#define CONFIRMSPLITWIZARD_H

#include <QWizardPage>

class QTextEdit;

// Summary of the new partition; its Next button reads "OK".
class confirmSplitWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit confirmSplitWizard(QWidget *parent = nullptr);


    // Appends the six summary lines (each visit appends again).
    void initializePage() override;

private:
    QTextEdit *m_summary;
};

#endif // CONFIRMSPLITWIZARD_H
