#ifndef CREATTHREAD_H
#define CREATTHREAD_H

#include "CWizardThread.h"

class CWizardCreatPartition;

// Queues the new partition of the create wizard and commits it at once.
class creatThread : public CWizardThread
{
    Q_OBJECT
public:
    explicit creatThread(CWizardCreatPartition *owner);

protected:
    int queueRequest() override;

private:
    CWizardCreatPartition *m_wizard;
};

#endif // CREATTHREAD_H
