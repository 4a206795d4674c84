/*
 * Fills the delete wizard's first page with pictures, a title and three sentences laid out by
 * CWizardFrame.
 */
#include "startPageWizard.h"

#include "CWizardFrame.h"

#include <QPixmap>
#include <QVBoxLayout>

startPageWizard::startPageWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setWatermark(this);
    // Set on the page, the banner overrides the wizard's own for this page only.
    setPixmap(QWizard::BannerPixmap, QPixmap(QStringLiteral(":/images/Mapguide.png")));
    setTitle(tr("Delete Partition Wizard"));
    setLayout(CWizardFrame::welcomeLayout(tr("This wizard will help you delete existing partitions."),
                                          tr("It is recommended to shut all unnecessary applications before continuing."),
                                          tr("Click Next to continue, or click Cancel to exit."), 340));
}
