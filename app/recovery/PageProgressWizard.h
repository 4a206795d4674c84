#ifndef PAGEPROGRESSWIZARD_H
#define PAGEPROGRESSWIZARD_H

#include "CSearchProgressPage.h"

// The first search page: the search's progress, then the table of what it found.
class PageProgressWizard : public CSearchProgressPage
{
    Q_OBJECT
public:
    explicit PageProgressWizard(CDiskFindPartition *wizard);
    ~PageProgressWizard() override;

    int nextId() const override;
};

#endif // PAGEPROGRESSWIZARD_H
