#include "finishCreatWizard.h"

#include "CWizardFrame.h"

#include <QLabel>
#include <QVBoxLayout>

// Builds the create wizard's closing page from fixed texts.
finishCreatWizard::finishCreatWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("Create Partition Finished"));
    // A local pointer is enough: the text is set once, and the page owns the label through its
    // layout.
    auto *first = new QLabel(tr("Congratulations,you have successfully created a new partition!"));
    first->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(first);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("Please click Finish to exit Create Partition Wizard.")));
}
