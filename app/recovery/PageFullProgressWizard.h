#ifndef PAGEFULLPROGRESSWIZARD_H
#define PAGEFULLPROGRESSWIZARD_H

#include "CSearchProgressPage.h"

// The complete search page: its progress, then the table of what it found.
class PageFullProgressWizard : public CSearchProgressPage
{
    Q_OBJECT
public:
    explicit PageFullProgressWizard(CDiskFindPartition *wizard);
    ~PageFullProgressWizard() override;

    int nextId() const override;
};

#endif // PAGEFULLPROGRESSWIZARD_H
