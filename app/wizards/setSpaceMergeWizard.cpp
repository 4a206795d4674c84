/*
 * Shows fixed texts with a data-loss warning; the page has no input and keeps no state.
 */
#include "setSpaceMergeWizard.h"

#include "CWizardFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

setSpaceMergeWizard::setSpaceMergeWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("扩展哪个分区"));
    setSubTitle(tr("你想要把哪个分区扩大？"));
    auto *layout = new QVBoxLayout;
    layout->addWidget(new QLabel(tr("请选择你要扩展的分区")));
    layout->addSpacing(10);
    layout->addStretch();
    // The stretch above pushes this warning and the closing hint to the bottom of the page.
    layout->addLayout(CWizardFrame::warningRow(tr("合并分区可能导致数据丢失!建议你在进行合并操作之前，先备份数据!")));
    layout->addWidget(new QLabel(tr("请点击下一步设置原分区文件存放位置")));
    setLayout(layout);
}
