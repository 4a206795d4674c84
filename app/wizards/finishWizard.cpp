/*
 * Builds the delete wizard's closing page from fixed texts.
 */
#include "finishWizard.h"

#include "CWizardFrame.h"

#include <QLabel>
#include <QVBoxLayout>

finishWizard::finishWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("Deleting Partition Finished"));
    auto *first = new QLabel(tr("Congratulations,you have successfully deleted a partition!"));
    first->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(first);
    // The stretch between the two sentences pushes the second one down to the bottom edge.
    layout->addStretch();
    layout->addWidget(new QLabel(tr("Please click Finish to exit Delete Partition Wizard.")));
}
