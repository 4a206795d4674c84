#ifndef CCHECKPARTTHREAD_H
#define CCHECKPARTTHREAD_H

#include <QString>
#include <QThread>

class CCheckDialog;
class NotifySink;

// Runs the engine's file-system check of one partition. The thread object and its sink may
// outlive the wizard that started it (the restart question can close the wizard while the
// engine is still checking), so it takes the partition's engine numbers when it is built and
// never reads the page again; it deletes itself once run() has ended.
class CCheckPartThread : public QThread
{
    Q_OBJECT
public:
    CCheckPartThread(CCheckDialog *page, int diskIndex, int partIndex);
    ~CCheckPartThread() override;

    NotifySink *notifySink() const { return m_sink; }

signals:
    void signalCheckFinish(int result);
    void signalText(QString text);

protected:
    void run() override;

private:
    NotifySink *m_sink;
    int m_diskIndex;
    int m_partIndex;
    int m_diskNum = 0;
    int m_partNum = 0;
};

#endif // CCHECKPARTTHREAD_H
