#ifndef RESIZETHREAD_H
#define RESIZETHREAD_H

#include "CWizardThread.h"

class CWizardResizePartition;

// Worker of the resize wizard: queues the resize of the chosen partition to the start and
// length the wizard settled, commits it and reports.
class resizeThread : public CWizardThread
{
    Q_OBJECT
public:
    explicit resizeThread(CWizardResizePartition *owner);

protected:
    int queueRequest() override;

private:
    CWizardResizePartition *m_wizard;
};

#endif // RESIZETHREAD_H
