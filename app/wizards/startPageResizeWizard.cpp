/*
 * Fills the resize wizard's first page with a watermark, a title and three sentences laid out by
 * CWizardFrame.
 */
#include "startPageResizeWizard.h"

#include "CWizardFrame.h"

#include <QVBoxLayout>

startPageResizeWizard::startPageResizeWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("Welcome to the Resize Partition Wizard"));
    // setLayout refuses a second layout, so nothing before this may install one on the page.
    setLayout(CWizardFrame::welcomeLayout(tr("This wizard will help you redefine the size of an existing partition."),
                                          tr("It is recommended to shut all unnecessary applications before continuing."),
                                          tr("Click Next to continue, or click Cancel to exit.")));
}
