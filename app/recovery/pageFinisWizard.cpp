/*
 * Builds the closing page with the texts for a successful recovery; both labels are public so that
 * the texts can be replaced for another outcome.
 */
#include "pageFinisWizard.h"

#include "CWizardFrame.h"

#include <QLabel>
#include <QVBoxLayout>

pageFinisWizard::pageFinisWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("Recovery Partition Finished"));
    // Shows Finish on this page whatever page ids follow it.
    setFinalPage(true);
    auto *layout = new QVBoxLayout(this);
    m_firstLabel = new QLabel(tr("Congratulations,you have successfully recovered a deleted partition!"), this);
    m_firstLabel->setWordWrap(true);
    layout->addWidget(m_firstLabel);
    layout->addStretch();
    m_secondLabel = new QLabel(tr("Please click Finish to exit Recover Partition Wizard."), this);
    layout->addWidget(m_secondLabel);
}

pageFinisWizard::~pageFinisWizard() = default;
