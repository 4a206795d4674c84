#ifndef CEXPLOREFILEDIALOG_H
#define CEXPLOREFILEDIALOG_H

#include <QWizard>

class CViewDialog;
class QKeyEvent;
class QTimer;

// Browses the folders and files of one partition through its drive letter; queues nothing.
// Built on the opener's stack with the partition's positions in the engine binding's cache.
class CExploreFileDialog : public QWizard
{
    Q_OBJECT
public:
    CExploreFileDialog(int diskIndex, int partIndex, QWidget *parent = nullptr);
    ~CExploreFileDialog() override;


public slots:
    void slotOpenHelp();
    void slotTimerProcress();
    void slotFocus();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    CViewDialog *m_page;
    QTimer *m_timer;
};

#endif // CEXPLOREFILEDIALOG_H
