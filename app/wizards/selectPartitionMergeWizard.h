#ifndef SELECTPARTITIONMERGEWIZARD_H
#define SELECTPARTITIONMERGEWIZARD_H

#include <QWizardPage>

// "Which partition to merge": texts only; the page offers no control to choose with.
class selectPartitionMergeWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit selectPartitionMergeWizard(QWidget *parent = nullptr);

public slots:
    void getSelectPartition(int partition);

private:
    int m_partitionNum = -1;
};

#endif // SELECTPARTITIONMERGEWIZARD_H
