#ifndef NOTIFYSINK_H
#define NOTIFYSINK_H

#include "EngineInterface.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>

// Turns the engine's callbacks into signals. A worker thread object creates one on the GUI
// thread and hands the engine its INotifySink part; the engine calls OnStateChanged on the
// worker, and the signals reach the GUI queued, in the order emitted.
//
// The text and found lists are appended on the worker and copied out on the GUI while the
// work may still run, so they are guarded; the cancel flag is written on the GUI and read on
// the worker, so it is atomic.
class NotifySink : public QObject, public INotifySink
{
    Q_OBJECT
public:
    NotifySink();
    ~NotifySink() override;

    int OnStateChanged(int state, long a, long b, void *c) override;

    int getFoundCount() const { return m_foundCount.load(); }
    void setFoundCount(int count) { m_foundCount.store(count); }
    void setCancel(bool cancel) { m_cancel.store(cancel); }
    QVector<QString> getTextList() const;
    QVector<PartitionInfo> getFoundPartitions() const;
    void clearFoundPartitions();

signals:
    void OpBegin(long operation);
    void OpEnd();
    void OpInitProgress(long steps);
    void OpProgress(long steps);
    void sendOpRestart2Native();
    void sendHasFindParInfo();
    // A copy of the engine's text: its buffer is gone once the callback returns, long before
    // a queued receiver runs.
    void sendTextInfo(QByteArray text);
    void sendUpdateSystemInfo(long result);

private:
    void addTextInfo(const char *text);
    void addFoundPartition(const void *record);

    std::atomic<int> m_foundCount{0};
    mutable QMutex m_listMutex;  // guards m_foundList, m_textList, m_foundRecord
    QVector<PartitionInfo> m_foundList;
    QVector<QString> m_textList;
    PartitionInfo m_foundRecord{};
    std::atomic<bool> m_cancel{false};
    int m_textCounter = 0;  // only the engine's calling thread touches it
};

#endif // NOTIFYSINK_H
