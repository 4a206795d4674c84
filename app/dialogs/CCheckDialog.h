#ifndef CCHECKDIALOG_H
#define CCHECKDIALOG_H

#include "CCheckPartThread.h"
#include "EngineInterface.h"
#include "NotifySink.h"

#include <QByteArray>
#include <QPointer>
#include <QVector>
#include <QWizardPage>

class CPartitionCheckDialog;
class QProgressBar;
class QTextEdit;
class QTimer;

// The progress page of the check wizard. Two bars show the same value: a pseudo progress
// driven by a timer until the engine's own steps take over, and the engine's text lines
// below them.
class CCheckDialog : public QWizardPage
{
    Q_OBJECT
public:
    CCheckDialog(CPartitionCheckDialog *wizard, int diskIndex, int partIndex);
    ~CCheckDialog() override;

    // The record at the wizard's positions in this page's copy of the cache (zeroed when the
    // positions lie outside it).
    PartitionInfo partitionRecord() const;
    bool isCheckSupported() const { return m_checkSupported; }
    // Starts the worker and the pseudo progress; the wizard calls it once every receiver is
    // connected.
    void startCheck();

    CCheckPartThread *worker() const { return m_worker; }
    NotifySink *workerSink() const { return m_sink; }

public slots:
    void slotUpdateProgressBar(long operation);
    void slotUpdateProgressBarEnd();
    void slotUpdateProgressBarInit(long total);
    void slotUpdateProgressBarAdd(long addNum);
    // The text itself is taken from the sink's list: the signal's copy is not needed.
    void slotUpdateCHeckTextInfo(QByteArray text);
    void slotUpdateEditText(QString text);
    void slotUpdateProcress();

private:
    void showPercent(int percent);

    CPartitionCheckDialog *m_wizard;
    int diskIndex;
    int partIndex;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    // Deletes itself when run() ends; null once it has.
    QPointer<CCheckPartThread> m_worker;
    QPointer<NotifySink> m_sink;  // the worker's; gone with it
    bool m_checkSupported = false;
    bool m_started = false;
    int progressTotal = 0;
    double progressSum = 0.0;
    int lastPercent = 0;
    int pseudoPercent = 0;
    int textLineIndex = 0;
    QTimer *m_pseudoTimer;
    QProgressBar *m_totalBar;
    QProgressBar *m_currentBar;
    QTextEdit *m_textEdit;
};

#endif // CCHECKDIALOG_H
