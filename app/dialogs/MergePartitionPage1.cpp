#include "MergePartitionPage1.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

MergePartitionPage1::MergePartitionPage1(QWidget *parent) : QWidget(parent)
{
    auto *titles = new QVBoxLayout;
    titles->addWidget(new QLabel(tr("<h3>扩展那个分区</h3>")));
    titles->addWidget(new QLabel(tr("  你想要把那个分区扩大?")));
    auto *header = new QHBoxLayout;
    header->addWidget(new QLabel);
    header->addLayout(titles);
    header->addStretch();
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(1);

    auto *warningPicture = new QLabel;
    warningPicture->setPixmap(QPixmap(QStringLiteral(":/images/MessageBoxExclamation.png")));
    auto *warning = new QHBoxLayout;
    warning->addWidget(warningPicture);
    warning->addWidget(new QLabel(tr("合并分区可能导致数据丢失!建议你在进行合并操作之前，先备份数据!")));
    warning->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(line);
    layout->addWidget(new QLabel(tr("请选你要扩展的分区")));
    layout->addLayout(warning);
    layout->addWidget(new QLabel(tr("请点击下一步设置原分区文件存放位置")));
    layout->addStretch();
}
