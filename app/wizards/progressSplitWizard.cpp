/*
 * Builds a page of progress widgets from the shared wizard frame helpers, passing its own English
 * captions.
 */
#include "progressSplitWizard.h"

#include "CWizardFrame.h"

#include <QVBoxLayout>

progressSplitWizard::progressSplitWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("Splitting Partition..."));
    setLayout(CWizardFrame::progressLayout(tr("Total progress:"), tr("Current progress:"), tr("Format")));
}
