/*
 * Builds a page that shows the partition bar of each disk in a vertically scrolling column. The
 * constructor does all the work: it walks the records once and makes a fixed-size holder with a
 * bar inside for each disk. The two lists it fills run in parallel, so index i means the same disk
 * in both and in records.
 */
#include "ClonePartitionSelpartitionPage.h"

#include "CCommFunction.h"
#include "CDiskBar.h"
#include "CGetDiskInfo.h"
#include "Globals.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

ClonePartitionSelpartitionPage::ClonePartitionSelpartitionPage(const QVector<QVector<PartitionInfo>> &records,
                                                               QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *layout = new QVBoxLayout(this);
    QLabel *title = new QLabel(tr("Where to Create a Copy?"), this);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    layout->addWidget(new QLabel(tr("      Where do you want to create a copy of the partition?"), this));
    layout->addWidget(new QLabel(tr("Please select where to create a copy"), this));

    QScrollArea *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // Has no parent until setWidget() below hands it to the scroll area, which then owns it and
    // the rows.
    QFrame *rows = new QFrame;
    QVBoxLayout *rowLayout = new QVBoxLayout(rows);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < records.size(); ++i) {
        QLabel *holder = new QLabel(rows);
        holder->setFixedSize(575, 78);
        CDiskBar *bar = new CDiskBar(holder);
        bar->setMaximumWidth(575);
        bar->resize(575, 78);
        // The same i indexes the records and the engine, so both must list the disks in one order;
        // without the engine the size is 0.
        const qint64 size = G_PVL ? qint64(G_PVL->getDiskTotalSize(i)) : 0;
        bar->setLabelText(tr("  Disk%1 ").arg(i, 0, 10) + FormatDiskSize(size, size));
        bar->setDisk(i, records.at(i));
        bar->setEnabled(true);
        bar->setResizable(false);
        rowLayout->addWidget(holder);
        m_holders.append(holder);
        m_bars.append(bar);
    }
    // Takes up spare height so that a few rows stay at the top instead of spreading out.
    rowLayout->addStretch();
    scroll->setWidget(rows);
    layout->addWidget(scroll, 1);
    layout->addWidget(new QLabel(tr("Click Next to set new partition size,or click Cancel to exit."), this));
}
