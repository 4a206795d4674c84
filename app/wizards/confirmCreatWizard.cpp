/*
 * Builds the create wizard's confirmation page, with two fixed-size disk areas and a read-only
 * summary that start out empty and are reached through public members.
 */
#include "confirmCreatWizard.h"

#include "CWizardFrame.h"

#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

confirmCreatWizard::confirmCreatWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("Ready to Creat A New Partition"));
    setSubTitle(tr("Please review the new partition infomation,and then start creating a new partition."));
    setButtonText(QWizard::NextButton, tr("Create now"));

    m_beforeArea = new QWidget;
    m_beforeArea->setFixedSize(CWizardFrame::DiskBarWidth, CWizardFrame::DiskBarHolderHeight);
    // Only this area gets a layout here. Its margins are zero, so a widget added to that layout
    // can use the full DiskBarWidth by DiskBarHolderHeight.
    m_afterArea = new QWidget;
    m_afterArea->setFixedSize(CWizardFrame::DiskBarWidth, CWizardFrame::DiskBarHolderHeight);
    (new QVBoxLayout(m_afterArea))->setContentsMargins(0, 0, 0, 0);
    m_summary = new QTextEdit;
    m_summary->setReadOnly(true);
    // Thirty pixels is the least height the summary may shrink to when the rows compete for space.
    m_summary->setMinimumHeight(30);

    // The fixed window leaves this page little height: keep the rows close.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(new QLabel(tr("Your hard disk before changes")));
    layout->addWidget(m_beforeArea);
    layout->addWidget(new QLabel(tr("Your hard disk after changes")));
    layout->addWidget(m_afterArea);
    layout->addWidget(new QLabel(tr("New partition format")));
    layout->addWidget(m_summary);
    auto *last = new QLabel(tr("Click Create now to start creating a new partition, or click Cancel to exit."));
    // Without wrapping, this long sentence would set the minimum width of the whole page.
    last->setWordWrap(true);
    layout->addWidget(last);
}
