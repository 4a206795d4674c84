/*
 * Builds the merge wizard's page for choosing the folder that receives the merged files, borrowing
 * the chooser from setSpaceSplitWizard.
 */
#include "partitionTypeMergeWizard.h"

#include "setSpaceSplitWizard.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

partitionTypeMergeWizard::partitionTypeMergeWizard(QWidget *parent)
    : QWizardPage(parent)
{
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/images/GuideRightTop.bmp")));
    setTitle(tr("分区格式"));
    setSubTitle(tr("设置分区格式，卷标等分区属性"));
    auto *grid = new QGridLayout;
    // The static helper works on this page and its still unattached grid; the grid joins the
    // page's layout afterwards.
    setSpaceSplitWizard::addFolderChooser(this, grid, "partitionTypeMergeWizard");
    auto *layout = new QVBoxLayout;
    layout->addWidget(new QLabel(tr("请选文件夹用来存放合并过来的分区中的文件")));
    layout->addLayout(grid);
    // A fixed gap, unlike a stretch, does not grow with the page.
    layout->addSpacing(100);
    layout->addWidget(new QLabel(tr("请点击下一步继续")));
    setLayout(layout);
}

void partitionTypeMergeWizard::setParInfo()
{
}
