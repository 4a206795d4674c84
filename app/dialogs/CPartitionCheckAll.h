/*
 * Declares a wizard page that turns a worker's signals into progress bars and text lines. The page
 * holds the worker, a copy of the cached records and the progress state its slots share.
 */
#ifndef CPARTITIONCHECKALL_H
#define CPARTITIONCHECKALL_H

#include "CheckProgress.h"
#include "EngineInterface.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QWizardPage>

class CCheckAllPartThread;
class QLabel;
class QProgressBar;
class QTextEdit;

// First page of the copy-disk wizard: the progress of the check of every partition of the
// source disk.
class CPartitionCheckAll : public QWizardPage
{
    Q_OBJECT
public:
    explicit CPartitionCheckAll(int srcDiskIndex, QWidget *parent = nullptr);
    ~CPartitionCheckAll() override;

    // The page deletes the worker in its destructor: callers must neither delete this pointer nor
    // use it after the page is gone.
    CCheckAllPartThread *thread() const { return m_thread; }

public slots:
    void slotUpdateProgressBar(long operation);
    void slotUpdateProgressBarEnd();
    void slotUpdateProgressBarInit(long steps);
    void slotUpdateProgressBarAdd(long steps);
    void slotUpdateCHeckTextInfo(QByteArray text);
    void slotUpdateEditText(QString text);

private:
    int m_srcDiskIndex;
    // Copied once in the constructor, so later cache changes do not show here.
    QVector<QVector<PartitionInfo>> m_diskPartList;
    CheckProgress m_progress;
    CCheckAllPartThread *m_thread = nullptr;
    QProgressBar *m_totalBar = nullptr;
    QProgressBar *m_currentBar = nullptr;
    QTextEdit *m_text = nullptr;
};

#endif // CPARTITIONCHECKALL_H
