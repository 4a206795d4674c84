#ifndef CCOMMITTHREAD_H
#define CCOMMITTHREAD_H

#include <QThread>

class NotifySink;

// Commits the engine's queue on a worker thread. The sink is handed to the engine for the
// length of the commit only; it is created here, on the GUI thread, so its signals reach the
// Apply Operations dialog queued and in the order the engine reported.
class CCommitThread : public QThread
{
    Q_OBJECT
public:
    CCommitThread();
    ~CCommitThread() override;

    NotifySink *notifySink() const { return m_notifySink; }
    // OpCommit's own return value of the last run; read after sendFinish.
    int commitResult() const { return m_commitResult; }

signals:
    void sendFinish();

protected:
    void run() override;

private:
    NotifySink *m_notifySink;
    int m_commitResult = 0;
};

#endif // CCOMMITTHREAD_H
