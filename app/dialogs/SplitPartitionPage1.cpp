#include "SplitPartitionPage1.h"

#include "DriveRoot.h"

#include <QFileSystemModel>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QTreeView>
#include <QVBoxLayout>

SplitPartitionPage1::SplitPartitionPage1(QWidget *parent) : QWidget(parent)
{
    auto *titles = new QVBoxLayout;
    titles->addWidget(new QLabel(tr("<h3>转移那些文件</h3>")));
    titles->addWidget(new QLabel(tr("  你想要把那些文件、文件夹放到新的分区中去?")));
    auto *header = new QHBoxLayout;
    header->addWidget(new QLabel);
    header->addLayout(titles);
    header->addStretch();
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(1);

    // Drive E: is virtual here: its folders come from a private copy that lives with the page.
    auto *drive = new DriveRoot(QStringLiteral("E:"), this);
    auto *model = new QFileSystemModel(this);
    // A drive's top folder has no "." and ".." entries; the private copy's folder has.
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    auto *tree = new QTreeView;
    tree->setModel(model);
    tree->header()->hide();
    tree->setRootIndex(model->setRootPath(drive->path()));
    for (int section = 2; section < tree->header()->count(); ++section)
        tree->header()->hideSection(section);
    if (!drive->isValid())
        tree->setToolTip(drive->errorText());

    auto *grid = new QGridLayout;
    grid->addWidget(tree, 0, 0, 8, 1);
    grid->addWidget(new QLabel(QStringLiteral("Data")), 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("File Folder")), 1, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Free Space: 10G")), 2, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Total Size: 200G")), 3, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 180);

    auto *warningPicture = new QLabel;
    warningPicture->setPixmap(QPixmap(QStringLiteral(":/images/MessageBoxExclamation.png")));
    auto *warning = new QHBoxLayout;
    warning->addWidget(warningPicture);
    warning->addWidget(new QLabel(tr("分割分区可能导致数据丢失，建议你在进行分割操作之前，先备份数据!")));
    warning->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(line);
    layout->addWidget(new QLabel(tr("请选择需要转移的文件夹或文件")));
    layout->addLayout(grid);
    layout->addLayout(warning);
    layout->addWidget(new QLabel(tr("请点击下一步设置空闲空间分配方案")));
    layout->addStretch();
}
