/*
 * Builds the page with the disk list of the resize wizard. The constructor leaves the disk column
 * empty, and addDiskHolders fills it later.
 */
#include "selectPartitionResizeWizard.h"

#include "CDiskWidget.h"
#include "CWizardFrame.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

selectPartitionResizeWizard::selectPartitionResizeWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("Which Partition to Resize"));
    setSubTitle(tr("Which partition do you want to resize?"));
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QFrame;
    m_diskColumn = new QVBoxLayout(list);
    m_diskColumn->setContentsMargins(0, 0, 0, 0);
    area->setWidget(list);
    area->setWidgetResizable(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Please select target partition")));
    layout->addSpacing(10);
    layout->addWidget(area);
    layout->addWidget(new QLabel(tr("Click Next to set new partition size, or click Cancel to exit.")));
    // The block is put in no layout of this page; it waits in the public member until it is moved
    // to the size page.
    m_sizeBlock = new CDiskWidget(0, nullptr, false);
    m_sizeBlock->setObjectName(QStringLiteral("sizeBlock"));
}

void selectPartitionResizeWizard::addDiskHolders(const QList<QWidget *> &holders)
{
    for (QWidget *holder : holders)
        m_diskColumn->addWidget(holder);
    // The stretch follows the last holder and pushes the bars to the top. Holders from a second
    // call would land below it, so pass them all in one call.
    m_diskColumn->addStretch();
}
