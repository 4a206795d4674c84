#ifndef CWIZARDTHREAD_H
#define CWIZARDTHREAD_H

#include <QThread>

class NotifySink;
class QWizard;

// The worker of a wizard that changes a disk: it hands its sink to the engine, queues the
// wizard's one request and commits it at once. A wizard creates exactly one, in its
// constructor, and starts it when its progress page shows; the worker and its sink are never
// re-created. The owner wizard deletes the worker (after wait()); the worker deletes its sink.
//
// A concrete worker (creatThread, delThread, resizeThread, copyThread) implements
// queueRequest(); one whose run differs (a cancellable delete, a check after a copy) may
// override run() and still use commitAndReport().
class CWizardThread : public QThread
{
    Q_OBJECT
public:
    // The thread object has no parent: its owner lives on the GUI thread and deletes it.
    explicit CWizardThread(QWizard *owner);
    ~CWizardThread() override;

    NotifySink *sink() const { return m_sink; }
    QWizard *owner() const { return m_owner; }

signals:
    void AddFail(int code);
    void signalShowFinishPage();

protected:
    // Sink on, queue, commit, reload, report, sink off.
    void run() override;
    // Queues the wizard's request through G_PVL; returns the engine's result (0 = queued).
    // Runs on the worker thread: read only what the wizard settled before the progress page.
    virtual int queueRequest() = 0;
    // Commits the queue, reloads the cache whatever the commit answered, then emits
    // signalShowFinishPage() or AddFail(code).
    void commitAndReport();

    NotifySink *m_sink = nullptr;
    QWizard *m_owner = nullptr;
};

#endif // CWIZARDTHREAD_H
