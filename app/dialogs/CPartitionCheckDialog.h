#ifndef CPARTITIONCHECKDIALOG_H
#define CPARTITIONCHECKDIALOG_H

#include <QWizard>

class CCheckDialog;
class CCommFunction;
class finishCheckWizard;
class QCloseEvent;
class QKeyEvent;

// Checks the file system of one partition at once, while the user watches: page 0 shows the
// progress of the engine's check, page 1 its result. Built on the opener's stack with the
// partition's positions in the engine binding's cache; always ends Rejected.
class CPartitionCheckDialog : public QWizard
{
    Q_OBJECT
public:
    CPartitionCheckDialog(int diskIndex, int partIndex, QWidget *parent = nullptr);
    ~CPartitionCheckDialog() override;

    bool isRestartAsked() const { return restartAsked; }

protected slots:
    void closeEvent(QCloseEvent *event) override;

public slots:
    void slotShowCancelButton(int result);
    void slotOpenHelp();
    void slotRestartMessageBox();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void initializePage(int id) override;

private:
    CCheckDialog *m_checkPage;
    finishCheckWizard *m_finishPage;
    CCommFunction *m_commFunction;
    int checkResult = 0;
    bool restartAsked = false;
    int m_pendingAtStart = 0;  // pending operations when the check began
};

#endif // CPARTITIONCHECKDIALOG_H
