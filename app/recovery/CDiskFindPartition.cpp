/*
 * Runs the wizard that searches disks for lost partitions and recovers the chosen find. One
 * recoveryThread does both the searches and the recovery; it and its NotifySink report through
 * signals that move the progress bars, fill the result table and unlock or turn pages.
 * initializePage() prepares what a page shows, next() starts the work once the page is current,
 * and cleanupPage() takes it back when the user goes back. m_selDiskIndex and m_selPartIndex carry
 * the chosen region through all of this, and the thread must be finished with one run before the
 * next is started.
 */
#include "CDiskFindPartition.h"

#include "CCommFunction.h"
#include "CConfirmDialog.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskWidget.h"
#include "CErrorDialog.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "CWizardButtonKeys.h"
#include "CWizardFrame.h"
#include "Globals.h"
#include "ModelView.h"
#include "NotifySink.h"
#include "PageFullProgressWizard.h"
#include "PageProgressWizard.h"
#include "PageRecoveryModeWizard.h"
#include "PageSearchModeWizard.h"
#include "PageSelPartititon.h"
#include "PageStartWizard.h"
#include "TableView.h"
#include "pageFinisWizard.h"
#include "pageFullSearch.h"
#include "pageReviewWizard.h"
#include "pageSelectDisk.h"
#include "progressRecoveryWizard.h"
#include "recoveryThread.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextEdit>

#include <cstddef>
#include <cstring>

namespace {
const char kConfirmIcon[] = ":/images/icon_Confirm.png";
// Without a slash after the colon, as the recovery's boxes have always named it.
const char kErrorIcon[] = ":images/icon_Smallbox.png";

// The field is zeroed first and at most its size less one is copied, so it stays zero-terminated
// whatever the letter's length. An empty letter leaves an empty field, which showRecoverDetails()
// shows as None.
void setDriveLetter(PartitionInfo &record, const QString &letter)
{
    std::memset(record.DriveLetter, 0, sizeof record.DriveLetter);
    const QByteArray ascii = letter.toLatin1();
    std::memcpy(record.DriveLetter, ascii.constData(), size_t(qMin(ascii.size(), int(sizeof record.DriveLetter) - 1)));
}
} // namespace

CDiskFindPartition::CDiskFindPartition(int diskNum, int partNum, QWidget *parent)
    : QWizard(parent)
    , m_timer(this)
{
    Q_UNUSED(diskNum);
    Q_UNUSED(partNum);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const QString crlf = QStringLiteral("\r\n");
    G_LogInfo.info(crlf + QString(61, QLatin1Char('=')) + crlf + QString(21, QLatin1Char('*'))
                   + QStringLiteral("Enter WinzardRecoryPartition ") + QString(22, QLatin1Char('*')) + crlf
                   + QString(61, QLatin1Char('=')));

    // The look of the other wizards, but it does not block the main window.
    CWizardFrame::applyLook(this);
    setModal(false);
    CWizardButtonKeys::install(this);
    setButtonText(QWizard::HelpButton, tr("Help"));
    setButtonText(QWizard::NextButton, tr("Next >"));
    setButtonText(QWizard::BackButton, tr("< Back"));
    if (G_WinPEMode == 1)
        button(QWizard::HelpButton)->hide();
    else
        button(QWizard::HelpButton)->show();
    setWindowTitle(tr("Recover Partition Wizard"));

    m_timer.setObjectName(QStringLiteral("paceTimer"));
    m_timer.setInterval(300);
    // The disk lists are copied once and the pages are built from that copy, so a disk or region
    // index means the same thing on every page. Later on refreshPartCounts() reads the counts
    // again, but not the records.
    if (G_PVL) {
        m_diskCount = G_PVL->getDiskCount();
        m_partCountList = G_PVL->getPartCountList();
        m_diskPartList = G_PVL->getDiskPartList();
    }
    m_commFunction = CCommFunction::instance();

    m_model = new ModelView(this);
    m_pageStart = new PageStartWizard;
    m_pageMode = new PageRecoveryModeWizard(this);
    m_pageSearch = new PageProgressWizard(this);
    m_pageFullProgress = new PageFullProgressWizard(this);
    const CDiskSelectPage::Disks disks{m_diskCount, m_partCountList, m_diskPartList};
    m_pageSelRegion = new PageSelPartititon(disks);
    m_pageSearchMode = new PageSearchModeWizard(this);
    m_pageOfferComplete = new pageFullSearch(this);
    m_pageSelFreeSpace = new pageSelectDisk(disks, this);
    m_pageReview = new pageReviewWizard;
    m_pageRecovery = new progressRecoveryWizard(this);
    m_pageFinish = new pageFinisWizard;
    m_thread = new recoveryThread(this);
    // These lists are indexed by disk, one set for each of the two selection pages. They are read
    // with value() in most places, which gives null for a disk without a map.
    m_selFrameList = m_pageSelRegion->getFrameList();
    m_selBarList = m_pageSelRegion->getDiskBarList();
    m_fullFrameList = m_pageSelFreeSpace->getFrameList();
    m_fullBarList = m_pageSelFreeSpace->getDiskBarList();

    setPage(PageStart, m_pageStart);
    setPage(PageMode, m_pageMode);
    setPage(PageSelRegion, m_pageSelRegion);
    setPage(PageSearchMode, m_pageSearchMode);
    setPage(PageSearch, m_pageSearch);
    setPage(PageOfferComplete, m_pageOfferComplete);
    setPage(PageSelFreeSpace, m_pageSelFreeSpace);
    setPage(PageReview, m_pageReview);
    setPage(PageFullProgress, m_pageFullProgress);
    setPage(PageRecovery, m_pageRecovery);
    setPage(PageFinish, m_pageFinish);
    setStartId(PageStart);

    // The sink comes from the thread object, so the thread must be created before this line and
    // the sink fetched before the connections below.
    m_sink = m_thread->sink();

    connect(&m_timer, &QTimer::timeout, this, &CDiskFindPartition::slotUpdateProcress);
    connect(m_thread, &recoveryThread::sendExecEnd, this, &CDiskFindPartition::slotUpdateProgressBarEnd);
    connect(m_thread, &recoveryThread::sendRecoveryOk, this, &CDiskFindPartition::slotRecoveryOk);
    connect(m_thread, &recoveryThread::sendRecoveryFail, this, &CDiskFindPartition::shouFailDialog);
    connect(m_thread, &recoveryThread::sendSearchFail, this, &CDiskFindPartition::showSearchFailure);
    connect(m_sink, &NotifySink::sendHasFindParInfo, this, &CDiskFindPartition::slotGetHasFindParInfo);
    connect(m_sink, &NotifySink::OpBegin, this, &CDiskFindPartition::slotUpdateProgressBar);
    connect(m_sink, &NotifySink::OpEnd, this, &CDiskFindPartition::slotUpdateProgressBarEnd);
    connect(m_sink, &NotifySink::OpInitProgress, this, &CDiskFindPartition::slotUpdateProgressBarInit);
    connect(m_sink, &NotifySink::OpProgress, this, &CDiskFindPartition::slotUpdateProgressBarAdd);
    connect(m_sink, &NotifySink::sendOpRestart2Native, this, &CDiskFindPartition::slotRestartMessageBox);
    connect(m_pageSearch->m_table, &TableView::sendSingalToShowNextButton, this, &CDiskFindPartition::slotNext);
    connect(m_pageFullProgress->m_table, &TableView::sendSingalToShowNextButton, this, &CDiskFindPartition::slotNext);
    connect(m_pageSelRegion, &PageSelPartititon::signalShowNext, this, &CDiskFindPartition::slotSetNextButton);
    // currentIdChanged comes after QWizard has switched pages, so next() sees the new page in
    // currentId() and its button changes are made on the page being shown.
    connect(this, &QWizard::currentIdChanged, this, &CDiskFindPartition::next);
    connect(this, &QWizard::helpRequested, this, &CDiskFindPartition::slotOpenHelp);
    for (int i = 0; i < m_diskCount; ++i) {
        for (CDiskBar *bar : {m_selBarList.value(i), m_fullBarList.value(i)}) {
            if (!bar)
                continue;
            connect(bar->m_label, &CDiskBarLabel::FocusMe, this, &CDiskFindPartition::slotSelectDisk);
            connect(bar, &CDiskBar::FocusWidget, this, &CDiskFindPartition::slotSetNextButton);
        }
    }
}

CDiskFindPartition::~CDiskFindPartition()
{
    // Left during a search: stop it and let it end before its sink and this wizard go.
    if (m_sink) {
        disconnect(m_sink, nullptr, this, nullptr);
        m_sink->setCancel(true);
    }
    if (m_thread)
        disconnect(m_thread, nullptr, this, nullptr);
    delete m_thread;
    // The tables sit on pages that QWizard's own destructor deletes after this body, so they must
    // let go of the model before it is deleted here.
    m_pageSearch->m_table->setModel(nullptr);
    m_pageFullProgress->m_table->setModel(nullptr);
    delete m_model;
    delete[] m_recoverParts;
}

void CDiskFindPartition::setUpResultTable(TableView *table)
{
    table->setShowGrid(true);
    table->verticalHeader()->hide();
    // Whole rows and a single selection mean that the selected row number names exactly one find.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setAlternatingRowColors(true);
    table->setTextElideMode(Qt::ElideRight);
    table->horizontalHeader()->setSectionsClickable(false);
}

// ---- state read by the worker and the pages ------------------------------------------------

int CDiskFindPartition::getSearchDiskNum() const
{
    // The engine's own disk number is returned, not the list index. value() gives a default record
    // when the selection is out of range, so a selection of -1 does not read outside the lists.
    return int(m_diskPartList.value(m_selDiskIndex).value(m_selPartIndex).disk_num);
}

int CDiskFindPartition::getSearchPartNum() const
{
    return int(m_diskPartList.value(m_selDiskIndex).value(m_selPartIndex).part_num);
}

int CDiskFindPartition::foundCount() const
{
    return m_sink ? m_sink->getFoundCount() : 0;
}

// ---- page changes ----------------------------------------------------------------------------

void CDiskFindPartition::settlePreviousRun()
{
    // A search that just ended may still be leaving run(), with its end still on its way here:
    // let both be over before the next run, so an old end cannot end the new search.
    m_thread->wait();
    // wait() only proves that run() has returned. Signals it sent from the other thread are still
    // queued as MetaCall events for this object, and delivering them here uses them up while they
    // still belong to the old run.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

// This does not turn the page; QWizard::next() does. This method hides that name, so code in this
// class that wants to move on must write the qualified call. It sets the buttons for the page just
// entered and starts the worker where that page has work to do.
void CDiskFindPartition::next()
{
    QAbstractButton *nextButton = button(QWizard::NextButton);
    QAbstractButton *backButton = button(QWizard::BackButton);
    QAbstractButton *cancelButton = button(QWizard::CancelButton);
    switch (currentId()) {
    case PageSelRegion:
        nextButton->setEnabled(false);
        cancelButton->setFocus();
        break;
    case PageSearch:
        // prepareSearchPage() raises the flag when the page is entered going forward, and
        // cleanupPage() lowers it when the user comes back from the review. Without the check,
        // going back would start the search again and lose the finds.
        if (!m_searchOnShow)
            break;
        settlePreviousRun();
        // Page 3's choice also names the automatic search, which is always a quick one.
        if (m_pageSearchMode->m_quickRadio->isChecked()) {
            m_searchKind = 0;
            m_pageSearch->setTitle(PageProgressWizard::tr("Quick Searching..."));
        } else {
            m_searchKind = 1;
            m_pageSearch->setTitle(PageProgressWizard::tr("Complete Searching..."));
        }
        startSearch(m_pageSearch);
        break;
    case PageOfferComplete:
        nextButton->setEnabled(true);
        cancelButton->setEnabled(true);
        backButton->hide();
        nextButton->setFocus();
        break;
    case PageSelFreeSpace:
        m_regionPageShown = true;
        nextButton->setEnabled(false);
        backButton->hide();
        cancelButton->setEnabled(true);
        cancelButton->setFocus();
        break;
    case PageReview:
        if (foundCount() > 0)
            buildRecoverParts();
        break;
    case PageFullProgress:
        if (!m_searchOnShow) {
            // Back from the review: the results stay, and there is no way back past them.
            backButton->hide();
            break;
        }
        // This has to come before the resets below: a late end of the first search sets
        // m_searchEnded to true, and if it were delivered after them the new search would count as
        // ended before it began.
        settlePreviousRun();
        m_completeSearched = true;
        m_searchEnded = false;
        // The complete search works inside the region picked on the map, so from here on the
        // placement uses m_selPartIndex and not the disk number in the clicked row.
        m_recoveryMode = 1;
        m_searchKind = 1;
        m_sink->setCancel(false);
        m_sink->clearFoundPartitions();
        m_sink->setFoundCount(0);
        // slotNext() looks at the selection counts of both tables, so a row still counted in the
        // first one would unlock Next for a search that has found nothing.
        m_pageSearch->m_table->setSelectedCount(0);
        startSearch(m_pageFullProgress);
        break;
    case PageRecovery:
        nextButton->setEnabled(false);
        backButton->setEnabled(false);
        cancelButton->setEnabled(false);
        // The search must be over before the phase changes, because the same thread object serves
        // both jobs. m_phase is set before start() so that the new run finds RecoveryPhase. With
        // the buttons off and closeEvent() refusing this page, the worker's signals decide how it
        // is left.
        m_thread->wait();
        m_phase = RecoveryPhase;
        m_paceValue = 0;
        m_timer.start();
        m_thread->start(QThread::InheritPriority);
        break;
    case PageFinish:
        nextButton->hide();
        backButton->hide();
        cancelButton->setEnabled(true);
        // Cancel is relabelled to serve as Finish, so a click still goes to reject(), which closes
        // the wizard from this page without a question.
        cancelButton->setText(tr("Finish"));
        cancelButton->setFocus();
        cancelButton->repaint();
        break;
    default:
        break;
    }
}

// Shared by both search pages. Cancel stays usable so that reject() can stop the search. m_isIdle
// turns false so that the first end signal is taken as the end of this search. QThread::start()
// does nothing while the thread is still running, which is why the callers settle the previous run
// first.
void CDiskFindPartition::startSearch(CSearchProgressPage *page)
{
    button(QWizard::NextButton)->setEnabled(false);
    button(QWizard::BackButton)->setEnabled(false);
    button(QWizard::CancelButton)->setEnabled(true);
    page->m_table->setSearching(true);
    m_isIdle = false;
    m_thread->start(QThread::InheritPriority);
}

// QWizard calls this when a page is entered going forward, before currentIdChanged, and not when
// the user returns to it with Back. The base version is not called, so a page's own
// initializePage() does not run; whatever a page needs must be done here.
void CDiskFindPartition::initializePage(int id)
{
    switch (id) {
    case PageMode:
        m_pageSearch->resetForSearch();
        break;
    case PageSelRegion:
        showDisksWithFreeSpace();
        break;
    case PageSearch:
        prepareSearchPage(m_pageSearch);
        m_pageSearch->update();
        break;
    case PageOfferComplete:
        m_pageFullProgress->m_progressBar->setValue(0);
        m_pageFullProgress->update();
        break;
    case PageReview:
        showReviewMaps();
        break;
    case PageFullProgress:
        prepareSearchPage(m_pageFullProgress);
        m_pageFullProgress->resetForSearch();
        break;
    case PageRecovery:
        showRecoverDetails();
        break;
    case PageFinish:
        // The page's own texts stand when something was found; these replace them only for a
        // search that ended empty.
        if (foundCount() <= 0) {
            m_pageFinish->setTitle(pageFinisWizard::tr("Failed to Find Deleted Partition"));
            m_pageFinish->m_firstLabel->setText(pageFinisWizard::tr(
                "Sorry but the wizard failed to find Deleted Partition in unallocated space of the hard disk."));
            m_pageFinish->m_secondLabel->setText(
                pageFinisWizard::tr("Please click Finish to exit Recover Partition Wizard."));
        }
        break;
    default:
        break;
    }
}

void CDiskFindPartition::prepareSearchPage(CSearchProgressPage *page)
{
    m_searchOnShow = true;
    // Both result tables show the same model, so the rows of an earlier search have to go before
    // the next one fills it. The model is attached only when it is not there yet, since setModel()
    // would give the table a new selection model.
    m_model->removeFoundRows();
    if (page->m_table->model() != m_model)
        page->m_table->setModel(m_model);
    page->m_progressBar->setValue(0);
}

// Called for the page being left through Back. As with initializePage(), the base version is not
// called, so the resets below are all that happens.
void CDiskFindPartition::cleanupPage(int id)
{
    switch (id) {
    case PageSearchMode:
    case PageSelFreeSpace: {
        CDiskBar *bar = m_selBarList.value(m_selDiskIndex);
        QLabel *frame = m_selFrameList.value(m_selDiskIndex);
        if (!bar || !frame)
            break;
        // In a manual recovery showReviewMaps() moves the disk's map itself, not a copy, onto the
        // review page. It has to return to its frame here, or the selection page would have an
        // empty place. setParent() hides a widget, which is why show() follows.
        if (bar->parentWidget() != frame) {
            bar->setParent(frame);
            bar->move(0, 0);
        }
        bar->setEnabled(true);
        bar->show();
        if (id == PageSearchMode) {
            // Going back to the choice of a region starts without a marked block, in step with
            // Next, which is disabled there until a region is clicked.
            if (CDiskWidget *w = CWizardFrame::blockOfRecord(bar, m_selPartIndex)) {
                w->m_selected = false;
                w->repaint();
            }
        }
        break;
    }
    case PageSearch:
        m_pageSearch->resetForSearch();
        button(QWizard::NextButton)->setEnabled(true);
        // The finds, their count, the cancel flag and the end flag belong together. A cancel flag
        // left raised would reach the next search, and an end flag left true would make
        // slotSetNextButton() act before that search is over.
        m_sink->clearFoundPartitions();
        m_sink->setFoundCount(0);
        m_sink->setCancel(false);
        m_searchEnded = false;
        m_pageSearch->m_table->setSelectedCount(0);
        break;
    case PageReview:
        // The records were built from the selection made before the review, and the user may now
        // pick another row. The pointer is set to null because the destructor and
        // buildRecoverParts() delete it too.
        delete[] m_recoverParts;
        m_recoverParts = nullptr;
        m_recoverCount = 0;
        if (m_completeSearched)
            button(QWizard::BackButton)->hide();
        m_searchOnShow = false;
        break;
    default:
        break;
    }
}

// Turns the selected table rows into the records to be recovered. A row number is used directly as
// an index into the sink's found list, so the table must keep that list's order. The complete
// search's table counts once that search has run, otherwise the first one does.
void CDiskFindPartition::buildRecoverParts()
{
    m_foundParts.clear();
    m_foundParts = m_sink->getFoundPartitions();
    m_freeLetters.clear();
    m_freeLetters = m_model->getDriveLetterList();
    TableView *table = m_completeSearched ? m_pageFullProgress->m_table : m_pageSearch->m_table;
    const QList<int> rows = table->selectedRowList();
    QList<int> chosen;
    for (int i = 0; i < table->selectedCount() && i < rows.size(); ++i) {
        // A row without a find behind it (the found list was emptied since) recovers nothing.
        if (rows.at(i) >= 0 && rows.at(i) < m_foundParts.size())
            chosen.append(rows.at(i));
    }
    delete[] m_recoverParts;
    m_recoverCount = chosen.size();
    // The trailing parentheses zero all the records. With no usable row the array is empty but not
    // null, so the count has to be checked as well as the pointer, as showRecoverDetails() does.
    m_recoverParts = new PartitionInfo[size_t(m_recoverCount)]();
    // Every found partition asks for the first free letter; the engine refuses a letter in use.
    const QString letter = m_freeLetters.isEmpty() ? QString() : m_freeLetters.first();
    for (int i = 0; i < m_recoverCount; ++i) {
        PartitionInfo &record = m_recoverParts[i];
        // The copy ends just before Reserved4, so that field and whatever follows it keep the
        // zeros from the allocation.
        std::memcpy(&record, &m_foundParts.at(chosen.at(i)), offsetof(PartitionInfo, Reserved4));
        setDriveLetter(record, letter);
    }
}

void CDiskFindPartition::showRecoverDetails()
{
    QTextEdit *details = m_pageRecovery->m_details;
    details->clear();
    if (!m_recoverParts || m_recoverCount < 1)
        return;
    // Only the first record is described. Its length is in sectors: 204800 sectors of 512 bytes
    // give 104857600 bytes.
    const PartitionInfo &r = m_recoverParts[0];
    const qint64 bytesPerSector = G_PVL ? qint64(G_PVL->getBytesPerSector(m_selDiskIndex)) : 512;
    const qint64 bytes = qint64(r.PartitionLength) * bytesPerSector;
    const QString letter = QString::fromLatin1(r.DriveLetter, int(qstrnlen(r.DriveLetter, sizeof r.DriveLetter)));
    details->append(tr("Partition Type: %1").arg(GetFileSystemName(int(r.PartitionType))));
    details->append(tr("Volume: ") + GetVolumeLabelText(r));
    details->append(tr("Hard Disk Drive: Disk%1").arg(m_selDiskIndex));
    details->append(tr("Partition Size: %1").arg(FormatDiskSize(bytes, bytes)));
    details->append(tr("Drive Letter: ") + (letter.isEmpty() ? tr("None") : letter));
    details->append(tr("File Type: %1").arg(GetPartitionClassName(r.PartitionClass)));
}

void CDiskFindPartition::showReviewMaps()
{
    // Going back and forth again builds the maps anew, not on top of the old ones.
    delete m_beforeBar;
    m_beforeBar = nullptr;
    delete m_afterBar;
    m_afterBar = nullptr;
    // With a region chosen by hand the selection page's own map is borrowed, and m_beforeBar stays
    // null so that the next visit does not delete it. Otherwise a new map is built from the
    // records of m_findDiskIndex, which slotNext() had set when the row was picked.
    if (m_recoveryMode == 1) {
        if (CDiskBar *bar = m_selBarList.value(m_selDiskIndex)) {
            bar->setParent(m_pageReview->m_beforeHolder);
            bar->move(0, 0);
            bar->setEnabled(false);
            bar->show();
        }
    } else {
        m_beforeBar = CWizardFrame::reviewBar(m_pageReview->m_beforeHolder, CWizardFrame::diskCaption(m_findDiskIndex),
                                              m_diskPartList.value(m_findDiskIndex), m_findDiskIndex);
    }
    // The list must be computed before the map is built, because getRecoveryAfterParList() may
    // move m_selDiskIndex to the disk that holds the find, and both the caption and the map use
    // that index.
    const QVector<PartitionInfo> after = getRecoveryAfterParList();
    m_afterBar = CWizardFrame::reviewBar(m_pageReview->m_afterHolder, CWizardFrame::diskCaption(m_selDiskIndex), after,
                                         m_selDiskIndex);
}

// ---- search progress -------------------------------------------------------------------------

void CDiskFindPartition::slotUpdateProgressBar(long)
{
    m_pageSearch->m_progressBar->reset();
    m_pageSearch->m_progressBar->setValue(0);
    G_LogInfo.info(QStringLiteral("CDiskFindPartition::slotUpdateProgressBar() setValue = 0"));
}

void CDiskFindPartition::slotUpdateProgressBarInit(long total)
{
    // A total below 1 becomes 100, so the percentage has a usable divisor when the engine gives no
    // count.
    m_totalNum = total < 1 ? 100 : int(total);
    G_LogInfo.info(QStringLiteral("CDiskFindPartition::slotUpdateProgressBarInit() m_totalNum = %1 ").arg(total));
}

void CDiskFindPartition::slotUpdateProgressBarAdd(long steps)
{
    // Steps are summed before the check below, so those that arrive ahead of the total still count
    // once it is known.
    m_progressSum += double(steps);
    // Before the engine's count, or after the end reset it, there is no percent to show.
    if (m_totalNum <= 0)
        return;
    // With a total of 250, a sum of 50 gives 20 and a sum of 100 gives 40. The cap covers an
    // engine that reports more steps than it announced. An unchanged percentage returns early and
    // saves repainting and log lines.
    int percent = int(m_progressSum * 100.0 / m_totalNum);
    if (percent > 100)
        percent = 100;
    if (percent == m_lastPercent)
        return;
    m_pageSearch->m_progressBar->setValue(percent);
    m_pageFullProgress->m_progressBar->setValue(percent);
    m_lastPercent = percent;
    G_LogInfo.info(QStringLiteral("CDiskFindPartition::slotUpdateProgressBarAdd() currentValue = %1 ").arg(percent));
    G_LogInfo.info(QStringLiteral("CDiskFindPartition::slotUpdateProgressBarAdd() addNum = %1").arg(steps));
}

void CDiskFindPartition::slotUpdateProgressBarEnd()
{
    // The engine's end and the worker's both arrive; only the first turns the page.
    const bool wasRunning = !m_isIdle;
    m_pageSearch->m_progressBar->setValue(100);
    m_pageFullProgress->m_progressBar->setValue(100);
    m_lastPercent = 0;
    // This must be true before slotSetNextButton() runs, since on the first search page that
    // method does nothing until the search has ended. The selection is passed back unchanged; the
    // call is made for what it does to the page.
    m_searchEnded = true;
    if (wasRunning)
        slotSetNextButton(m_selDiskIndex, m_selPartIndex);
    m_pageSearch->m_table->setSearching(false);
    m_pageFullProgress->m_table->setSearching(false);
    // The sum and the total start from zero for the next search, since the two searches share
    // these members.
    m_progressSum = 0.0;
    m_isIdle = true;
    m_totalNum = 0;
    G_LogInfo.info(QStringLiteral("CDiskFindPartition::slotUpdateProgressBarEnd() setValue = 100 "));
}

// ---- recovery --------------------------------------------------------------------------------

void CDiskFindPartition::slotUpdateProcress()
{
    // The recovery's bars follow the clock and not real progress: 10 is added every 300 ms, so
    // they reach 99 after ten ticks, about three seconds, and wait there. Only slotRecoveryOk()
    // shows 100.
    m_paceValue += 10;
    if (m_paceValue >= 100)
        m_paceValue = 99;
    m_pageRecovery->m_currentBar->setValue(m_paceValue);
    m_pageRecovery->m_totalBar->setValue(m_paceValue);
}

void CDiskFindPartition::slotRecoveryOk()
{
    // The timer stops first, as another tick would put the bars back to 99.
    m_timer.stop();
    m_pageRecovery->m_currentBar->setValue(100);
    m_pageRecovery->m_totalBar->setValue(100);
    QWizard::next();
    button(QWizard::CancelButton)->setFocus();
}

void CDiskFindPartition::shouFailDialog(int code)
{
    // exec() runs its own event loop, in which the timer would go on moving the bars behind the
    // box.
    m_timer.stop();
    CErrorDialog failure(QString::fromLatin1(kErrorIcon), tr("Recover Partition Wizard"),
                         tr("Failed to recover partition!"),
                         tr("Failed to recover partition %1. Please click Close to exit.").arg(GetErrorText(code)),
                         tr("Close"));
    failure.exec();
    // Closing the box from its title bar leaves too: page 9 has every button disabled.
    QDialog::reject();
}

void CDiskFindPartition::showSearchFailure(int code)
{
    // Left meanwhile (an exit during the search): nobody is there to be told.
    if (!isVisible())
        return;
    // The wizard goes on where the search's end led: the finds of the disks that were searched
    // are still there to recover, and the next deeper search is still offered.
    showErrorBox(tr("Failed to search hard disk!"),
                 tr("Failed to search hard disk %1. Please click Close to continue.").arg(GetErrorText(code)));
}

void CDiskFindPartition::slotRestartMessageBox()
{
    CConfirmDialog question(QString::fromLatin1(kConfirmIcon), tr("Recover Partition Wizard"),
                            tr("Restart your computer now?"),
                            tr("The pending operations will be applied after restarting computer. Please save "
                               "your important data and click Restart. "),
                            tr("Restart"), tr("Cancel"));
    // Only this box's own answer counts, and nobody after it may take it for theirs.
    const bool restart = question.exec() == QDialog::Accepted;
    m_commFunction->setMsgBoxResult(0);
    if (!restart) {
        // The qualified call goes past this class's reject(), which would treat this as a press of
        // Cancel and might ask its own questions.
        QDialog::reject();
        return;
    }
    // The flag goes up before the request and comes down again below if the request fails. A
    // missing engine gives -1 and takes the same road as a refusal.
    m_commFunction->setRestartFlag(true);
    const int rc = G_PVL ? G_PVL->OpRestart2Native(1) : -1;
    if (rc == 0)
        return;
    // No restart, so the queue is still pending: leaving the program must ask about it.
    m_commFunction->setRestartFlag(false);
    // Without this closeEvent() would refuse the close() below on the recovery page, or ask the
    // exit question on an earlier one.
    m_closing = true;
    CErrorDialog failure(GetErrorIcon(rc), tr("Restart your computer"), tr("Failed to restart computer!"),
                         tr("Failed to restart computer %1. Please click Close to exit.").arg(GetErrorText(rc)),
                         tr("Close"));
    failure.exec();
    if (G_PVL)
        G_PVL->OpUndo();
    close();
}

// ---- closing ---------------------------------------------------------------------------------

bool CDiskFindPartition::askExit()
{
    CConfirmDialog question(QString::fromLatin1(kConfirmIcon), tr("Recover Partition Wizard"),
                            tr("Are you sure you want to exit the wizard?"),
                            tr("You are about to exit Recover Partition Wizard, partitions that have been found "
                               "will be lost."),
                            tr("Exit"), tr("Cancel"));
    return question.exec() == 1;
}

// Cancel and Finish end up here. During a search that has already found something the question is
// only whether to stop, and the wizard stays open with its finds. Elsewhere between the mode page
// and the complete search it asks whether to exit, and on the remaining pages it closes at once.
// The range test depends on the order of the page ids. Leaving this way gives the dialog result
// Accepted, not Rejected.
void CDiskFindPartition::reject()
{
    const int id = currentId();
    if ((id == PageSearch || id == PageFullProgress) && !m_isIdle && foundCount() > 0) {
        CConfirmDialog question(QString::fromLatin1(kConfirmIcon), tr("Recover Partition Wizard"),
                                tr("stop searching."),
                                tr("You are about to stop searching, then next time you need to start all over "
                                   "again.Are you sure to stop searching?"),
                                tr("Stop"), tr("Cancel"));
        question.exec();
        if (m_commFunction->getMsgBoxResult() == CCommFunction::MsgStop) {
            m_commFunction->setMsgBoxResult(0);
            // The request has to be taken back before another search can run; cleanupPage() does
            // so for the first search page and next() for the complete search.
            m_sink->setCancel(true);
            // The end of the search arrives through the usual signals and shows what was found.
            m_thread->wait(5000);
        }
        return;
    }
    if (id >= PageMode && id <= PageFullProgress) {
        if (askExit()) {
            // A search that has not ended is told to stop before the wizard closes, so the
            // destructor does not have to wait for a full search.
            if (!m_searchEnded)
                m_sink->setCancel(true);
            QDialog::accept();
        }
        return;
    }
    QDialog::accept();
}

// Handles the title bar's close button. A running search or recovery refuses it, so a search is
// stopped through Cancel instead. The base handler is not called, because QDialog's would call
// reject() and the user would be asked a second time.
void CDiskFindPartition::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    const int id = currentId();
    if (((id == PageSearch || id == PageFullProgress) && !m_isIdle) || id == PageRecovery) {
        event->ignore();
        return;
    }
    if (id >= PageMode && id <= PageFullProgress) {
        if (askExit())
            event->accept();
        else
            event->ignore();
        return;
    }
    event->accept();
}

void CDiskFindPartition::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // Escape would make QDialog call reject(); here it does nothing to the wizard. Return acts as
    // Next, but only while that button is enabled, so it cannot skip a page's checks.
    case Qt::Key_Escape:
        event->ignore();
        break;
    case Qt::Key_Return:
        if (button(QWizard::NextButton)->isEnabled() && currentId() != PageFinish)
            QWizard::next();
        break;
    default:
        break;
    }
}

void CDiskFindPartition::slotOpenHelp()
{
    OpenLinkUrl(0);
}

// ---- selection pages, result table and placement ------------------------------------------

void CDiskFindPartition::refreshPartCounts()
{
    // Only the counts are renewed while m_diskPartList stays as the constructor read it. The two
    // can differ in length, so loops over records take the smaller of both.
    if (G_PVL)
        m_partCountList = G_PVL->getPartCountList();
}

void CDiskFindPartition::unmarkOtherDisks(int disk)
{
    CWizardFrame::clearOtherBars(m_selBarList, disk);
    CWizardFrame::clearOtherBars(m_fullBarList, disk);
}

void CDiskFindPartition::showDisksWithFreeSpace()
{
    refreshPartCounts();
    for (int i = 0; i < m_diskCount && i < m_selFrameList.size(); ++i) {
        const QVector<PartitionInfo> records = m_diskPartList.value(i);
        const int count = qMin(m_partCountList.value(i), records.size());
        bool hasFree = false;
        // The loop stops at the first unallocated record. A disk without one has its frame hidden,
        // since it offers no region to choose.
        for (int j = 0; j < count && !hasFree; ++j)
            hasFree = records.at(j).PartitionType == PSI_Unallocated;
        m_selFrameList.at(i)->setVisible(hasFree);
    }
}

void CDiskFindPartition::slotSelectDisk(int disk, int)
{
    refreshPartCounts();
    unmarkOtherDisks(disk);
    // A click on the disk's label picks the disk but no region, so Next waits for a click on a
    // block.
    button(QWizard::NextButton)->setEnabled(false);
}

// Serves two callers: a click on a block of a disk map, and slotUpdateProgressBarEnd() when a
// search is over. Which of the two it is follows from the current page: the selection pages check
// the region, the search pages show the results or move on.
void CDiskFindPartition::slotSetNextButton(int disk, int pos)
{
    m_selDiskIndex = disk;
    m_selPartIndex = pos;
    const int id = currentId();
    if (id == PageSelRegion || id == PageSelFreeSpace) {
        const QVector<PartitionInfo> records = m_diskPartList.value(disk);
        const bool isFree = pos >= 0 && pos < records.size() && records.at(pos).PartitionType == PSI_Unallocated;
        button(QWizard::NextButton)->setEnabled(isFree);
    } else if (id == PageSearch || id == PageFullProgress) {
        const bool onSearch = id == PageSearch;
        if (!onSearch || m_searchEnded) {
            if (foundCount() > 0) {
                if (onSearch)
                    m_pageSearch->showResults();
                else
                    m_pageFullProgress->showResults();
                button(QWizard::CancelButton)->setEnabled(true);
                button(QWizard::BackButton)->setEnabled(true);
                const TableView *table = onSearch ? m_pageSearch->m_table : m_pageFullProgress->m_table;
                // Next opens here only if a row was selected while the search was still running;
                // otherwise slotNext() opens it when the user picks one.
                if (table->selectedCount() > 0)
                    button(QWizard::NextButton)->setEnabled(true);
            } else if (onSearch) {
                // The page's nextId() decides where nothing found leads.
                QWizard::next();
                return;
            } else {
                button(QWizard::CancelButton)->setEnabled(true);
                QWizard::next();
            }
        }
    }
    refreshPartCounts();
    unmarkOtherDisks(disk);
}

void CDiskFindPartition::slotGetHasFindParInfo()
{
    // The model is filled from the sink's whole list each time instead of being given the newest
    // find. That keeps row numbers equal to list indexes, which buildRecoverParts() and
    // chosenFind() depend on.
    const int count = m_sink->getFoundCount();
    const QVector<PartitionInfo> records = m_sink->getFoundPartitions();
    m_model->setFoundPartitions(records, count);
}

void CDiskFindPartition::showErrorBox(const QString &message, const QString &detail)
{
    CErrorDialog box(QString::fromLatin1(kErrorIcon), tr("Recover Partition Wizard"), message, detail, tr("Close"));
    box.exec();
}

void CDiskFindPartition::slotNext()
{
    const int a = m_pageSearch->m_table->selectedCount();
    const int b = m_pageFullProgress->m_table->selectedCount();
    QAbstractButton *nextButton = button(QWizard::NextButton);
    // The call is more than a check: for an automatic search it also sets m_findDiskIndex and,
    // when the find fits, m_selDiskIndex. It is skipped when neither table has a selection. On a
    // refusal it has already shown its own box before this one appears.
    if ((a > 0 || b > 0) && getRecoveryAfterParInfo() != 0) {
        showErrorBox(tr("Sorry, Recover Partition cannot continue."),
                     tr("Partition already exists on the specified location. Please click Close to exit."));
        nextButton->setEnabled(false);
        return;
    }
    nextButton->setEnabled(a > 0 || b > 0);
    nextButton->setFocus(Qt::OtherFocusReason);
}

// Gives the first selected find of the table in use. On false the caller's record is left
// untouched, which covers no selection as well as a row number the found list no longer reaches.
bool CDiskFindPartition::chosenFind(PartitionInfo *found) const
{
    const QVector<PartitionInfo> finds = m_sink->getFoundPartitions();
    const TableView *table = m_completeSearched ? m_pageFullProgress->m_table : m_pageSearch->m_table;
    const QList<int> rows = table->selectedRowList();
    if (table->selectedCount() <= 0 || rows.isEmpty())
        return false;
    const int row = rows.first();
    if (row < 0 || row >= finds.size())
        return false;
    *found = finds.at(row);
    return true;
}

int CDiskFindPartition::diskFromClickedText() const
{
    // Only digits at the very end of the text count: a text ending in Disk 12 gives 12, and one
    // without final digits gives disk 0.
    static const QRegularExpression trailingDigits(QStringLiteral("(\\d+)$"));
    const QRegularExpressionMatch match = trailingDigits.match(m_pageSearch->m_table->clickedText());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Returns the index of the unallocated record that holds the whole find, or -1. A region at 2048
// with length 100000 holds a find at 4096 with length 50000, since 54096 does not pass 102048. On
// -1 the two outputs hold the last unallocated region looked at, or their old values if there was
// none, so they are fit for the log but not for placement.
int CDiskFindPartition::regionHolding(int disk, qint64 off, qint64 len, qint64 *regionOff, qint64 *regionLen) const
{
    if (disk < 0 || disk >= m_diskPartList.size())
        return -1;
    const QVector<PartitionInfo> &records = m_diskPartList.at(disk);
    const int count = qMin(m_partCountList.value(disk), records.size());
    for (int j = 0; j < count; ++j) {
        const PartitionInfo &r = records.at(j);
        if (r.PartitionType != PSI_Unallocated)
            continue;
        *regionOff = qint64(r.StartingOffset);
        *regionLen = qint64(r.PartitionLength);
        if (*regionOff <= off && off + len <= *regionOff + *regionLen)
            return j;
    }
    return -1;
}

// Returns 0 when the find can be placed or nothing is selected, and -1 after telling the user that
// it lies outside the free regions of its disk.
int CDiskFindPartition::getRecoveryAfterParInfo()
{
    PartitionInfo found{};
    refreshPartCounts();
    if (!chosenFind(&found))
        return 0;
    // A manual search looked only inside the region the user chose.
    if (m_recoveryMode == 1)
        return 0;
    const qint64 findOff = qint64(found.StartingOffset);
    const qint64 findLen = qint64(found.PartitionLength);
    qint64 beforeOff = 0;
    qint64 beforeLen = 0;
    m_findDiskIndex = diskFromClickedText();
    if (regionHolding(m_findDiskIndex, findOff, findLen, &beforeOff, &beforeLen) >= 0) {
        m_selDiskIndex = m_findDiskIndex;
        return 0;
    }
    const QString where = QStringLiteral("CDiskFindPartition::getRecoveryAfterParInfo() ");
    G_LogInfo.info(where + QStringLiteral("[findoutOffSet] %1").arg(findOff));
    G_LogInfo.info(where + QStringLiteral("[findoutParLength] %1").arg(findLen));
    G_LogInfo.info(where + QStringLiteral("[beforeOffSet] %1").arg(beforeOff));
    G_LogInfo.info(where + QStringLiteral("[beforeParLength] %1").arg(beforeLen));
    showErrorBox(tr("The partition you selected can not recovery!"), QString());
    return -1;
}

// Works out how the disk will look after the recovery, for the review map only; nothing is written
// to the disk here. The region holding the find is replaced by one to three records and the others
// are kept in order. When nothing is selected or the find does not fit, the disk's present list
// comes back unchanged.
QVector<PartitionInfo> CDiskFindPartition::getRecoveryAfterParList()
{
    m_afterPartList.clear();
    m_curDiskPartList.clear();
    m_curDiskPartList = m_diskPartList.value(m_selDiskIndex);

    PartitionInfo found{};
    if (!chosenFind(&found))
        return m_curDiskPartList;
    refreshPartCounts();
    const QVector<QString> letters = m_model->getDriveLetterList();
    // The first free letter, as in buildRecoverParts(), so that the map shows the letter the
    // recovery will ask for.
    const QString letter = letters.isEmpty() ? QString() : letters.first();
    const qint64 fOff = qint64(found.StartingOffset);
    const qint64 fLen = qint64(found.PartitionLength);

    qint64 bOff = 0;
    qint64 bLen = 0;
    int p = -1;
    if (m_recoveryMode == 1) {
        p = m_selPartIndex;
        const PartitionInfo region = m_diskPartList.value(m_selDiskIndex).value(p);
        bOff = qint64(region.StartingOffset);
        bLen = qint64(region.PartitionLength);
    } else {
        m_findDiskIndex = diskFromClickedText();
        p = regionHolding(m_findDiskIndex, fOff, fLen, &bOff, &bLen);
        if (p >= 0) {
            // The find may lie on another disk than the current selection, so both indexes move to
            // it and the list is loaded again from that disk.
            m_selDiskIndex = m_findDiskIndex;
            m_selPartIndex = p;
            m_curDiskPartList = m_diskPartList.value(m_selDiskIndex);
        }
    }
    const QVector<PartitionInfo> records = m_diskPartList.value(m_selDiskIndex);
    const qint64 bEnd = bOff + bLen;
    if (p < 0 || p >= records.size() || !(bOff <= fOff && fOff + fLen <= bEnd)) {
        showErrorBox(tr("The partition you selected can not recovery!"), QString());
        return m_curDiskPartList;
    }

    // One cylinder in sectors is the smallest gap shown as free space of its own. With 255 tracks
    // and 63 sectors per track that is 16065 sectors; a smaller gap is added to the recovered
    // partition.
    const double cylinder = G_PVL ? double(G_PVL->getTracksPerCylinder(m_selDiskIndex))
            * double(G_PVL->getSectorsPerTrack(m_selDiskIndex))
                                  : 0.0;
    const qint64 gapBefore = fOff - bOff;
    const qint64 gapAfter = bEnd - (fOff + fLen);
    const bool freeBefore = double(gapBefore) >= cylinder;
    const bool freeAfter = double(gapAfter) >= cylinder;

    // Takes over what belongs to the find's content. Offset and length are left to each case
    // below, because a small gap may have been added to them; the free sectors are carried as
    // found.
    auto carryFind = [&](PartitionInfo &r) {
        r.PartitionType = found.PartitionType;
        r.FreeSectors = found.FreeSectors;
        std::memcpy(r.VolumeLabel, found.VolumeLabel, sizeof r.VolumeLabel);
        setDriveLetter(r, letter);
    };
    auto freeRecord = [&](qint64 start, qint64 length) {
        PartitionInfo r{};
        r.StartingOffset = quint64(start);
        r.PartitionLength = quint64(length);
        r.PartitionType = PSI_Unallocated;
        r.FreeSectors = length;
        r.disk_num = found.disk_num;
        return r;
    };

    for (int j = 0; j < p; ++j)
        m_afterPartList.append(records.at(j));
    // A copy, so the changes below do not reach the snapshot in m_diskPartList.
    PartitionInfo region = records.at(p);
    if (freeBefore && !freeAfter) {
        // Take a region from 2048 to 1002048 and a find at 502048 with length 490000. The gap
        // before is 500000 and the gap after 10000, less than a cylinder of 16065. The free region
        // shrinks to 500000 sectors, and the partition runs from 502048 to the region's end,
        // 500000 sectors long.
        region.PartitionLength = quint64(gapBefore);
        m_afterPartList.append(region);
        PartitionInfo made{};
        made.StartingOffset = quint64(fOff);
        made.PartitionLength = quint64(bEnd - fOff);
        made.disk_num = found.disk_num;
        made.part_num = found.part_num;
        carryFind(made);
        m_afterPartList.append(made);
    } else if (freeBefore && freeAfter) {
        // Both gaps are large enough, so the region becomes three records, and the partition keeps
        // exactly the offset and length that were found.
        m_afterPartList.append(freeRecord(bOff, gapBefore));
        region.StartingOffset = quint64(fOff);
        region.PartitionLength = quint64(fLen);
        region.disk_num = found.disk_num;
        region.part_num = found.part_num;
        carryFind(region);
        m_afterPartList.append(region);
        m_afterPartList.append(freeRecord(fOff + fLen, gapAfter));
    } else if (freeAfter) {
        // The small gap in front goes to the partition, which therefore starts where the region
        // starts. With the region at 2048 and a find at 4096 of 400000 sectors, it is 402048 long
        // and the free rest begins at 404096.
        region.StartingOffset = quint64(bOff);
        region.PartitionLength = quint64(fOff + fLen - bOff);
        carryFind(region);
        m_afterPartList.append(region);
        m_afterPartList.append(freeRecord(fOff + fLen, gapAfter));
    } else {
        // Neither gap reaches a cylinder, so the partition takes the whole region and no free
        // record remains.
        region.StartingOffset = quint64(bOff);
        region.PartitionLength = quint64(bLen);
        carryFind(region);
        m_afterPartList.append(region);
    }
    // The records behind the region follow unchanged, starting at p + 1 because the region itself
    // has been replaced above.
    const int count = qMin(m_partCountList.value(m_selDiskIndex), m_curDiskPartList.size());
    for (int j = p + 1; j < count; ++j)
        m_afterPartList.append(m_curDiskPartList.at(j));
    return m_afterPartList;
}
