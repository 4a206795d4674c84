#ifndef CCHECKALLPARTTHREAD_H
#define CCHECKALLPARTTHREAD_H

#include "EngineInterface.h"

#include <QString>
#include <QThread>
#include <QVector>

class CPartitionCheckAll;
class NotifySink;

// Checks the file system of every partition of the source disk before the disk is copied, and
// stops at the first one with errors. The engine reports progress to the thread's own sink.
class CCheckAllPartThread : public QThread
{
    Q_OBJECT
public:
    // records: the source disk's records, in disk order.
    CCheckAllPartThread(CPartitionCheckAll *page, int srcDiskIndex, const QVector<PartitionInfo> &records);
    ~CCheckAllPartThread() override;

    NotifySink *notifySink() const { return m_sink; }

signals:
    // The record (its position on the source disk) whose file system has errors.
    void signalCheckNoPass(int index);
    void signalCheckFinish();
    void signalText(QString text);
    void AddFail(int index);

protected:
    void run() override;

private:
    CPartitionCheckAll *m_page;
    NotifySink *m_sink;
    int m_srcDiskIndex;
    QVector<PartitionInfo> m_records;
};

#endif // CCHECKALLPARTTHREAD_H
