#ifndef CHECKPARTTHREAD_H
#define CHECKPARTTHREAD_H

#include "EngineInterface.h"

#include <QString>
#include <QThread>
#include <QVector>

class CCommFunction;
class CWizardCopyPartition;
class NotifySink;

// Checks the copy source's file systems before a copy: every checkable partition of the source
// disk, or the source partition. The copy wizard starts it on its check page; every run ends
// with exactly one sendSignalCheckFinish (1 = errors found), so the page is never left waiting.
class checkPartThread : public QThread
{
    Q_OBJECT
public:
    explicit checkPartThread(CWizardCopyPartition *owner);
    ~checkPartThread() override;

    NotifySink *sink() const { return m_sink; }

signals:
    void sendSignalCheckFinish(int result);
    void signalText(QString text);

protected:
    void run() override;

private:
    NotifySink *m_sink;
    CWizardCopyPartition *m_wizard;
    CCommFunction *m_commFunction;
};

#endif // CHECKPARTTHREAD_H
