/*
 * Builds a wizard page with two progress bars and a text pane, and connects them to a worker that
 * checks the partitions of one disk. Signals from the worker's sink and from the worker itself
 * arrive at the slots here, which pass them on to the shared m_progress. The page creates the
 * worker but does not call start on it; thread() hands it out.
 */
#include "CPartitionCheckAll.h"

#include "CCheckAllPartThread.h"
#include "CGetDiskInfo.h"
#include "CheckProgress.h"
#include "Globals.h"
#include "NotifySink.h"

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWizard>

CPartitionCheckAll::CPartitionCheckAll(int srcDiskIndex, QWidget *parent)
    : QWizardPage(parent)
    , m_srcDiskIndex(srcDiskIndex)
{
    // Without a binding the list stays empty and the page is still built.
    if (G_PVL)
        m_diskPartList = G_PVL->getDiskPartList();
    setPixmap(QWizard::WatermarkPixmap, QPixmap(QStringLiteral(":/images/Mapguide.png")));

    QVBoxLayout *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Total progress:"), this));
    m_totalBar = new QProgressBar(this);
    m_totalBar->setRange(0, 100);
    m_totalBar->setValue(0);
    layout->addWidget(m_totalBar);
    layout->addSpacing(5);
    layout->addWidget(new QLabel(tr("Current progress:"), this));
    m_currentBar = new QProgressBar(this);
    m_currentBar->setRange(0, 100);
    m_currentBar->setValue(0);
    layout->addWidget(m_currentBar);
    layout->addSpacing(10);
    QLabel *title = new QLabel(tr("Checking Partition..."), this);
    QFont font = title->font();
    font.setWeight(75);
    font.setPixelSize(12);
    title->setFont(font);
    layout->addWidget(title);
    m_text = new QTextEdit(this);
    m_text->setReadOnly(true);
    layout->addWidget(m_text);

    // The helper works on these three widgets, so it is attached once they exist and before any
    // signal is connected to a slot that uses it.
    m_progress.attach(this, m_totalBar, m_currentBar, m_text);

    // value() gives an empty record list for a disk position outside the copy, where at() would be
    // an invalid access.
    m_thread = new CCheckAllPartThread(this, m_srcDiskIndex, m_diskPartList.value(m_srcDiskIndex));
    NotifySink *sink = m_thread->notifySink();
    connect(sink, &NotifySink::OpBegin, this, &CPartitionCheckAll::slotUpdateProgressBar);
    connect(sink, &NotifySink::OpEnd, this, &CPartitionCheckAll::slotUpdateProgressBarEnd);
    connect(sink, &NotifySink::OpInitProgress, this, &CPartitionCheckAll::slotUpdateProgressBarInit);
    connect(sink, &NotifySink::OpProgress, this, &CPartitionCheckAll::slotUpdateProgressBarAdd);
    connect(sink, &NotifySink::sendTextInfo, this, &CPartitionCheckAll::slotUpdateCHeckTextInfo);
    connect(m_thread, &CCheckAllPartThread::signalText, this, &CPartitionCheckAll::slotUpdateEditText);
}

CPartitionCheckAll::~CPartitionCheckAll()
{
    // Runs before the members and child widgets are destroyed, so m_progress and the bars still
    // exist while the worker goes.
    delete m_thread;
}

void CPartitionCheckAll::slotUpdateProgressBar(long)
{
    m_progress.begin();
}

void CPartitionCheckAll::slotUpdateProgressBarEnd()
{
    m_progress.end();
}

void CPartitionCheckAll::slotUpdateProgressBarInit(long steps)
{
    m_progress.init(steps);
}

void CPartitionCheckAll::slotUpdateProgressBarAdd(long steps)
{
    m_progress.add(steps);
}

void CPartitionCheckAll::slotUpdateCHeckTextInfo(QByteArray)
{
    // The signal's own text is not used: takeLine() is given the sink instead, unlike
    // slotUpdateEditText(), which appends the text it receives.
    m_progress.takeLine(m_thread->notifySink());
}

void CPartitionCheckAll::slotUpdateEditText(QString text)
{
    m_progress.appendLine(text);
}
