#include "startPageResizeWizard.h"

#include "CWizardFrame.h"

#include <QLabel>
#include <QVBoxLayout>

startPageResizeWizard::startPageResizeWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("Welcome to the Resize Partition Wizard"));
    auto *first = new QLabel(tr("This wizard will help you redefine the size of an existing partition."));
    first->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(first);
    layout->addSpacing(20);
    layout->addWidget(new QLabel(tr("It is recommended to shut all unnecessary applications before continuing.")));
    layout->addStretch();
    layout->addWidget(new QLabel(tr("Click Next to continue, or click Cancel to exit.")));
}
