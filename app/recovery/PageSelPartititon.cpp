#include "PageSelPartititon.h"

#include "CDiskBar.h"
#include "CGetDiskInfo.h"
#include "CWizardFrame.h"
#include "Globals.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

PageSelPartititon::PageSelPartititon(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("Where to Recover"));
    setSubTitle(tr("Which unallocated space do you want to recover lost partition from?"));
    if (G_PVL) {
        m_diskPartList = G_PVL->getDiskPartList();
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
    }
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch();
    auto *inner = new QFrame;
    inner->setLayout(column);
    auto *scroll = new QScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameStyle(0);
    scroll->setWidget(inner);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Please select the unallocated space which you want to search."), this));
    layout->addWidget(scroll);
    layout->addWidget(new QLabel(tr("Click Next to select search mode, or click Cancel to exit."), this));
}

PageSelPartititon::~PageSelPartititon() = default;
