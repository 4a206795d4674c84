/*
 * Builds the page on which the partition to delete is confirmed: a scrolled disk list above a
 * warning row. The constructor leaves the disk column empty, and addDiskHolders fills it later.
 */
#include "selectPartitionWizard.h"

#include "CWizardFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

selectPartitionWizard::selectPartitionWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("Which Partition to Delete"));
    setSubTitle(tr("Which existing partition do you want to delete?"));

    auto *content = new QWidget;
    m_diskColumn = new QVBoxLayout(content);
    m_diskColumn->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the scroll area, which matters because the horizontal
    // scroll bar is switched off.
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership of the content, whose layout has to be in place before this
    // call for it to be visible.
    scroll->setWidget(content);

    auto *picture = new QLabel;
    picture->setPixmap(QPixmap(QStringLiteral(":/images/MessageBoxExclamation.png")));
    auto *texts = new QVBoxLayout;
    texts->addWidget(new QLabel(tr("Please confirm that the selected partition will be deleted!")));
    texts->addWidget(new QLabel(tr("Click Next to continue, or click Cancel to exit.")));
    auto *row = new QHBoxLayout;
    row->addWidget(picture);
    row->addSpacing(10);
    row->addLayout(texts);
    row->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addLayout(row);
}

void selectPartitionWizard::addDiskHolders(const QList<QWidget *> &holders)
{
    for (QWidget *holder : holders)
        m_diskColumn->addWidget(holder);
    // The stretch absorbs the height left under the last bar. It is added on each call, so a
    // second call would place its holders below the first stretch.
    m_diskColumn->addStretch();
}
