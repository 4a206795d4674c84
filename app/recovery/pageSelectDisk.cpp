#include "pageSelectDisk.h"

#include "CDiskBar.h"
#include "CDiskFindPartition.h"
#include "CGetDiskInfo.h"
#include "CWizardFrame.h"
#include "Globals.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

pageSelectDisk::pageSelectDisk(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("Switch to Complete Search Mode"));
    setSubTitle(tr("Failed to find partition. Please select an unallocated space to start Complete Search."));
    if (G_PVL) {
        m_diskPartList = G_PVL->getDiskPartList();
        m_partCountList = G_PVL->getPartCountList();
        m_diskCount = G_PVL->getDiskCount();
    }

    auto *column = new QVBoxLayout;
    for (int i = 0; i < m_diskCount && i < m_diskPartList.size(); ++i) {
        const double bytes = double(G_PVL->getDiskTotalBytes(i));
        const QString caption = tr("  Disk%1  ").arg(i)
            + QString::number(bytes * 0.0009765625 * 0.0009765625 * 0.0009765625, 'f', 2) + QStringLiteral(" GB");
        auto *frame = new QLabel;
        frame->setFixedSize(CWizardFrame::DiskBarWidth, CWizardFrame::DiskBarHolderHeight);
        m_frameList.append(frame);
        auto *bar = new CDiskBar(frame);
        bar->setMaximumWidth(CWizardFrame::DiskBarWidth);
        bar->resize(CWizardFrame::DiskBarWidth, bar->height());
        m_diskBarList.append(bar);
        bar->setLabelText(caption);
        bar->setDisk(m_diskPartList.at(i), i);
        bar->setEnabled(true);
        bar->setResizable(false);
        column->addWidget(frame);
        const QVector<PartitionInfo> &records = m_diskPartList.at(i);
        const int count = qMin(m_partCountList.value(i), records.size());
        bool hasFree = false;
        for (int j = 0; j < count && !hasFree; ++j)
            hasFree = records.at(j).PartitionType == PSI_Unallocated;
        if (!hasFree) {
            frame->hide();
            bar->hide();
        }
    }
    column->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QFrame;
    inner->setLayout(column);
    auto *scroll = new QScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameStyle(0);
    scroll->setWidget(inner);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(new QLabel(tr("Click Next to start Complete Search, or click Cancel to exit."), this));
}

pageSelectDisk::~pageSelectDisk() = default;

int pageSelectDisk::nextId() const
{
    return CDiskFindPartition::PageFullProgress;
}
