/*
 * Builds the delete wizard's confirmation page around two equally sized, initially empty disk
 * holders, which public members expose to code outside the class.
 */
#include "confirmOperationWizard.h"

#include "CWizardFrame.h"

#include <QLabel>
#include <QVBoxLayout>

confirmOperationWizard::confirmOperationWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("Ready to Delete Partition"));
    setSubTitle(tr("Please review the changes to be made,and then start deleting selected partition."));
    setButtonText(QWizard::NextButton, tr("Delete now"));

    // The holders have no parent yet; adding them to the page's layout below hands them to the
    // page, which then deletes them.
    m_beforeHolder = new QLabel;
    m_beforeHolder->setFixedSize(CWizardFrame::DiskBarWidth, CWizardFrame::DiskBarHolderHeight);
    m_afterHolder = new QLabel;
    m_afterHolder->setFixedSize(CWizardFrame::DiskBarWidth, CWizardFrame::DiskBarHolderHeight);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Your hard disk before changes")));
    layout->addWidget(m_beforeHolder);
    layout->addSpacing(15);
    layout->addWidget(new QLabel(tr("Your hard disk after changes")));
    layout->addWidget(m_afterHolder);
    // The stretch takes the spare height, so the closing hint stays at the bottom of the page.
    layout->addStretch();
    auto *last = new QLabel(tr("Click Delete now to start deleting selected partition, or click Cancel to exit."));
    last->setWordWrap(true);
    layout->addWidget(last);
}
