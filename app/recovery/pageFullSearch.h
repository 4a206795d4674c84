#ifndef PAGEFULLSEARCH_H
#define PAGEFULLSEARCH_H

#include "CSearchModePage.h"

// Offered after a manual quick search found nothing: only the complete search can be chosen.
class pageFullSearch : public CSearchModePage
{
    Q_OBJECT
public:
    explicit pageFullSearch(CDiskFindPartition *wizard);
    ~pageFullSearch() override;

    int nextId() const override;
};

#endif // PAGEFULLSEARCH_H
