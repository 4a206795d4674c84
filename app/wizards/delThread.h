#ifndef DELTHREAD_H
#define DELTHREAD_H

#include "CWizardThread.h"

#include <atomic>

class CWizardDeletePartition;

// Queues the delete wizard's removal (shredding first when asked) and commits it at once. A
// shredding run the user stopped ends with sendCloseDialog() instead of a result, unless the
// partition is gone all the same: then the finish page says so.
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
    // After the reload: the chosen partition no longer stands where it stood.
    bool partitionIsGone() const;

    CWizardDeletePartition *m_wizard;
    std::atomic<bool> m_stop{false};
};

#endif // DELTHREAD_H
