/*
 * Reuses the page of search kinds with the quick one disabled and the complete one checked, and
 * leads to the complete search's progress page.
 */
#include "pageFullSearch.h"

#include "CDiskFindPartition.h"

#include <QRadioButton>

pageFullSearch::pageFullSearch(CDiskFindPartition *wizard)
    : CSearchModePage(wizard, staticMetaObject.className())
{
    m_quickRadio->setEnabled(false);
    m_completeRadio->setChecked(true);
}

pageFullSearch::~pageFullSearch() = default;

int pageFullSearch::nextId() const
{
    return CDiskFindPartition::PageFullProgress;
}
