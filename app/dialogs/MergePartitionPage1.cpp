/*
 * Fills one page from top to bottom with fixed translated texts and the shared header, line and
 * warning row, taking no input.
 */
#include "MergePartitionPage1.h"

#include "MergeSplitLayout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

MergePartitionPage1::MergePartitionPage1(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pageHeader(tr("<h3>扩展那个分区</h3>"), tr("  你想要把那个分区扩大?")));
    layout->addWidget(sunkenLine());
    // The label is made without a parent; the layout gives it this page.
    layout->addWidget(new QLabel(tr("请选你要扩展的分区")));
    layout->addLayout(warningRow(tr("合并分区可能导致数据丢失!建议你在进行合并操作之前，先备份数据!")));
    layout->addWidget(new QLabel(tr("请点击下一步设置原分区文件存放位置")));
    layout->addStretch();
}
