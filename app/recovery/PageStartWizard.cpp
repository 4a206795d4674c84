/*
 * Builds a static welcome page with nothing to choose; without a nextId() of its own, it leads to
 * the page with the next higher id.
 */
#include "PageStartWizard.h"

#include "CWizardFrame.h"

#include <QLabel>
#include <QVBoxLayout>

PageStartWizard::PageStartWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("Welcome to the Recover Partition Wizard"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("This wizard will help you recover deleted partitions."), this));
    layout->addSpacing(20);
    layout->addWidget(new QLabel(tr("It is recommended to shut all unnecessary applications before continuing."), this));
    // A fixed gap, not a stretch, sets the last line's distance.
    layout->addSpacing(340);
    layout->addWidget(new QLabel(tr("Click Next to continue, or click Cancel to exit."), this));
}

PageStartWizard::~PageStartWizard() = default;
