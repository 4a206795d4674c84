/*
 * Builds a static page from top to bottom: header, folder tree with its details, warning and hint.
 */
#include "SplitPartitionPage1.h"

#include "MergeSplitLayout.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

SplitPartitionPage1::SplitPartitionPage1(QWidget *parent) : QWidget(parent)
{
    // Made ahead of the layout because folderDetailsGrid() takes the tree as its argument.
    QTreeView *tree = driveEFolderTree(this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pageHeader(tr("<h3>转移那些文件</h3>"), tr("  你想要把那些文件、文件夹放到新的分区中去?")));
    layout->addWidget(sunkenLine());
    layout->addWidget(new QLabel(tr("请选择需要转移的文件夹或文件")));
    layout->addLayout(folderDetailsGrid(tree));
    layout->addLayout(warningRow(tr("分割分区可能导致数据丢失，建议你在进行分割操作之前，先备份数据!")));
    layout->addWidget(new QLabel(tr("请点击下一步设置空闲空间分配方案")));
    layout->addStretch();
}
