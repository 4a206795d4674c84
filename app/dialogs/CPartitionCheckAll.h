#ifndef CPARTITIONCHECKALL_H
#define CPARTITIONCHECKALL_H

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

    CCheckAllPartThread *thread() const { return m_thread; }
    QProgressBar *totalBar() const { return m_totalBar; }
    QProgressBar *currentBar() const { return m_currentBar; }
    QTextEdit *textEdit() const { return m_text; }

public slots:
    void slotUpdateProgressBar(long operation);
    void slotUpdateProgressBarEnd();
    void slotUpdateProgressBarInit(long steps);
    void slotUpdateProgressBarAdd(long steps);
    void slotUpdateCHeckTextInfo(QByteArray text);
    void slotUpdateEditText(QString text);

private:
    void setProgress(int percent);
    void appendLine(const QString &line);

    int m_srcDiskIndex;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    int m_progressTotal = 0;
    double m_progressSum = 0.0;
    int m_textCount = 0;
    CCheckAllPartThread *m_thread = nullptr;
    QProgressBar *m_totalBar = nullptr;
    QProgressBar *m_currentBar = nullptr;
    QTextEdit *m_text = nullptr;
};

#endif // CPARTITIONCHECKALL_H
