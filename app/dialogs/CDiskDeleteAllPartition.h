#ifndef CDISKDELETEALLPARTITION_H
#define CDISKDELETEALLPARTITION_H

#include <QWizard>

class CSetDeleteDialog;
class QKeyEvent;
class QTimer;

// Deletes every partition of one disk, optionally shredding first: queues OpAddDeleteAll.
// One page, no Back/Next; "Delete" (or Return) queues, nothing is committed here.
class CDiskDeleteAllPartition : public QWizard
{
    Q_OBJECT
public:
    // partIndex is accepted for the openers' uniform call and not used.
    CDiskDeleteAllPartition(int diskIndex, int partIndex, QWidget *parent);
    ~CDiskDeleteAllPartition() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

public slots:
    void accept() override;
    void slotOpenHelp();
    void slotTimerProcress();
    void slotFocus();

private:
    int m_SelectDiskNo;
    CSetDeleteDialog *m_page = nullptr;
    QTimer *m_focusTimer = nullptr;
};

#endif // CDISKDELETEALLPARTITION_H
