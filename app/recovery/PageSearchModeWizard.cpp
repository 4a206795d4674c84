/*
 * Presents both search kinds with the quick one preselected and leads to the same search page
 * whichever is chosen.
 */
#include "PageSearchModeWizard.h"

#include "CDiskFindPartition.h"

#include <QRadioButton>

PageSearchModeWizard::PageSearchModeWizard(CDiskFindPartition *wizard)
    : CSearchModePage(wizard, staticMetaObject.className())
{
    m_quickRadio->setChecked(true);
}

PageSearchModeWizard::~PageSearchModeWizard() = default;

int PageSearchModeWizard::nextId() const
{
    return CDiskFindPartition::PageSearch;
}
