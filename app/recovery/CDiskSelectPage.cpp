#include "CDiskSelectPage.h"

#include "CDiskBar.h"
#include "CGetDiskInfo.h"
#include "CWizardFrame.h"
#include "Globals.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

CDiskSelectPage::CDiskSelectPage(QWidget *parent, const char *context, const Texts &texts, bool onlyWithFreeSpace)
    : QWizardPage(parent)
{
    const auto text = [context](const char *source) { return QCoreApplication::translate(context, source); };
    CWizardFrame::setLogo(this);
    setTitle(text(texts.title));
    setSubTitle(text(texts.subTitle));
    if (G_PVL) {
        m_diskPartList = G_PVL->getDiskPartList();
        if (onlyWithFreeSpace)
            m_partCountList = G_PVL->getPartCountList();
        m_diskCount = G_PVL->getDiskCount();
    }

    auto *column = new QVBoxLayout;
    for (int i = 0; i < m_diskCount && i < m_diskPartList.size(); ++i) {
        const double bytes = double(G_PVL->getDiskTotalBytes(i));
        const QString caption = text("  Disk%1  ").arg(i)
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
        if (!onlyWithFreeSpace)
            continue;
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
    if (!onlyWithFreeSpace)
        column->addStretch();
    auto *inner = new QFrame;
    inner->setLayout(column);
    auto *scroll = new QScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameStyle(0);
    scroll->setWidget(inner);

    auto *layout = new QVBoxLayout(this);
    if (texts.prompt)
        layout->addWidget(new QLabel(text(texts.prompt), this));
    layout->addWidget(scroll);
    layout->addWidget(new QLabel(text(texts.next), this));
}

CDiskSelectPage::~CDiskSelectPage() = default;
