/*
 * Offers the two recovery modes and sends the wizard down the matching path: manual leads to the
 * choice of a region, automatic straight to the search. nextId() writes the mode into the wizard,
 * where the search thread and the first search page read it.
 */
#include "PageRecoveryModeWizard.h"

#include "CDiskFindPartition.h"
#include "CTwoChoiceLayout.h"
#include "CWizardFrame.h"

#include <QRadioButton>

PageRecoveryModeWizard::PageRecoveryModeWizard(CDiskFindPartition *wizard)
    : QWizardPage(wizard)
    , m_wizard(wizard)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("Recovery Mode"));
    const CTwoChoiceLayout::Choices choices = CTwoChoiceLayout::build(
        this, {tr("Here you may choose between automatic mode and manual mode."), tr("Automatic Mode"),
               tr(" Under automatic mode,the wizard will search for deleted partitions in all hard disk drives on "
                  "your computer automatically."),
               tr("Manual Mode"),
               tr("  Under manual mode,you can search for deleted partition in unallocated space of specified hard "
                  "disks."),
               tr("Click Next to continue, or click Cancel to exit.")},
        "autoRadio", "manualRadio");
    m_autoRadio = choices.first;
    // Both buttons come back unchecked; checking one here means a choice exists even if the user
    // touches nothing.
    m_autoRadio->setChecked(true);
    m_manualRadio = choices.second;
}

PageRecoveryModeWizard::~PageRecoveryModeWizard() = default;

// QWizard may ask this more than once, so storing the mode has to stay cheap and repeatable.
int PageRecoveryModeWizard::nextId() const
{
    if (m_manualRadio->isChecked()) {
        m_wizard->setRecoveryMode(1);
        return CDiskFindPartition::PageSelRegion;
    }
    m_wizard->setRecoveryMode(0);
    return CDiskFindPartition::PageSearch;
}
