#ifndef SPLITPARTITIONDLG_H
#define SPLITPARTITIONDLG_H

#include <QDialog>

class QStackedWidget;

// Shows the split operation as a page of its own. It is given no partition, reads nothing
// of the engine and queues nothing.
class SplitPartitionDlg : public QDialog
{
    Q_OBJECT
public:
    explicit SplitPartitionDlg(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~SplitPartitionDlg() override;

public slots:
    void nextStep();
    void prevStep();

private:
    QStackedWidget *m_stack;
};

#endif // SPLITPARTITIONDLG_H
