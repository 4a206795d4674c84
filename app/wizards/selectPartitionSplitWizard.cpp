/*
 * Shows fixed texts with a data-loss warning and takes a partition number through a slot. The
 * number stays in the page and is -1 until the first call.
 */
#include "selectPartitionSplitWizard.h"

#include "CWizardFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <QVariant>

selectPartitionSplitWizard::selectPartitionSplitWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("分割哪个分区"));
    setSubTitle(tr("你想要把哪个分区分割成两个新分区？"));
    auto *layout = new QVBoxLayout;
    layout->addWidget(new QLabel(tr("请选择你要分割的分区")));
    layout->addSpacing(10);
    layout->addStretch();
    layout->addLayout(CWizardFrame::warningRow(tr("分割分区可能导致数据丢失!建议你在进行分割操作之前，先备份数据!")));
    layout->addWidget(new QLabel(tr("请单击下一步设置转移到新分区的文件")));
    // Installing the finished layout gives the labels added above their parent, the page.
    setLayout(layout);
}

void selectPartitionSplitWizard::getSelectPartition(int partition)
{
    // The last number passed is the one kept, stored as given.
    m_partitionNum = partition;
    // No page registers "partitionNum": the wizard's fields stay as they are.
    setField(QStringLiteral("partitionNum"), partition);
}
