/*
 * Shows the progress of one commit while the engine works on its own thread, then tells the user
 * how it ended. Begin, step count, progress and end signals move the two bars for the running
 * operation; a result or a restart request then closes the dialog. The finish slot reloads the
 * disk cache and may add a message about a stopped delete. prepareOpList must run before the
 * thread starts, because it counts the operations and clears the state that the slots share.
 */
#include "CApplyOpDlg.h"

#include "CCommFunction.h"
#include "CCommitThread.h"
#include "CConfirmDialog.h"
#include "CErrorDialog.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "CPendActionNotifier.h"
#include "Globals.h"
#include "NotifySink.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

// The window flags ask for a title bar but no close button. The commit thread is given no parent,
// so the destructor has to delete it.
CApplyOpDlg::CApplyOpDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
    , m_commitThread(new CCommitThread)
    , m_restartFlag(false)
    , m_closeFlag(false)
    , m_totalNum(0)
    , m_doneNum(0)
    , m_actionCount(0)
    , m_CurrentActionIndex(1)
    , m_convertTextIndex(0)
    , m_resultSeen(false)
{
    m_pictureLabel = new QLabel;
    m_pictureLabel->setPixmap(QPixmap(QStringLiteral(":/images/guide.png")));
    auto *pictureColumn = new QHBoxLayout;
    pictureColumn->setContentsMargins(0, 0, 0, 0);
    pictureColumn->addWidget(m_pictureLabel);

    m_totalLabel = new QLabel(tr("Total progress:"));
    m_currentLabel = new QLabel(tr("Current progress:"));
    m_totalBar = new QProgressBar;
    m_totalBar->setObjectName(QStringLiteral("totalProgressBar"));
    m_currentBar = new QProgressBar;
    m_currentBar->setObjectName(QStringLiteral("currentProgressBar"));
    // Both bars run from 0 to 100, so the slots can hand them plain percentages whatever the step
    // count of an operation is.
    for (QProgressBar *bar : {m_totalBar, m_currentBar}) {
        bar->setRange(0, 100);
        bar->setFixedWidth(425);
    }
    m_textPane = new QTextEdit;
    m_textPane->setObjectName(QStringLiteral("textPane"));
    m_textPane->setReadOnly(true);
    m_textPane->setFixedSize(425, 150);

    auto *progressColumn = new QVBoxLayout;
    progressColumn->setContentsMargins(0, 3, 0, 0);
    progressColumn->addSpacing(10);
    progressColumn->addWidget(m_totalLabel);
    progressColumn->addSpacing(10);
    progressColumn->addWidget(m_totalBar);
    progressColumn->addSpacing(10);
    progressColumn->addWidget(m_currentLabel);
    progressColumn->addSpacing(10);
    progressColumn->addWidget(m_currentBar);
    progressColumn->addSpacing(10);
    progressColumn->addWidget(m_textPane);
    progressColumn->addSpacing(10);
    progressColumn->addStretch();
    progressColumn->addSpacing(3);

    auto *mainRow = new QHBoxLayout;
    mainRow->addLayout(pictureColumn);
    mainRow->addLayout(progressColumn);
    mainRow->addStretch();

    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(1);

    m_cancelButton = new QPushButton(tr("Cancel"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 10, 8);
    buttonRow->addStretch();
    buttonRow->addWidget(m_cancelButton);

    // The widgets were made without a parent; placing them under the dialog's own layout makes the
    // dialog their owner, so the destructor need not delete them.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 2, 2);
    outer->addLayout(mainRow);
    outer->addWidget(line);
    outer->addLayout(buttonRow);
    setFixedSize(600, 350);
    setWindowTitle(tr("Apply Operations"));

    // Connected once for the life of the dialog, so one dialog and one thread object can serve
    // several commits.
    NotifySink *sink = m_commitThread->notifySink();
    connect(sink, &NotifySink::OpBegin, this, &CApplyOpDlg::soltCommitOpBegin);
    connect(sink, &NotifySink::OpInitProgress, this, &CApplyOpDlg::soltCommitOpInitProgress);
    connect(sink, &NotifySink::OpProgress, this, &CApplyOpDlg::soltCommitOpProgress);
    connect(sink, &NotifySink::sendOpRestart2Native, this, &CApplyOpDlg::soltCommitOpRestart);
    connect(sink, &NotifySink::OpEnd, this, &CApplyOpDlg::soltCommitOpEnd);
    connect(sink, &NotifySink::sendUpdateSystemInfo, this, &CApplyOpDlg::soltCommitUpdateSystemInfo);
    connect(m_commitThread, &CCommitThread::sendFinish, this, &CApplyOpDlg::soltCommitFinish);
    connect(m_cancelButton, &QPushButton::clicked, this, &CApplyOpDlg::slotOpCancel);

    m_cancelButton->setEnabled(false);
    resetProgress();
}

CApplyOpDlg::~CApplyOpDlg()
{
    delete m_commitThread;
}

// Takes a snapshot of the queue while it is still pending: the messages after the commit need the
// count, and reportStoppedDelete needs the kinds and partitions. The text list must already be
// empty here, as GetPendingOpDescriptions only appends; resetProgress empties it in the
// constructor and when a commit closes the dialog.
void CApplyOpDlg::prepareOpList()
{
    // The last commit's thread may still be clearing the sink after it reported; starting a
    // thread that still runs does nothing, and this modal dialog would then wait for good.
    m_commitThread->wait();
    // A cancel that was answered by an error other than the cancel code would otherwise
    // stop the next commit at its first progress report.
    m_commitThread->notifySink()->setCancel(false);
    m_resultSeen = false;
    m_stopAsked = false;
    m_begunIndex = 0;
    m_stopToReport = false;
    m_actionCount = G_PVL->OpGetPendingCount();
    GetPendingOpDescriptions(m_actionTextList);
    m_actionKinds.clear();
    m_actionParts.clear();
    for (int i = 0; i < m_actionCount; ++i) {
        IPendingOperation *item = nullptr;  // owned by the engine
        PartitionInfo part{};
        // An operation the engine does not hand over still gets an entry, with kind 0 and a zeroed
        // partition, so that index i keeps meaning operation i + 1.
        const bool listed = G_PVL->OpGetPendingOperation(&item, i) == 0 && item;
        if (listed)
            item->GetPartition(&part);
        m_actionKinds.append(listed ? item->GetType() : 0);
        m_actionParts.append(part);
    }
}

// Leaves the operation count, kinds and partitions alone, because the success message and
// reportStoppedDelete read them after this has run.
void CApplyOpDlg::resetProgress()
{
    m_actionTextList.clear();
    m_CurrentActionIndex = 1;
    m_totalBar->setValue(0);
    m_currentBar->setValue(0);
    m_textPane->clear();
    m_cancelButton->setEnabled(false);
}

// The caller passes percent times operations, and the division spreads it over the queue. With 4
// operations, 100 gives 25 and 50 gives 12, as the fraction is dropped.
int CApplyOpDlg::totalShare(int percentTimesIndex) const
{
    return m_actionCount > 0 ? percentTimesIndex / m_actionCount : 0;
}

// The base handler is not called, since it would call reject, which here leads back to close.
void CApplyOpDlg::closeEvent(QCloseEvent *event)
{
    if (m_closeFlag)
        event->accept();
    else
        event->ignore();
}

// The Escape key reaches a dialog as reject, which by default hides it at once. Going through
// close puts that path under m_closeFlag as well.
void CApplyOpDlg::reject()
{
    close();
}

// The box runs its own event loop, so the commit goes on and its signals can still be handled
// while the user decides. Confirming only asks the sink to stop; the dialog stays open until a
// result arrives.
void CApplyOpDlg::slotOpCancel()
{
    CConfirmDialog box(QStringLiteral(":images/icon_Confirm.png"), tr("Apply Operations"),
                       tr("Are you sure you want to cancel this operation and exit?"), QString(),
                       tr("Exit"), tr("Cancel"));
    if (box.exec() == 1) {
        m_commitThread->notifySink()->setCancel(true);
        m_stopAsked = true;
    }
}

void CApplyOpDlg::soltCommitOpBegin(long kind)
{
    G_LogInfo.debug(QStringLiteral("begin"));
    m_closeFlag = false;
    m_totalNum = 0;
    m_doneNum = 0;
    // Kept apart from m_CurrentActionIndex, which the end slot moves on and resetProgress sets
    // back to 1 before reportStoppedDelete needs the number.
    m_begunIndex = m_CurrentActionIndex;
    // Cancel is offered only while one of the two delete kinds runs; the end slot disables it
    // again.
    if (kind & (AF_Delete | AF_DeleteAllPartitions))
        m_cancelButton->setEnabled(true);
    // The engine may describe fewer operations than it runs: such an operation shows no line.
    m_textPane->setPlainText(tr("Operation %1 of %2\n").arg(m_CurrentActionIndex).arg(m_actionCount)
                             + m_actionTextList.value(m_CurrentActionIndex - 1));
    m_currentBar->setValue(0);
    G_LogInfo.info(QStringLiteral("CApplyOpDlg::soltCommitOpBegin() begin... m_CurrentActionIndex = %1")
                       .arg(m_CurrentActionIndex));
}

void CApplyOpDlg::soltCommitOpInitProgress(long steps)
{
    G_LogInfo.debug(QStringLiteral("InitProgress"));
    // This is the divisor for the progress slot, which puts 1 in place of a zero or negative
    // count.
    m_totalNum = int(steps);
    G_LogInfo.info(QStringLiteral("CApplyOpDlg::soltCommitOpInitProgress() InitProgress... m_totalNum = %1")
                       .arg(steps));
}

void CApplyOpDlg::soltCommitOpProgress(long done)
{
    G_LogInfo.debug(QStringLiteral("Progress"));
    if (m_totalNum <= 0)
        m_totalNum = 1;
    // Each report is an increment, not a position. With 200 steps, two reports of 50 add up to 100
    // and show 50 percent.
    m_doneNum += int(done);
    // In 64 bits: step counts in sectors would overflow done x 100.
    int cur = int(qint64(m_doneNum) * 100 / m_totalNum);
    // Held at 99 so that only the end slot shows an operation as complete, even if the reports add
    // up to more than the announced steps.
    if (cur >= 100)
        cur = 99;
    m_currentBar->setValue(cur);
    // The total bar moves only when the current percentage is a multiple of ten. In the second of
    // 4 operations at 50 percent it shows 100 / 4 + 50 / 4, that is 25 + 12 = 37.
    if (cur % 10 == 0)
        m_totalBar->setValue(totalShare(m_CurrentActionIndex * 100 - 100) + totalShare(cur));
}

void CApplyOpDlg::soltCommitOpEnd()
{
    G_LogInfo.debug(QStringLiteral("end"));
    m_currentBar->setValue(100);
    m_totalNum = 0;
    m_doneNum = 0;
    G_LogInfo.info(QStringLiteral("CApplyOpDlg::soltCommitOpEnd() end... m_CurrentActionIndex = %1")
                       .arg(m_CurrentActionIndex));
    // The finished operation now counts in full: after the second of 4 the bar stands at 200 / 4 =
    // 50. The remaining number, here 2, is sent before the index moves on.
    m_totalBar->setValue(totalShare(m_CurrentActionIndex * 100));
    emit sendapplyNumTip(qMax(0, m_actionCount - m_CurrentActionIndex));
    // The index stops at the last operation, so a surplus end signal cannot carry it past the
    // count.
    if (m_CurrentActionIndex < m_actionCount)
        ++m_CurrentActionIndex;
    m_cancelButton->setEnabled(false);
}

void CApplyOpDlg::soltCommitOpRestart()
{
    G_LogInfo.debug(QStringLiteral("Restart2Native"));
    // Set before the question opens, because soltCommitFinish may run inside the question's event
    // loop and would otherwise report a result of its own.
    m_resultSeen = true;
    CConfirmDialog question(QStringLiteral(":images/icon_Confirm.png"), tr("Apply Operations"),
                            tr("Restart your computer now?"),
                            tr("The pending operations will be applied after restarting computer. "
                               "Please save your important data and click Restart."),
                            tr("Restart"), tr("Cancel"));
    const bool restart = question.exec() == 1;
    // The answer was this box's own: a later question must not find it stored.
    CCommFunction::instance()->setMsgBoxResult(CCommFunction::MsgNone);
    if (restart) {
        // Set before the call so that it already holds if the program is asked to close during it;
        // a failure takes it back.
        m_restartFlag = true;
        const int rc = G_PVL->OpRestart2Native(1);
        // On success the engine takes the machine down; the dialog stays as it is.
        if (rc == 0)
            return;
        m_restartFlag = false;
        CErrorDialog error(GetErrorIcon(rc), tr("Restart your computer"), tr("Failed to restart computer!"),
                           tr("Failed to restart computer %1. Please click Close to exit.").arg(GetErrorText(rc)),
                           tr("Close"));
        error.exec();
    }
    // Reached when the user declines or the restart fails. The flag must be set before close, or
    // closeEvent would refuse.
    m_closeFlag = true;
    close();
    resetProgress();
}

void CApplyOpDlg::soltCommitUpdateSystemInfo(long result)
{
    m_resultSeen = true;
    // The progress window goes away before any message box opens, and closeEvent lets it go only
    // with this flag set.
    m_closeFlag = true;
    close();
    resetProgress();

    if (result == 0) {
        const QString message = m_actionCount == 1 ? tr("%1 operation has been executed successfully!")
                                                   : tr("%1 operations has been executed successfully!");
        CErrorDialog box(QString(), tr("Apply Operations"), message.arg(m_actionCount), QString(), tr("Close"));
        box.exec();
    } else {
        const QString text = GetErrorText(int(result));
        if (text == tr("Cancel")) {
            // The stop has been answered, so the request must not carry over into the next commit.
            m_commitThread->notifySink()->setCancel(false);
            // What the stop left is known only once the commit is over and the disk read again.
            m_stopToReport = m_stopAsked;
        } else {
            CErrorDialog box(GetErrorIcon(int(result)), tr("Apply Operations"), tr("Failed to apply the changes!"),
                             tr("Failed to apply the changes %1. Please click Close to exit.").arg(text),
                             tr("Close"));
            box.exec();
        }
    }

    G_LogInfo.info(QStringLiteral("CApplyOpDlg::soltCommitUpdateSystemInfo() start..."));
    // Sent whatever the result was, and only after the user has closed the message box, if there
    // was one.
    emit sendStartRefresh();
}

void CApplyOpDlg::soltCommitUpdateConvertInfo(char *)
{
    // The argument is not used: each call takes the next line from the sink's own list.
    const QVector<QString> lines = m_commitThread->notifySink()->getTextList();
    if (m_convertTextIndex >= 0 && m_convertTextIndex < lines.size())
        m_textPane->append(lines.at(m_convertTextIndex));
    ++m_convertTextIndex;
    repaint();
}

void CApplyOpDlg::soltCommitFinish()
{
    // An engine that ends a commit without reporting a result would leave this modal dialog
    // open for good; its return value is the best result there is.
    if (!m_resultSeen)
        soltCommitUpdateSystemInfo(m_commitThread->commitResult());

    // The reload comes first, so that the two notifications and reportStoppedDelete find the disks
    // as the commit left them.
    G_PVL->getDisk_PartInfo();
    G_PVL->pendActionNotifier()->notifyPendActionChanged();
    emit sendOpRefreshAction();
    if (m_stopToReport) {
        m_stopToReport = false;
        reportStoppedDelete();
    }
}

// Looks up the partition of the operation begun last in the reloaded cache. A kind other than a
// single delete, or no operation begun (index 0, so position -1), ends it without a message.
void CApplyOpDlg::reportStoppedDelete()
{
    const int at = m_begunIndex - 1;
    if (at < 0 || at >= m_actionKinds.size() || m_actionKinds.at(at) != AF_Delete)
        return;
    const PartitionInfo &deleted = m_actionParts.at(at);
    for (const QVector<PartitionInfo> &records : G_PVL->getDiskPartList()) {
        for (const PartitionInfo &r : records) {
            // The partition is recognised by its disk and starting offset. An unallocated record
            // at that offset does not count, as it is the free space a delete leaves.
            if (r.disk_num == deleted.disk_num && r.StartingOffset == deleted.StartingOffset
                && r.PartitionType != PSI_Unallocated)
                return;  // stopped before anything was done: the partition is there as it was
        }
    }
    // Gone, yet answered as stopped: only a shred that had begun ends so.
    CErrorDialog box(GetErrorIcon(VE_CANCELLED), tr("Apply Operations"), tr("The operation has been stopped!"),
                     tr("The partition has been deleted, and its space has been partly overwritten. "
                        "Please click Close to exit."),
                     tr("Close"));
    box.exec();
}
