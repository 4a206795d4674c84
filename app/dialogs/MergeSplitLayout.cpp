/*
 * Builds the layout pieces that step dialogs and their pages are put together from. The page
 * pieces come back without a parent widget and get one when the caller puts them in a layout
 * installed on a widget. The dialog layout is different: it is installed here, and the buttons are
 * returned unconnected. For a folder view, the tree is made first and then handed to the details
 * grid.
 */
#include "MergeSplitLayout.h"

#include "DriveRoot.h"
#include "VolumeTreeModel.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

StepDialogButtons layOutStepDialog(QDialog *dialog, QStackedWidget *stack, const QString &help, const QString &back,
                                   const QString &next, const QString &cancel)
{
    stack->setObjectName(QStringLiteral("stepStack"));
    QFrame *line = sunkenLine(dialog);

    // Help opens nothing here: these pages describe operations the program does not offer.
    StepDialogButtons b{new QPushButton(help, dialog), new QPushButton(back, dialog), new QPushButton(next, dialog),
                        new QPushButton(cancel, dialog)};
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(b.help);
    // The stretch takes the spare width, which keeps help at the left edge and the other three
    // together at the right.
    buttons->addStretch();
    buttons->addWidget(b.back);
    buttons->addWidget(b.next);
    buttons->addWidget(b.cancel);

    // Installs itself on dialog, which must not have a layout yet: Qt refuses a second one.
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(stack);
    layout->addWidget(line);
    layout->addLayout(buttons);
    return b;
}

QFrame *sunkenLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(1);
    return line;
}

QHBoxLayout *pageHeader(const QString &title, const QString &subtitle)
{
    auto *titles = new QVBoxLayout;
    titles->addWidget(new QLabel(title));
    titles->addWidget(new QLabel(subtitle));
    auto *header = new QHBoxLayout;
    header->addWidget(new QLabel);
    header->addLayout(titles);
    header->addStretch();
    return header;
}

QHBoxLayout *warningRow(const QString &text)
{
    auto *picture = new QLabel;
    picture->setPixmap(QPixmap(QStringLiteral(":/images/MessageBoxExclamation.png")));
    auto *warning = new QHBoxLayout;
    warning->addWidget(picture);
    warning->addWidget(new QLabel(text));
    warning->addStretch();
    return warning;
}

QTreeView *driveEFolderTree(QWidget *owner)
{
    // Drive E: is virtual here: its folders are read from its image as the tree opens them.
    auto *drive = new DriveRoot(QStringLiteral("E:"), owner);
    auto *model = new VolumeTreeModel(drive->volume(), true, owner);
    auto *tree = new QTreeView;
    tree->setModel(model);
    tree->header()->hide();
    // A drive that cannot be shown has a null volume. The tree is returned all the same, with the
    // reason as its tool tip.
    if (!drive->isValid())
        tree->setToolTip(drive->errorText());
    return tree;
}

QGridLayout *folderDetailsGrid(QTreeView *tree, QLayout *above)
{
    auto *grid = new QGridLayout;
    if (above)
        grid->addLayout(above, 0, 0);
    // The tree spans eight rows, from row 1 when something stands above it and from row 0
    // otherwise. The details keep rows 0 to 3 of column 1 in both cases, so the first one then
    // stands beside what is above the tree.
    grid->addWidget(tree, above ? 1 : 0, 0, 8, 1);
    grid->addWidget(new QLabel(QStringLiteral("Data")), 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("File Folder")), 1, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Free Space: 10G")), 2, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Total Size: 200G")), 3, 1, Qt::AlignLeft);
    // Column 0 has no stretch factor, so spare width goes to the details.
    grid->setColumnStretch(1, 180);
    return grid;
}
