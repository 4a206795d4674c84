#ifndef COPYPARTTHREAD_H
#define COPYPARTTHREAD_H

#include <QThread>

class ClonePartitionDlg;
class NotifySink;

// Checks the source partition's file system before it is copied: a copy of a damaged file
// system would carry the damage along. The engine reports progress to the thread's own sink,
// which it owns and releases.
class copyPartThread : public QThread
{
    Q_OBJECT
public:
    copyPartThread(ClonePartitionDlg *owner, int diskNum, int partNum);
    ~copyPartThread() override;

    NotifySink *notifySink() const { return m_sink; }

signals:
    // 1 when the check found errors, 0 when it found none, a negative engine code otherwise.
    void sendSingalCheckReslut(int result);

protected:
    void run() override;

private:
    ClonePartitionDlg *m_owner;
    NotifySink *m_sink;
    int m_diskNum;
    int m_partNum;
};

#endif // COPYPARTTHREAD_H
