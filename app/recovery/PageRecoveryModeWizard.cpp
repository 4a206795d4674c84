#include "PageRecoveryModeWizard.h"

#include "CDiskFindPartition.h"
#include "CWizardFrame.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

PageRecoveryModeWizard::PageRecoveryModeWizard(CDiskFindPartition *wizard)
    : QWizardPage(wizard)
    , m_wizard(wizard)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("Recovery Mode"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Here you may choose between automatic mode and manual mode."), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addSpacing(60);
    m_autoRadio = new QRadioButton(tr("Automatic Mode"), this);
    m_autoRadio->setChecked(true);
    layout->addWidget(m_autoRadio);
    auto *autoText = new QLabel(tr(" Under automatic mode,the wizard will search for deleted partitions in all hard "
                                   "disk drives on your computer automatically."),
                                this);
    autoText->setWordWrap(true);
    layout->addWidget(autoText);
    layout->addSpacing(40);
    m_manualRadio = new QRadioButton(tr("Manual Mode"), this);
    layout->addWidget(m_manualRadio);
    auto *manualText = new QLabel(tr("  Under manual mode,you can search for deleted partition in unallocated space "
                                     "of specified hard disks."),
                                  this);
    manualText->setWordWrap(true);
    layout->addWidget(manualText);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("Click Next to continue, or click Cancel to exit."), this));
}

PageRecoveryModeWizard::~PageRecoveryModeWizard() = default;

int PageRecoveryModeWizard::nextId() const
{
    if (m_manualRadio->isChecked()) {
        m_wizard->setRecoveryMode(1);
        return CDiskFindPartition::PageSelRegion;
    }
    m_wizard->setRecoveryMode(0);
    return CDiskFindPartition::PageSearch;
}
