#include "MergePartitionPage2.h"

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

MergePartitionPage2::MergePartitionPage2(QWidget *parent) : QWidget(parent)
{
    auto *titles = new QVBoxLayout;
    titles->addWidget(new QLabel(tr("<h3>放到哪里</h3>")));
    titles->addWidget(new QLabel(tr("  你想要合并过来的分区文件放到哪个文件夹中?")));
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

    auto *pictures = new QHBoxLayout;
    pictures->setDirection(QBoxLayout::RightToLeft);
    auto *overlay = new QLabel;
    overlay->setPixmap(QPixmap(QStringLiteral(":/images/OverlayNew.png")));
    auto *cross = new QLabel;
    cross->setPixmap(QPixmap(QStringLiteral(":/images/ConfirmCross.png")));
    pictures->addWidget(overlay);
    pictures->addWidget(cross);

    auto *grid = new QGridLayout;
    grid->addLayout(pictures, 0, 0);
    grid->addWidget(tree, 1, 0, 8, 1);
    grid->addWidget(new QLabel(QStringLiteral("Data")), 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("File Folder")), 1, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Free Space: 10G")), 2, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Total Size: 200G")), 3, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 180);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(line);
    layout->addWidget(new QLabel(tr("请选文件夹用来存放合并过来的分区中的文件")));
    layout->addLayout(grid);
    layout->addWidget(new QLabel(tr("请点OK提交合并设置")));
    layout->addStretch();
}
