/*
 * Builds the resize wizard's closing page, two fixed sentences with no state behind them.
 */
#include "finishResizeWizard.h"

#include "CWizardFrame.h"

#include <QLabel>
#include <QVBoxLayout>

finishResizeWizard::finishResizeWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("Resize Partition Finished"));
    auto *first = new QLabel(tr("Congratulations,you have successfully resized selected partition!"));
    first->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(first);
    layout->addWidget(new QLabel(tr("Please click Finish to exit Resize Partition Wizard.")));
    // With the stretch last, both sentences stay together at the top of the page.
    layout->addStretch();
}
