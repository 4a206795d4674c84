/*
 * Lays out the page shown before the recovery starts: two labels of fixed size, one above the
 * other, left empty here as places for the disk bars. Next is renamed on this page, because
 * pressing it leads to the recovery.
 */
#include "pageReviewWizard.h"

#include "CDiskFindPartition.h"
#include "CWizardFrame.h"

#include <QLabel>
#include <QVBoxLayout>

pageReviewWizard::pageReviewWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("Ready to Recover the Partition"));
    setSubTitle(tr("Please review the partition to be recovered,and then start recovering."));
    // Set on the page and not on the wizard, so the other pages keep their own text for Next.
    setButtonText(QWizard::NextButton, tr("Recovery now"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Your hard disk before changes"), this));
    m_beforeHolder = new QLabel(this);
    // An empty label would take up almost no room; the fixed size reserves the space before a bar
    // is put in.
    m_beforeHolder->setFixedSize(CWizardFrame::DiskBarWidth, CWizardFrame::DiskBarHolderHeight);
    layout->addWidget(m_beforeHolder);
    layout->addSpacing(15);
    layout->addWidget(new QLabel(tr("Your hard disk after changes"), this));
    m_afterHolder = new QLabel(this);
    m_afterHolder->setFixedSize(CWizardFrame::DiskBarWidth, CWizardFrame::DiskBarHolderHeight);
    layout->addWidget(m_afterHolder);
    layout->addStretch();
    layout->addWidget(
        new QLabel(tr("Click Recovery now to start recovering deleted partition, or click Cancel to exit."), this));
}

pageReviewWizard::~pageReviewWizard() = default;

int pageReviewWizard::nextId() const
{
    return CDiskFindPartition::PageRecovery;
}
