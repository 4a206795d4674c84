#ifndef CWIZARDSPLITPARTITION_H
#define CWIZARDSPLITPARTITION_H

#include <QWizard>

// The split wizard: seven pages of sample texts and values. It reads no disk record, starts no
// worker and asks nothing of the engine; its openers ignore its result.
class CWizardSplitPartition : public QWizard
{
    Q_OBJECT
public:
    CWizardSplitPartition();
};

#endif // CWIZARDSPLITPARTITION_H
