/*
 * Builds a page for choosing files to move, with a folder tree, two icons and sample texts. The
 * constructor makes the grid, lets addFolderChooser fill it and then places it between the page's
 * own texts.
 */
#include "setSpaceSplitWizard.h"

#include "MergeSplitLayout.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QTreeView>
#include <QVBoxLayout>

setSpaceSplitWizard::setSpaceSplitWizard(QWidget *parent)
    : QWizardPage(parent)
{
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/images/GuideRightTop.bmp")));
    setTitle(tr("转移哪些文件"));
    setSubTitle(tr("你想要把文件、文件夹转移到新分区中去?"));
    auto *grid = new QGridLayout;
    addFolderChooser(this, grid, "setSpaceSplitWizard");
    auto *layout = new QVBoxLayout;
    layout->addWidget(new QLabel(tr("请选择需要转移的文件夹或文件")));
    layout->addLayout(grid);
    layout->addSpacing(100);
    layout->addWidget(new QLabel(tr("请点击下一步设置空闲空间分配方案")));
    // The labels in the grid get the page as parent at this point, through the layout that holds
    // the grid.
    setLayout(layout);
}

void setSpaceSplitWizard::addFolderChooser(QWidget *page, QGridLayout *grid, const char *context)
{
    auto *newFolder = new QLabel;
    newFolder->setPixmap(QPixmap(QStringLiteral(":/images/OverlayNew.png")));
    auto *removeFolder = new QLabel;
    removeFolder->setPixmap(QPixmap(QStringLiteral(":/images/ConfirmCross.png")));
    // In a right-to-left box the first widget is the rightmost: the new-folder icon, then the
    // cross to its left, then the gap.
    auto *tools = new QBoxLayout(QBoxLayout::RightToLeft);
    tools->addWidget(newFolder);
    tools->addWidget(removeFolder);
    tools->addSpacing(150);

    // "E:/" is no path on this platform: a model rooted there shows the machine's own root.
    QTreeView *tree = driveEFolderTree(page);

    grid->addLayout(tools, 0, 0);
    // The tree spans rows 1 to 8 of column 0, below the icons, while the sample texts fill rows 0
    // to 3 of column 1.
    grid->addWidget(tree, 1, 0, 8, 1);
    // The macro just marks the texts for extraction under this class name. The lookup below uses
    // the caller's context, and a context without these entries shows the English text.
    const char *samples[] = {QT_TRANSLATE_NOOP("setSpaceSplitWizard", "Data"),
                             QT_TRANSLATE_NOOP("setSpaceSplitWizard", "File Folder"),
                             QT_TRANSLATE_NOOP("setSpaceSplitWizard", "Free Space: 10G"),
                             QT_TRANSLATE_NOOP("setSpaceSplitWizard", "Total Size: 200G")};
    for (int row = 0; row < 4; ++row)
        grid->addWidget(new QLabel(QCoreApplication::translate(context, samples[row])), row, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 180);
}
