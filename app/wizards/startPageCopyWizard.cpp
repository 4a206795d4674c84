/*
 * Fills the copy wizard's first page: watermark and title first, then a layout that CWizardFrame
 * builds from three translated sentences.
 */
#include "startPageCopyWizard.h"

#include "CWizardFrame.h"

#include <QVBoxLayout>

startPageCopyWizard::startPageCopyWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("Welcome to the Copy Disk/Partition Wizard!"));
    // The page takes ownership of the returned layout and its widgets.
    setLayout(CWizardFrame::welcomeLayout(tr("This wizard will help you copy partitions or copy your hard disk drive."),
                                          tr("It is recommended to shut all unnecessary applications before continuing."),
                                          tr("Click Next to continue, or click Cancel to exit.")));
}
