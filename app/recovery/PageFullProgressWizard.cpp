/*
 * After the complete search the wizard goes on to the review if something was found, and otherwise
 * straight to the finish page.
 */
#include "PageFullProgressWizard.h"

#include "CDiskFindPartition.h"

PageFullProgressWizard::PageFullProgressWizard(CDiskFindPartition *wizard)
    : CSearchProgressPage(wizard, staticMetaObject.className(), QT_TR_NOOP("Complete Searching..."))
{
}

PageFullProgressWizard::~PageFullProgressWizard() = default;

int PageFullProgressWizard::nextId() const
{
    return m_wizard->foundCount() > 0 ? CDiskFindPartition::PageReview : CDiskFindPartition::PageFinish;
}
