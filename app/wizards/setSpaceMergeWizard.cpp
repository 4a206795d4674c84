#include "setSpaceMergeWizard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

setSpaceMergeWizard::setSpaceMergeWizard(QWidget *parent)
    : QWizardPage(parent)
{
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/images/GuideRightTop.bmp")));
    setTitle(tr("扩展哪个分区"));
    setSubTitle(tr("你想要把哪个分区扩大？"));
    auto *warningIcon = new QLabel;
    warningIcon->setPixmap(QPixmap(QStringLiteral(":/images/MessageBoxExclamation.png")));
    auto *warning = new QHBoxLayout;
    warning->addWidget(warningIcon);
    warning->addWidget(new QLabel(tr("合并分区可能导致数据丢失!建议你在进行合并操作之前，先备份数据!")));
    warning->addStretch();
    auto *layout = new QVBoxLayout;
    layout->addWidget(new QLabel(tr("请选择你要扩展的分区")));
    layout->addSpacing(10);
    layout->addStretch();
    layout->addLayout(warning);
    layout->addWidget(new QLabel(tr("请点击下一步设置原分区文件存放位置")));
    setLayout(layout);
}
