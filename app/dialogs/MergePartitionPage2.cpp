/*
 * Lays out a page with the folder tree of drive E: under two pictures and beside fixed details.
 * The page owns the tree's drive and model, so they last as long as it does.
 */
#include "MergePartitionPage2.h"

#include "MergeSplitLayout.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTreeView>
#include <QVBoxLayout>

MergePartitionPage2::MergePartitionPage2(QWidget *parent) : QWidget(parent)
{
    QTreeView *tree = driveEFolderTree(this);

    auto *pictures = new QHBoxLayout;
    // Reverses the order of adding: in a left-to-right interface the overlay, added first, stands
    // to the right of the cross.
    pictures->setDirection(QBoxLayout::RightToLeft);
    auto *overlay = new QLabel;
    overlay->setPixmap(QPixmap(QStringLiteral(":/images/OverlayNew.png")));
    auto *cross = new QLabel;
    cross->setPixmap(QPixmap(QStringLiteral(":/images/ConfirmCross.png")));
    pictures->addWidget(overlay);
    pictures->addWidget(cross);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pageHeader(tr("<h3>放到哪里</h3>"), tr("  你想要合并过来的分区文件放到哪个文件夹中?")));
    layout->addWidget(sunkenLine());
    layout->addWidget(new QLabel(tr("请选文件夹用来存放合并过来的分区中的文件")));
    layout->addLayout(folderDetailsGrid(tree, pictures));
    layout->addWidget(new QLabel(tr("请点OK提交合并设置")));
    layout->addStretch();
}
