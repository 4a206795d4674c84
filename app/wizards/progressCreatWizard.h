#ifndef PROGRESSCREATWIZARD_H
#define PROGRESSCREATWIZARD_H

#include <QWizardPage>

class QProgressBar;
class QTextEdit;

// "Creating A New Partition...": the two progress bars and the new partition's format.
class progressCreatWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit progressCreatWizard(QWidget *parent = nullptr);

    // The progress page leads only to the finish page.
    int nextId() const override { return 6; }

    QProgressBar *m_totalBar;
    QProgressBar *m_currentBar;
    QTextEdit *m_summary;

signals:
    void sendsignal();
};

#endif // PROGRESSCREATWIZARD_H
