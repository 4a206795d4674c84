#ifndef DELTHREAD_H
#define DELTHREAD_H

#include "CWizardThread.h"

#include <atomic>

class CWizardDeletePartition;

// Queues the delete wizard's removal (shredding first when asked) and commits it at once. A
// shredding run the user stopped ends with sendCloseDialog() instead of a result, whatever the
// commit answered; the wizard then looks at what the stop left.
class delThread : public CWizardThread
{
    Q_OBJECT
public:
    explicit delThread(CWizardDeletePartition *owner);

    // Set on the GUI thread when the user stops a shredding run; read once after the commit.
    void setStop(bool stop) { m_stop.store(stop); }
    bool isStopped() const { return m_stop.load(); }

signals:
    void sendCloseDialog();

protected:
    void run() override;
    int queueRequest() override;

private:
    CWizardDeletePartition *m_wizard;
    std::atomic<bool> m_stop{false};
};

#endif // DELTHREAD_H
