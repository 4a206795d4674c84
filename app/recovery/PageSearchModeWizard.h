#ifndef PAGESEARCHMODEWIZARD_H
#define PAGESEARCHMODEWIZARD_H

#include "CSearchModePage.h"

// Quick or complete search of the region chosen for a manual recovery.
class PageSearchModeWizard : public CSearchModePage
{
    Q_OBJECT
public:
    explicit PageSearchModeWizard(CDiskFindPartition *wizard);
    ~PageSearchModeWizard() override;

    int nextId() const override;
};

#endif // PAGESEARCHMODEWIZARD_H
