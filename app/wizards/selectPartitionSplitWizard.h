#ifndef SELECTPARTITIONSPLITWIZARD_H
#define SELECTPARTITIONSPLITWIZARD_H

#include <QWizardPage>

// "Which partition to split", with the data-loss warning; texts only, no control to choose with.
class selectPartitionSplitWizard : public QWizardPage
{
    Q_OBJECT
public:
    explicit selectPartitionSplitWizard(QWidget *parent = nullptr);

public slots:
    void getSelectPartition(int partition);

private:
    int m_partitionNum = -1;
};

#endif // SELECTPARTITIONSPLITWIZARD_H
