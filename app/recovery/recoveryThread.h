#ifndef RECOVERYTHREAD_H
#define RECOVERYTHREAD_H

#include <QThread>

class CDiskFindPartition;
class NotifySink;

// The recovery wizard's worker: one run per search (the sink goes with the search call) and one
// for the recovery (no sink). The wizard settles everything the run reads before starting it
// and changes none of it while it runs.
class recoveryThread : public QThread
{
    Q_OBJECT
public:
    // A child of the wizard, which still deletes it first itself: the run reads the wizard's
    // state and must end before that state goes.
    explicit recoveryThread(CDiskFindPartition *owner);
    ~recoveryThread() override;

    NotifySink *sink() const { return m_sink; }

signals:
    void sendRecoveryFail(int code);
    void sendRecoveryOk();
    void sendExecEnd();
    // After the search's end: it answered why it could not search everything it was asked to
    // (a disk whose table cannot be read, a read error). Never for a stop the user asked for.
    void sendSearchFail(int code);

protected:
    void run() override;

private:
    NotifySink *m_sink = nullptr;
    CDiskFindPartition *m_owner = nullptr;
};

#endif // RECOVERYTHREAD_H
