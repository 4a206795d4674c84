/*
 * Builds a scrolled column that starts empty and is filled afterwards, one disk holder per call.
 */
#include "selectPartitionCreatWizard.h"

#include "CWizardFrame.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

selectPartitionCreatWizard::selectPartitionCreatWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("Where to Create"));
    setSubTitle(tr("On which hard disk and where do you want to create a new partition?"));

    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    // Top alignment keeps a few holders together at the top without a closing stretch, so further
    // holders can be appended at any time.
    m_column->setAlignment(Qt::AlignTop);
    auto *scroll = new QScrollArea;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The content widget already has its layout when the scroll area takes ownership of it; a
    // layout set afterwards would leave it invisible.
    scroll->setWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(new QLabel(tr("Please select the unallocated space where you want to create a new partition.")));
}

void selectPartitionCreatWizard::addDiskHolder(QWidget *holder)
{
    m_column->addWidget(holder);
}
