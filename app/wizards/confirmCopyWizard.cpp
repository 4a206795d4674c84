/*
 * Builds the copy wizard's confirmation page: two empty disk frames above a read-only summary box,
 * all three kept in public members so that code outside the class can fill them.
 */
#include "confirmCopyWizard.h"

#include "CWizardFrame.h"

#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

confirmCopyWizard::confirmCopyWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("Ready to Copy Partition"));
    setSubTitle(tr("Please review the new partition information,and then start copying partition."));
    // The new caption applies while this page is shown; the Next button of other pages keeps its
    // own.
    setButtonText(QWizard::NextButton, tr("Copy now"));
    // Both holders have the same fixed size, so their content cannot push the other rows about.
    m_beforeHolder = new QLabel;
    m_beforeHolder->setFixedSize(CWizardFrame::DiskBarWidth, CWizardFrame::DiskBarHolderHeight);
    m_afterHolder = new QLabel;
    m_afterHolder->setFixedSize(CWizardFrame::DiskBarWidth, CWizardFrame::DiskBarHolderHeight);
    m_summary = new QTextEdit;
    m_summary->setReadOnly(true);
    m_summary->setMinimumHeight(40);
    // The fixed wizard leaves the page little height.
    auto *layout = new QVBoxLayout(this);
    // Zero margins and a spacing of 2 leave more of the height to the summary.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(tr("Your hard disk before changes")));
    layout->addWidget(m_beforeHolder);
    layout->addWidget(new QLabel(tr("Your hard disk after changes")));
    layout->addWidget(m_afterHolder);
    layout->addWidget(new QLabel(tr("Partition format")));
    layout->addWidget(m_summary);
    layout->addWidget(new QLabel(tr("Click Copy now to start copying partition, or click Cancel to exit.")));
}
