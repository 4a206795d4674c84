/*
 * Builds the resize wizard's confirmation page, where two public, initially empty labels reserve
 * the room for the disk before and after the change.
 */
#include "confirmResizeWizard.h"

#include "CWizardFrame.h"

#include <QLabel>
#include <QVBoxLayout>

confirmResizeWizard::confirmResizeWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("Ready to Resize Partition"));
    setSubTitle(tr("Please review the changes to be made,and then start resizing selected partition."));
    setButtonText(QWizard::NextButton, tr("Resize now"));
    m_beforeFrame = new QLabel;
    // The fixed size keeps the room reserved even while the label has no content, so filling it
    // later does not move the rows.
    m_beforeFrame->setFixedSize(CWizardFrame::DiskBarWidth, CWizardFrame::DiskBarHolderHeight);
    m_afterFrame = new QLabel;
    m_afterFrame->setFixedSize(CWizardFrame::DiskBarWidth, CWizardFrame::DiskBarHolderHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(tr("Your hard disk before changes")));
    layout->addWidget(m_beforeFrame);
    layout->addWidget(new QLabel(tr("Your hard disk after changes")));
    layout->addWidget(m_afterFrame);
    // Spare height collects here and not between the bars and their captions.
    layout->addStretch();
    layout->addWidget(new QLabel(tr("Click Resize now to start resizing the partition, or click Cancel to exit.")));
}
