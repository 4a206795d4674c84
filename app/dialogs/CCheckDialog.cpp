/*
 * Displays a running file-system check with two progress bars and a text pane, fed by the
 * NotifySink of a worker thread. The constructor creates the worker and connects its signals, but
 * startCheck() starts it, once, and only when the engine reported the partition as checkable. A
 * timer moves the bars while the engine's own steps are still few; the sink's slots add those
 * steps up against an announced total. Page and worker can end in either order, so the page holds
 * guarded pointers to the worker and its sink.
 */
#include "CCheckDialog.h"

#include "CCheckPartThread.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "CPartitionCheckDialog.h"
#include "Globals.h"
#include "NotifySink.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

CCheckDialog::CCheckDialog(CPartitionCheckDialog *wizard, int diskIndex, int partIndex)
    : m_wizard(wizard), diskIndex(diskIndex), partIndex(partIndex)
{
    m_pseudoTimer = new QTimer(this);
    m_pseudoTimer->setObjectName(QStringLiteral("pseudoProgress"));
    m_pseudoTimer->setInterval(100);
    if (G_PVL)
        m_diskPartList = G_PVL->getDiskPartList();

    setPixmap(QWizard::WatermarkPixmap, QPixmap(QStringLiteral(":/images/Mapguide.png")));
    // The record list has to be filled before this line: the worker's constructor calls
    // partitionRecord() on this page, which is still under construction, to copy the engine's
    // numbers.
    m_worker = new CCheckPartThread(this, diskIndex, partIndex);
    m_sink = m_worker->notifySink();

    auto *totalCaption = new QLabel(tr("Total progress:"), this);
    m_totalBar = new QProgressBar(this);
    m_totalBar->setObjectName(QStringLiteral("totalBar"));
    m_totalBar->setRange(0, 100);
    m_totalBar->setValue(0);
    auto *currentCaption = new QLabel(tr("Current progress:"), this);
    m_currentBar = new QProgressBar(this);
    m_currentBar->setObjectName(QStringLiteral("currentBar"));
    m_currentBar->setRange(0, 100);
    m_currentBar->setValue(0);
    auto *heading = new QLabel(tr("Checking Partition..."), this);
    QFont bold = heading->font();
    bold.setWeight(75);
    bold.setPixelSize(12);
    heading->setFont(bold);
    m_textEdit = new QTextEdit(this);
    m_textEdit->setReadOnly(true);
    m_textEdit->setLineWrapMode(QTextEdit::WidgetWidth);
    m_textEdit->setFrameShape(QFrame::Panel);
    m_textEdit->setFrameShadow(QFrame::Sunken);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(totalCaption);
    layout->addWidget(m_totalBar);
    layout->addSpacing(5);
    layout->addWidget(currentCaption);
    layout->addWidget(m_currentBar);
    layout->addSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(m_textEdit);

    // These are automatic connections: a signal emitted on the worker thread is queued to the
    // page's thread, where the slots may touch widgets.
    connect(m_pseudoTimer, &QTimer::timeout, this, &CCheckDialog::slotUpdateProcress);
    connect(m_sink, &NotifySink::OpBegin, this, &CCheckDialog::slotUpdateProgressBar);
    connect(m_sink, &NotifySink::OpEnd, this, &CCheckDialog::slotUpdateProgressBarEnd);
    connect(m_sink, &NotifySink::OpInitProgress, this, &CCheckDialog::slotUpdateProgressBarInit);
    connect(m_sink, &NotifySink::OpProgress, this, &CCheckDialog::slotUpdateProgressBarAdd);
    connect(m_sink, &NotifySink::sendTextInfo, this, &CCheckDialog::slotUpdateCHeckTextInfo);
    connect(m_worker.data(), &CCheckPartThread::signalText, this, &CCheckDialog::slotUpdateEditText);

    const PartitionInfo record = partitionRecord();
    // partitionRecord() returns a zeroed record for positions outside the list, and its numbers
    // could be taken for disk 0, partition 0. The positions are tested so that the engine is not
    // asked about the wrong partition.
    const bool known = diskIndex >= 0 && diskIndex < m_diskPartList.size() && partIndex >= 0
                       && partIndex < m_diskPartList.at(diskIndex).size();
    quint32 mask = 0;
    // Only the mask counts: a failed query leaves it as it was.
    if (known && G_PVL)
        G_PVL->QuerySupportActions(int(record.disk_num), int(record.part_num), &mask);
    m_checkSupported = (mask & AF_Check) != 0;
}

CCheckDialog::~CCheckDialog()
{
    // A started worker may still be inside the engine: it outlives the page and deletes
    // itself when it ends. One that never ran is the page's to free.
    if (!m_started && m_worker)
        delete m_worker.data();
}

PartitionInfo CCheckDialog::partitionRecord() const
{
    return m_diskPartList.value(diskIndex).value(partIndex);
}

void CCheckDialog::startCheck()
{
    if (m_started || !m_checkSupported || !m_worker)
        return;
    m_started = true;
    m_worker->start(QThread::InheritPriority);
    m_pseudoTimer->start();
}

void CCheckDialog::showPercent(int percent)
{
    m_totalBar->setValue(percent);
    m_currentBar->setValue(percent);
}

void CCheckDialog::slotUpdateProgressBar(long operation)
{
    Q_UNUSED(operation);
    showPercent(0);
}

void CCheckDialog::slotUpdateProgressBarEnd()
{
    m_pseudoTimer->stop();
    if (m_wizard && m_wizard->isRestartAsked())
        return;
    showPercent(100);
    // The next operation counts from zero again, against the total it announces itself.
    progressSum = 0.0;
    progressTotal = 0;
}

void CCheckDialog::slotUpdateProgressBarInit(long total)
{
    // A total below 1 is replaced by 100, so that each unit of progress then counts as one
    // percent.
    progressTotal = total < 1 ? 100 : int(total);
}

void CCheckDialog::slotUpdateProgressBarAdd(long addNum)
{
    if (m_wizard && m_wizard->isRestartAsked())
        return;
    progressSum += double(addNum);
    // Steps before any total (or after an operation's end) have nothing to be a share of.
    if (progressTotal <= 0)
        return;
    // With a total of 250, steps adding up to 100 give 40. Above 90 the timer stops, so that its
    // own value no longer overwrites the real one. Steps adding up to 260 would give 104, which is
    // shown as 99.
    int percent = int((progressSum * 100.0) / progressTotal);
    if (percent > 100) {
        percent = 99;
        m_pseudoTimer->stop();
    } else if (percent > 90) {
        m_pseudoTimer->stop();
    }
    // Many small steps can give the same percentage; they cause neither a repaint nor a log line.
    if (percent == lastPercent)
        return;
    showPercent(percent);
    lastPercent = percent;
    G_LogInfo.info(QStringLiteral("CCheckDialog::slotUpdateProgressBarAdd(long addNum) = %1").arg(percent));
}

void CCheckDialog::slotUpdateCHeckTextInfo(QByteArray text)
{
    Q_UNUSED(text);
    if (!m_sink)
        return;
    const QVector<QString> lines = m_sink->getTextList();
    if (textLineIndex < lines.size())
        m_textEdit->append(lines.at(textLineIndex));
    ++textLineIndex;
    repaint();
}

void CCheckDialog::slotUpdateEditText(QString text)
{
    m_textEdit->append(text);
    repaint();
}

void CCheckDialog::slotUpdateProcress()
{
    // The bars go 5, 10, 15 and so on every 100 ms. The twentieth tick, after about two seconds,
    // would reach 100; the value is held at 99 and the timer stops, since the check has not been
    // reported as ended.
    pseudoPercent += 5;
    if (pseudoPercent >= 100) {
        m_pseudoTimer->stop();
        pseudoPercent = 99;
    }
    showPercent(pseudoPercent);
}
