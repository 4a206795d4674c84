/*
 * Chooses where the wizard goes after the first search: to the review with a find, otherwise by
 * the mode, the search kind and what was already tried.
 */
#include "PageProgressWizard.h"

#include "CDiskFindPartition.h"

PageProgressWizard::PageProgressWizard(CDiskFindPartition *wizard)
    : CSearchProgressPage(wizard, staticMetaObject.className(), QT_TR_NOOP("Quick Searching..."))
{
}

PageProgressWizard::~PageProgressWizard() = default;

int PageProgressWizard::nextId() const
{
    if (m_wizard->foundCount() > 0)
        return CDiskFindPartition::PageReview;
    // Automatic mode: the choice of free space is offered unless that page was already shown.
    if (m_wizard->recoveryMode() == 0)
        return m_wizard->regionPageShown() ? CDiskFindPartition::PageFinish : CDiskFindPartition::PageSelFreeSpace;
    // Manual quick search: the complete one is offered unless it has run.
    if (m_wizard->searchKind() == 0)
        return m_wizard->completeSearched() ? CDiskFindPartition::PageFinish : CDiskFindPartition::PageOfferComplete;
    return CDiskFindPartition::PageFinish;
}
