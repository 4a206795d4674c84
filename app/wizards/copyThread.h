#ifndef COPYTHREAD_H
#define COPYTHREAD_H

#include "CWizardThread.h"

class CWizardCopyPartition;

// Worker of the copy wizard: queues the disk copy or the partition copy the wizard settled,
// commits it and reports.
class copyThread : public CWizardThread
{
    Q_OBJECT
public:
    explicit copyThread(CWizardCopyPartition *owner);

protected:
    void run() override;
    int queueRequest() override;

private:
    CWizardCopyPartition *m_wizard;
};

#endif // COPYTHREAD_H
