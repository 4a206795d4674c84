#ifndef CWIZARDMERGEPARTITION_H
#define CWIZARDMERGEPARTITION_H

#include <QWizard>

// The merge wizard: six pages of fixed texts and sample figures. It selects nothing, starts no
// worker and asks nothing of the engine; its openers ignore its result.
class CWizardMergePartition : public QWizard
{
    Q_OBJECT
public:
    // Both arguments are unused; the openers pass 0 and 0, and the wizard has no parent.
    CWizardMergePartition(int unused1, int unused2);
};

#endif // CWIZARDMERGEPARTITION_H
