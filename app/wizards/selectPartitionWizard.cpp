#include "selectPartitionWizard.h"

#include "CDiskBar.h"
#include "CGetDiskInfo.h"
#include "CWizardFrame.h"
#include "Globals.h"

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

    if (G_PVL) {
        m_diskPartList = G_PVL->getDiskPartList();
        m_diskCount = G_PVL->getDiskCount();
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < m_diskCount && i < m_diskPartList.size(); ++i) {
        auto *holder = new QLabel;
        holder->setFixedSize(CWizardFrame::DiskBarWidth, CWizardFrame::DiskBarHolderHeight);
        m_holders.append(holder);
        column->addWidget(holder);
        auto *bar = new CDiskBar(holder);
        bar->setMaximumWidth(CWizardFrame::DiskBarWidth);
        bar->resize(CWizardFrame::DiskBarWidth, bar->height());
        m_diskBars.append(bar);
        bar->setLabelText(CWizardFrame::diskCaption(i));
        bar->setDisk(m_diskPartList.at(i), i);
        bar->setEnabled(true);
        bar->setResizable(false);
    }
    column->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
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
