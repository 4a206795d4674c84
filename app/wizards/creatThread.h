#ifndef CREATTHREAD_H
#define CREATTHREAD_H

#include "CWizardThread.h"

class CWizardCreatPartition;

// Queues the new partition of the create wizard and commits it at once. A request the engine
// refuses to queue changed nothing, so it is reported apart from a failed commit: the wizard
// takes the user back to the choices instead of closing.
class creatThread : public CWizardThread
{
    Q_OBJECT
public:
    explicit creatThread(CWizardCreatPartition *owner);

signals:
    void requestRefused(int code);

protected:
    void run() override;
    int queueRequest() override;

private:
    CWizardCreatPartition *m_wizard;
};

#endif // CREATTHREAD_H
