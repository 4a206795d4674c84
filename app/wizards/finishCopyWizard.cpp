/*
 * Builds the copy wizard's closing page, worded at first for a copied partition.
 */
#include "finishCopyWizard.h"

#include "CWizardFrame.h"

#include <QLabel>
#include <QVBoxLayout>

finishCopyWizard::finishCopyWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("Copy Disk/Parititon Finished"));
    // Both labels are kept as public members, so the wording can be changed after construction.
    m_firstLabel = new QLabel(tr("Congratulations,you have successfully copied selected parition!"));
    m_firstLabel->setWordWrap(true);
    m_secondLabel = new QLabel(tr("Please click Finish to exit Copy Disk/Partition Wizard."));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_firstLabel);
    layout->addWidget(m_secondLabel);
    layout->addStretch();
}
