/*
 * Fills the create wizard's first page with a watermark, a title and three sentences laid out by
 * CWizardFrame.
 */
#include "startPageCreatWizard.h"

#include "CWizardFrame.h"

#include <QVBoxLayout>

startPageCreatWizard::startPageCreatWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("Welcome to the Create Partition Wizard!"));
    // tr() looks these up under this class, separately from the same sentences on other pages.
    setLayout(CWizardFrame::welcomeLayout(tr("This wizard will help you create a new partition."),
                                          tr("It is recommended to shut all unnecessary applications before continuing."),
                                          tr("Click Next to continue, or click Cancel to exit.")));
}
