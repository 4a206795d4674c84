/*
 * Shows fixed texts and takes a partition number through a slot. The number is kept in the page
 * and is -1 until the first call.
 */
#include "selectPartitionMergeWizard.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <QVariant>

selectPartitionMergeWizard::selectPartitionMergeWizard(QWidget *parent)
    : QWizardPage(parent)
{
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/images/GuideRightTop.bmp")));
    setTitle(tr("合并哪个分区"));
    setSubTitle(tr("你想要合并哪个分区到另一个分区中去？"));
    auto *layout = new QVBoxLayout;
    layout->addWidget(new QLabel(tr("请选择你要合并的分区")));
    layout->addSpacing(10);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("请点击下一步设置分区大小")));
    setLayout(layout);
}

void selectPartitionMergeWizard::getSelectPartition(int partition)
{
    // The last number passed replaces the earlier one and is stored as given, whatever becomes of
    // the wizard field below.
    m_partitionNum = partition;
    // No page registers "partitionNum": the wizard's fields stay as they are.
    setField(QStringLiteral("partitionNum"), partition);
}
