/*
 * Builds the destination page: it takes the partition lists from the engine once, makes a bar for
 * each disk in a scrolling column and hides the disks that cannot receive the source. The bars are
 * handed out through diskBars() to the wizard, which connects their signals and decides on the
 * chosen disk; this page queues nothing itself.
 */
#include "CDiskCopyDialog.h"

#include "CDiskBar.h"
#include "CGetDiskInfo.h"
#include "Globals.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWizard>

CDiskCopyDialog::CDiskCopyDialog(int srcDiskIndex, QWidget *parent)
    : QWizardPage(parent)
    , m_srcDiskIndex(srcDiskIndex)
{
    if (G_PVL) {
        m_diskPartList = G_PVL->getDiskPartList();
        m_diskCount = G_PVL->getDiskCount();
    }
    setTitle(tr("Where to Create a Copy"));
    setSubTitle(tr("Where do you want to create a copy of the selected hard disk?"));
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/images/GuideRightTop.bmp")));

    QVBoxLayout *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Please select destination disk."), this));

    QScrollArea *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    QFrame *frame = new QFrame;
    QVBoxLayout *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);

    const double sourceSize = G_PVL ? double(G_PVL->getDiskTotalSize(m_srcDiskIndex)) : 0.0;
    // Sizes are shown in units of 1024 cubed bytes: 500107862016 bytes on the first disk gives the
    // label "Disk0  465.76 GB".
    const double toGB = 1.0 / (1024.0 * 1024.0 * 1024.0);
    for (int i = 0; i < m_diskCount; ++i) {
        QLabel *holder = new QLabel(frame);
        holder->setFixedSize(575, 78);
        CDiskBar *bar = new CDiskBar(holder);
        bar->setMaximumWidth(575);
        bar->resize(575, 78);
        // G_PVL needs no test here, since without it m_diskCount stays 0 and the loop does not
        // run.
        const double size = double(G_PVL->getDiskTotalSize(i));
        bar->setLabelText(tr("  Disk%1  ").arg(i) + QString::number(size * toGB, 'f', 2) + tr(" GB"));
        bar->setDisk(i, m_diskPartList.value(i));
        bar->setEnabled(true);
        bar->setResizable(false);
        bar->setEditable(false);
        column->addWidget(holder);
        // Every holder stays in the layout; the ones that cannot take the copy are hidden.
        if (i == m_srcDiskIndex || size < sourceSize)
            holder->hide();
        // The bar is added even when its holder is hidden, so that index i in the list is disk i;
        // the wizard compares its list index with the disk position. A disk equal in size to the
        // source stays visible, as the test above is a strict less-than.
        m_bars.append(bar);
    }
    column->addStretch();
    scroll->setWidget(frame);
    layout->addWidget(scroll, 1);

    QHBoxLayout *warning = new QHBoxLayout;
    QLabel *picture = new QLabel(this);
    picture->setPixmap(QPixmap(QStringLiteral(":/images/MessageBoxExclamation.png")));
    warning->addWidget(picture);
    QLabel *text = new QLabel(tr("Destination disk data will be over written, please confirm there is no important "
                                 "files saved in the destination disk."),
                              this);
    text->setFixedWidth(575);
    text->setWordWrap(true);
    warning->addWidget(text);
    warning->addStretch();
    layout->addLayout(warning);
    layout->addWidget(new QLabel(tr("Click Copy to start copying hard disk, or click Cancel to exit."), this));
}
