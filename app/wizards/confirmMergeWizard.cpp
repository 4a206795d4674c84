/*
 * Builds a page of fixed texts that asks the user to confirm the merge; it has no input and keeps
 * no pointers to its labels.
 */
#include "confirmMergeWizard.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

confirmMergeWizard::confirmMergeWizard(QWidget *parent)
    : QWizardPage(parent)
{
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/images/GuideRightTop.bmp")));
    setTitle(tr("准备应用操作"));
    setSubTitle(tr("确认新分区信息，并创建新分区的操作"));
    setButtonText(QWizard::NextButton, tr("OK"));
    auto *layout = new QVBoxLayout;
    layout->addWidget(new QLabel(tr("改变前的硬盘")));
    layout->addWidget(new QLabel(tr("改变后的硬盘")));
    layout->addStretch();
    layout->addWidget(new QLabel(tr("请点击OK合并分区")));
    // Installing the layout makes the page the parent of the labels added above.
    setLayout(layout);
}
