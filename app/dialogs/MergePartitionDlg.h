#ifndef MERGEPARTITIONDLG_H
#define MERGEPARTITIONDLG_H

#include <QDialog>

class QStackedWidget;

// Shows the merge operation as two pages the user can step between. It is given no
// partition, reads nothing of the engine and queues nothing.
class MergePartitionDlg : public QDialog
{
    Q_OBJECT
public:
    explicit MergePartitionDlg(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MergePartitionDlg() override;

public slots:
    void nextStep();
    void prevStep();

private:
    QStackedWidget *m_stack;
};

#endif // MERGEPARTITIONDLG_H
