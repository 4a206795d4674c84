/*
 * Deletes one partition through a chain of pages and leaves the work itself to a worker thread. A
 * click on a disk bar ends in getSelectPartition, which stores m_selectDisk and m_selectPart;
 * later steps look the record up through these two indices in the disk copy taken by the
 * constructor. next() runs after a page change: it fixes the shred choice on the confirm page and
 * starts the worker on the progress page. Stopping is a request to the worker, and
 * tellStoppedShred reports the result once the thread has finished.
 */
#include "CWizardDeletePartition.h"

#include "CCommFunction.h"
#include "CConfirmDialog.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskWidget.h"
#include "CErrorDialog.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "Globals.h"
#include "NotifySink.h"
#include "confirmOperationWizard.h"
#include "delThread.h"
#include "finishWizard.h"
#include "progressWizard.h"
#include "selectPartitionWizard.h"
#include "smashDataWizard.h"
#include "startPageWizard.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QTextEdit>

#include <cstring>

CWizardDeletePartition::CWizardDeletePartition(QWidget *parent)
    : CWizardFrame(parent)
{
    initFrame(tr("Delete Partition Wizard"));
    // Must come before createDiskBars, which builds its bars from this copy. The copy also keeps
    // the disk as it was before the deletion, which chosenPartitionIsGone needs for its
    // comparison.
    takeDiskCopies();

    m_startPage = new startPageWizard(this);
    m_selectPage = new selectPartitionWizard(this);
    m_shredPage = new smashDataWizard(this);
    m_confirmPage = new confirmOperationWizard(this);
    m_progressPage = new progressWizard(this);
    m_finishPage = new finishWizard(this);
    setWorker(new delThread(this));
    createDiskBars();
    m_selectPage->addDiskHolders(diskBarHolders());
    setProgressBars(m_progressPage->m_totalBar, m_progressPage->m_currentBar);

    setPage(StartPage, m_startPage);
    setPage(SelectPage, m_selectPage);
    setPage(ShredPage, m_shredPage);
    setPage(ConfirmPage, m_confirmPage);
    setPage(ProgressPage, m_progressPage);
    setPage(FinishPage, m_finishPage);
    setStartId(StartPage);
    setPageRoles({SelectPage, ProgressPage, FinishPage, SelectPage, ConfirmPage});
    setFrameTexts({tr("Are you sure you want to exit the wizard?"), QString(), tr("Failed to delete selected partition!"),
                   tr("Failed to delete selected partition %1. Please click Close to exit."), false});

    // Last of the setup, because it connects the worker and the disk bars that exist at this
    // moment; one added later would stay unconnected.
    connectFrame();
    connect(deleteWorker(), &delThread::sendCloseDialog, this, &CWizardDeletePartition::slotCloseDialog);
}

CWizardDeletePartition::~CWizardDeletePartition()
{
    // A close box may leave before a stopped shred has returned; the worker reads this
    // wizard's choices, so it must be done before they go. What it left is still the user's
    // to know, even with the window gone.
    if (m_worker) {
        m_worker->wait();
        tellStoppedShred();
    }
    delete m_beforeBar;
}

delThread *CWizardDeletePartition::deleteWorker() const
{
    return static_cast<delThread *>(m_worker);
}

bool CWizardDeletePartition::validSelection() const
{
    return m_selectDisk >= 0 && m_selectDisk < m_diskPartList.size() && m_selectPart >= 0
        && m_selectPart < m_diskPartList.at(m_selectDisk).size();
}

// Without a valid selection the number comes from a default-constructed record, so the result
// means something only once a partition has been chosen.
int CWizardDeletePartition::getSelectDiskNum() const
{
    return int(selectedRecord().disk_num);
}

int CWizardDeletePartition::getSelectPartNum() const
{
    return int(selectedRecord().part_num);
}

RemovePartitionParam CWizardDeletePartition::removeRequest() const
{
    // The braces zero the whole block, so fields not set here reach the engine as 0. With
    // shredding on and the slider at 2 it carries DestroyData 1 and DectoryLevel 2; with shredding
    // off both are 0.
    RemovePartitionParam param{};
    param.DestroyData = m_shred ? 1 : 0;
    param.DectoryLevel = m_shred ? quint32(m_shredLevel) : 0;
    return param;
}

void CWizardDeletePartition::setBlockMark(int disk, int record, bool selected)
{
    // value() gives a null bar for an index outside the list and blockOfRecord accepts null, so a
    // stale or negative disk number simply marks nothing.
    if (CDiskWidget *w = blockOfRecord(m_diskBars.value(disk), record)) {
        w->m_selected = selected;
        w->repaint();
    }
}

// ---- choosing the partition ----------------------------------------------------------------

void CWizardDeletePartition::getSelectPartition(int disk, int record)
{
    m_selectDisk = disk;
    m_selectPart = record;
    clearOtherBars(m_diskBars, disk);
    // cleanupPage sets the mark of the confirmed block by hand, so it is taken off by hand too.
    // Comparing the record alone is enough: if the disk differs, clearOtherBars has just cleared
    // that other bar.
    if (disk >= 0 && disk < m_diskBars.size() && record != m_confirmedPart)
        setBlockMark(m_confirmedDisk, m_confirmedPart, false);
    if (!validSelection()) {
        button(QWizard::NextButton)->setEnabled(false);
        return;
    }
    const PartitionInfo record0 = selectedRecord();
    // Either flag alone is enough to ask for the extra confirmation.
    if (record0.Attributes & (PA_System | PA_Boot)) {
        CConfirmDialog warning(QStringLiteral(":images/icon_Confirm.png"), tr("Delete Partition Wizard"),
                               tr("You are about to delete system disk;your computer may no longer boot or work "
                                  "properly."),
                               QString(), tr("Delete"), tr("Cancel"));
        if (warning.exec() == 1)
            slotSetNextButton(disk, record);
        else
            button(QWizard::NextButton)->setEnabled(false);
        // After Cancel the indices stay stored; the disabled Next button is what keeps this
        // partition from going further.
        return;
    }
    slotSetNextButton(disk, record);
}

// The arguments are ignored and the stored selection decides. Free space is a valid record but has
// nothing to delete, so it keeps Next disabled.
void CWizardDeletePartition::slotSetNextButton(int, int)
{
    QAbstractButton *nextButton = button(QWizard::NextButton);
    if (!validSelection() || selectedRecord().PartitionType == PSI_Unallocated) {
        nextButton->setEnabled(false);
        return;
    }
    nextButton->setEnabled(true);
    nextButton->setFocus(Qt::OtherFocusReason);
}

// ---- page changes --------------------------------------------------------------------------

void CWizardDeletePartition::next()
{
    // Reacts to a page change that has already happened, through currentIdChanged; it does not
    // turn the page itself. QWizard has by then run initializePage for a page entered forwards, or
    // cleanupPage for the page left backwards.
    QAbstractButton *nextButton = button(QWizard::NextButton);
    QAbstractButton *cancel = button(QWizard::CancelButton);
    switch (currentId()) {
    case SelectPage:
        nextButton->setEnabled(false);
        cancel->setFocus();
        // A selection kept from the shred page keeps Next.
        for (CDiskBar *bar : qAsConst(m_diskBars)) {
            for (CDiskWidget *w : qAsConst(bar->m_widgets)) {
                if (w->m_selected && w->recordIndex() >= 0)
                    nextButton->setEnabled(true);
            }
        }
        break;
    case ShredPage:
        // Remembers which block carries the mark, so that a different choice after Back can clear
        // it in getSelectPartition.
        m_confirmedDisk = m_selectDisk;
        m_confirmedPart = m_selectPart;
        break;
    case ConfirmPage:
        // Read again on each arrival, so a choice changed after Back replaces the earlier one.
        // This must be settled before the progress page, as removeRequest builds the worker's
        // request from these two members.
        m_shred = m_shredPage->m_shredButton->isChecked();
        m_shredLevel = m_shred ? m_shredPage->m_levelSlider->value() : 0;
        break;
    case ProgressPage:
        nextButton->setEnabled(false);
        nextButton->hide();
        button(QWizard::BackButton)->hide();
        // Only a shredding run can be stopped.
        cancel->setEnabled(m_shred);
        // isFinished() stays true after a run, so the two tests together let the deletion start
        // just once.
        if (!m_worker->isRunning() && !m_worker->isFinished())
            m_worker->start(QThread::InheritPriority);
        break;
    case FinishPage:
        cancel->setEnabled(true);
        cancel->setText(tr("Finish"));
        cancel->setFocus();
        break;
    default:
        break;
    }
}

void CWizardDeletePartition::initializePage(int id)
{
    // The call is not forwarded to the base class, so the pages' own initializePage() does not run
    // from here.
    switch (id) {
    case ShredPage:
        m_shredPage->hideInfo();
        break;
    case ConfirmPage:
        buildReviewBars();
        break;
    case ProgressPage:
        showPartitionInfo();
        // Disabled for each run at first; next() follows and enables it again when the run shreds.
        button(QWizard::CancelButton)->setEnabled(false);
        break;
    default:
        break;
    }
}

void CWizardDeletePartition::cleanupPage(int id)
{
    if (id == ShredPage) {
        if (m_selectDisk < 0 || m_selectDisk >= m_diskBars.size())
            return;
        CDiskBar *bar = m_diskBars.at(m_selectDisk);
        // Gives the bar back to its holder on the selection page. setParent hides a widget, hence
        // the show() below.
        bar->setParent(m_diskBarHolders.at(m_selectDisk));
        bar->move(0, 0);
        bar->setEnabled(true);
        bar->setDisk(m_diskPartList.at(m_selectDisk), m_selectDisk);
        bar->setResizable(false);
        bar->show();
        // Set after setDisk, so that it lands on the blocks as they stand then. next() runs after
        // this and looks for the mark to enable Next.
        setBlockMark(m_selectDisk, m_selectPart, true);
    } else if (id == SelectPage) {
        setBlockMark(m_selectDisk, m_selectPart, false);
    }
}

void CWizardDeletePartition::buildReviewBars()
{
    if (!validSelection())
        return;
    const QString caption = diskCaption(m_selectDisk);
    // Only the newest pair is shown; the pair of an earlier visit goes.
    delete m_beforeBar;
    delete m_afterBar;

    m_beforeBar = reviewBar(m_confirmPage->m_beforeHolder, caption, m_diskPartList.at(m_selectDisk), m_selectDisk);
    // Kept in a member next to the bar that displays it, and replaced on each visit to the confirm
    // page.
    m_afterList = getPartListAfterDelete();
    m_afterBar = reviewBar(m_confirmPage->m_afterHolder, caption, m_afterList, m_selectDisk);
}

// Predicts the record list by editing a copy: the deleted record becomes free space and merges
// with a free record directly beside it. The earliest record of a merged group survives, so its
// starting offset stays right. For lengths 10 free, 20 chosen, 30 free the result is one free
// record of 60. Lengths are summed from src, which is never edited.
QVector<PartitionInfo> CWizardDeletePartition::getPartListAfterDelete()
{
    QVector<PartitionInfo> result;
    if (!validSelection())
        return result;
    const QVector<PartitionInfo> src = m_diskPartList.at(m_selectDisk);
    QVector<PartitionInfo> w = src;
    const int n = src.size();
    const int p = m_selectPart;
    const auto isFree = [&src](int i) { return src.at(i).PartitionType == PSI_Unallocated; };
    // Appends nothing when from is greater than to, which the calls below rely on: with two
    // records and the first merged into the second, range(2, 1) is empty.
    const auto range = [&w, &result](int from, int to) {  // w[from] .. w[to], inclusive
        for (int i = from; i <= to; ++i)
            result.append(w.at(i));
    };

    if (n == 1) {
        w[0].PartitionClass = PC_Primary;
        w[0].PartitionType = PSI_Unallocated;
        range(0, 0);
    } else if (p == 0) {
        // The first record has no left neighbour, so just the one after it can be merged.
        w[0].PartitionClass = PC_Primary;
        w[0].PartitionType = PSI_Unallocated;
        if (isFree(1)) {
            w[0].PartitionLength = src.at(0).PartitionLength + src.at(1).PartitionLength;
            range(0, 0);
            range(2, n - 1);
        } else {
            range(0, n - 1);
        }
    } else if (p < n - 1) {
        const bool before = isFree(p - 1);
        const bool after = isFree(p + 1);
        // Three records become one: p - 1 takes all the lengths, while p and p + 1 are skipped.
        if (before && after) {
            w[p - 1].PartitionType = PSI_Unallocated;
            w[p - 1].PartitionLength =
                src.at(p).PartitionLength + src.at(p + 1).PartitionLength + src.at(p - 1).PartitionLength;
            range(0, p - 1);
            range(p + 2, n - 1);
        } else if (before) {
            w[p - 1].PartitionType = PSI_Unallocated;
            w[p - 1].PartitionLength = src.at(p).PartitionLength + src.at(p - 1).PartitionLength;
            range(0, p - 1);
            range(p + 1, n - 1);
        } else if (after) {
            // Here the deleted record itself survives, as it starts before the free space that it
            // takes in.
            w[p].PartitionType = PSI_Unallocated;
            w[p].PartitionLength = src.at(p).PartitionLength + src.at(p + 1).PartitionLength;
            range(0, p);
            range(p + 2, n - 1);
        } else {
            w[p].PartitionType = PSI_Unallocated;
            range(0, n - 1);
        }
    } else {
        // p is the last record, so only the left neighbour counts. When that is free, stopping at
        // n - 2 drops the deleted record.
        if (isFree(p - 1)) {
            w[p - 1].PartitionType = PSI_Unallocated;
            w[p - 1].PartitionLength = src.at(p).PartitionLength + src.at(p - 1).PartitionLength;
            range(0, n - 2);
        } else {
            w[p].PartitionType = PSI_Unallocated;
            range(0, n - 1);
        }
    }
    return result;
}

void CWizardDeletePartition::showPartitionInfo()
{
    const PartitionInfo record = selectedRecord();
    QTextEdit *box = m_progressPage->m_details;
    // PartitionLength counts sectors: 204800 sectors of 512 bytes make 104857600 bytes, or 100 MB.
    const quint64 bytes = record.PartitionLength * (G_PVL ? G_PVL->getBytesPerSector(m_selectDisk) : 512);
    // strnlen stops at the end of the array, so a field filled without a terminating zero is not
    // read past its end.
    const QString letter = QString::fromLatin1(record.DriveLetter, int(strnlen(record.DriveLetter, sizeof record.DriveLetter)));
    const int cluster = G_PVL ? G_PVL->getSectorsPerCluster(int(record.disk_num), int(record.part_num)) : -1;
    box->append(tr("Partition Type: ") + GetPartitionClassName(record.PartitionClass));
    box->append(tr("Volume: ") + GetVolumeLabelText(record));
    box->append(tr("Hard Disk Drive: Disk %1").arg(m_selectDisk));
    box->append(tr("Partition Size: ") + FormatDiskSize(qint64(bytes), qint64(bytes)));
    box->append(tr("Drive Letter: ") + (letter.isEmpty() ? tr("None") : letter.left(1)));
    box->append(tr("File Type: ") + GetFileSystemName(int(record.PartitionType)));
    box->append(tr("Cluster size: ") + GetClusterSizeText(cluster));
}

// ---- progress ------------------------------------------------------------------------------

void CWizardDeletePartition::slotUpdateProgressBarAdd(long steps)
{
    const int percent = addProgressSteps(steps);
    // Negative means that no total is known yet. Skipping an unchanged percentage also keeps the
    // log to one line per visible step instead of one per report.
    if (percent < 0 || percent == m_lastPercent)
        return;
    m_progressPage->m_currentBar->setValue(percent);
    m_progressPage->m_totalBar->setValue(percent);
    G_LogInfo.info(QStringLiteral("WizardDeletePartition::slotUpdateProgressBarAdd() [currentValue] %1").arg(percent));
    m_lastPercent = percent;
}

// ---- leaving -------------------------------------------------------------------------------

bool CWizardDeletePartition::CancelDialogConfirm()
{
    return askExit();
}

void CWizardDeletePartition::requestStop()
{
    // Nothing here waits for the worker. closeEvent does its own waiting, and after reject() the
    // wizard stays open until sendCloseDialog arrives.
    deleteWorker()->sink()->setCancel(true);
    deleteWorker()->setStop(true);
}

bool CWizardDeletePartition::chosenPartitionIsGone() const
{
    if (!G_PVL)
        return false;
    const PartitionInfo chosen = selectedRecord();
    const QVector<PartitionInfo> now = G_PVL->getDiskPartList().value(m_selectDisk);
    for (const PartitionInfo &r : now) {
        // Matched by starting offset, since record positions shift when neighbours merge. A free
        // record at the same offset is what a deletion leaves, so it does not count as the
        // partition. An empty list counts as gone.
        if (r.StartingOffset == chosen.StartingOffset && r.PartitionType != PSI_Unallocated)
            return false;
    }
    return true;
}

void CWizardDeletePartition::tellStoppedShred()
{
    // Three paths lead here: slotCloseDialog, closeEvent and the destructor. The worker must have
    // finished, or the list compared below could still change.
    if (m_stopTold || !deleteWorker()->isStopped() || !deleteWorker()->isFinished())
        return;
    // Set before the box opens, because exec() runs an event loop in which another of those paths
    // could arrive.
    m_stopTold = true;
    // Stopped before the engine began: the partition is there as it was, and nothing is said.
    if (!chosenPartitionIsGone())
        return;
    CErrorDialog box(GetErrorIcon(VE_CANCELLED), tr("Delete Partition Wizard"), tr("The operation has been stopped!"),
                     tr("The partition has been deleted, and its space has been partly overwritten. "
                        "Please click Close to exit."),
                     tr("Close"));
    box.exec();
}

void CWizardDeletePartition::slotCloseDialog()
{
    // Lets the close() below pass through closeEvent without asking the user a second time.
    m_closeConfirm = false;
    // The worker has reloaded the cache and is only letting go of its sink.
    m_worker->wait();
    tellStoppedShred();
    close();
}

void CWizardDeletePartition::reject()
{
    switch (currentId()) {
    case SelectPage:
    case ShredPage:
    case ConfirmPage:
        if (CancelDialogConfirm())
            QDialog::accept();
        break;
    case ProgressPage:
        // Cancel is enabled here only while a shred runs; the worker closes the wizard.
        if (CancelDialogConfirm())
            requestStop();
        break;
    default:
        QDialog::accept();
        break;
    }
}

void CWizardDeletePartition::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    switch (currentId()) {
    case ProgressPage:
        // Cancel is disabled while a run without shredding is under way, so the window cannot be
        // closed then either.
        if (!button(QWizard::CancelButton)->isEnabled()) {
            event->ignore();
        } else if (!m_closeConfirm) {
            event->accept();
        } else if (!CancelDialogConfirm()) {
            event->ignore();
        } else {
            requestStop();
            // Waits at most five seconds to keep the window from hanging. If the worker needs
            // longer, the window closes anyway and the destructor waits for the rest and tells the
            // user.
            if (m_worker->wait(5000))
                tellStoppedShred();
            event->accept();
        }
        break;
    case SelectPage:
    case ShredPage:
    case ConfirmPage:
        if (CancelDialogConfirm())
            event->accept();
        else
            event->ignore();
        break;
    default:
        event->accept();
        break;
    }
}
