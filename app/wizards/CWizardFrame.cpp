/*
 * Gives the wizards their common look, disk data, disk bars and link to a worker thread. A derived
 * constructor calls initFrame and takeDiskCopies, then setWorker and createDiskBars, and
 * connectFrame last, since that connects the worker and bars present by then. Page numbers are
 * taken from m_roles, which lets next(), reject() and closeEvent() work without knowing a wizard's
 * own page list. When the engine asks for a restart, m_heldOutcome keeps back the worker's result
 * until the user has answered.
 */
#include "CWizardFrame.h"

#include "CCommFunction.h"
#include "CConfirmDialog.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskWidget.h"
#include "CErrorDialog.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "CWizardButtonKeys.h"
#include "CWizardThread.h"
#include "Globals.h"
#include "NotifySink.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QProgressBar>
#include <QTextEdit>
#include <QWizardPage>

namespace {
const char kConfirmIcon[] = ":/images/icon_Confirm.png";
}

CWizardFrame::CWizardFrame(QWidget *parent)
    : QWizard(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    applyLook(this);
}

void CWizardFrame::applyLook(QWizard *wizard)
{
    // The layout has no Finish button: on the finish page next() relabels Cancel and uses it
    // instead.
    wizard->setButtonLayout({QWizard::HelpButton, QWizard::Stretch, QWizard::BackButton, QWizard::NextButton,
                             QWizard::CancelButton});
    wizard->setOption(QWizard::HaveHelpButton, true);
    wizard->setOption(QWizard::HaveFinishButtonOnEarlyPages, true);
    wizard->setOption(QWizard::NoBackButtonOnLastPage, true);
    wizard->setOption(QWizard::NoBackButtonOnStartPage, true);
    wizard->setWizardStyle(QWizard::ModernStyle);
    wizard->setWindowIcon(QIcon(QStringLiteral(":/images/icon.ico")));
    wizard->setFixedSize(633, 449);
    wizard->setModal(true);
}

CWizardFrame::~CWizardFrame()
{
    // A wizard closed while its worker still reports (a refused restart) waits for it: the
    // worker reads the wizard's state and the engine still holds its sink.
    delete m_worker;
}

void CWizardFrame::initFrame(const QString &windowTitle)
{
    // Called from the wizard's own constructor, so the translation context is its class.
    const char *context = metaObject()->className();
    setButtonText(QWizard::HelpButton, QCoreApplication::translate(context, "Help"));
    setButtonText(QWizard::NextButton, QCoreApplication::translate(context, "Next >"));
    setButtonText(QWizard::BackButton, QCoreApplication::translate(context, "< Back"));
    if (G_WinPEMode == 1)
        button(QWizard::HelpButton)->hide();
    else
        button(QWizard::HelpButton)->show();
    setWindowTitle(windowTitle);
    CWizardButtonKeys::install(this);
    // slotRestartMessageBox works through this pointer, so initFrame must have run before the
    // worker starts.
    m_commFunction = CCommFunction::instance();
}

// Works on copies, so the wizard's indices keep their meaning while the worker changes and reloads
// the cache. Without G_PVL the list stays empty and createDiskBars builds nothing.
void CWizardFrame::takeDiskCopies()
{
    if (!G_PVL)
        return;
    m_diskCount = G_PVL->getDiskCount();
    m_diskPartList = G_PVL->getDiskPartList();
}

// Sectors per cylinder, widened to 64 bits before multiplying. The fallback 16065 is 255 tracks of
// the 63 sectors that trackOf falls back to.
qint64 CWizardFrame::cylinderOf(int disk)
{
    return G_PVL ? qint64(G_PVL->getTracksPerCylinder(disk)) * qint64(G_PVL->getSectorsPerTrack(disk)) : 16065;
}

qint64 CWizardFrame::trackOf(int disk)
{
    return G_PVL ? qint64(G_PVL->getSectorsPerTrack(disk)) : 63;
}

qint64 CWizardFrame::bytesPerSectorOf(int disk)
{
    const qint64 bytes = G_PVL ? qint64(G_PVL->getBytesPerSector(disk)) : 0;
    // Zero or a negative answer is replaced as well, so the result can be used as a divisor.
    return bytes > 0 ? bytes : 512;
}

QString CWizardFrame::diskCaption(int diskIndex)
{
    // Divides by 1024 three times, so the figure is in binary units: 500107862016 bytes are shown
    // as 465.76 GB. Without G_PVL it reads 0.00 GB.
    const double bytes = G_PVL ? double(G_PVL->getDiskTotalBytes(diskIndex)) : 0.0;
    return QStringLiteral("  Disk%1  ").arg(diskIndex) + QString::number(bytes / 1024 / 1024 / 1024, 'f', 2)
        + QStringLiteral(" GB");
}

void CWizardFrame::setWatermark(QWizardPage *page)
{
    page->setPixmap(QWizard::WatermarkPixmap, QPixmap(QStringLiteral(":/images/Mapguide.png")));
}

void CWizardFrame::setLogo(QWizardPage *page)
{
    page->setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/images/GuideRightTop.bmp")));
}

// The labels have no parent until the returned layout is installed on a widget, which then takes
// them over; the caller has to do that. A negative gap pushes the hint to the bottom, while zero
// or more is a fixed distance in pixels.
QVBoxLayout *CWizardFrame::welcomeLayout(const QString &purpose, const QString &advice, const QString &nextHint,
                                         int gap)
{
    auto *first = new QLabel(purpose);
    first->setWordWrap(true);
    auto *layout = new QVBoxLayout;
    layout->addWidget(first);
    layout->addSpacing(20);
    layout->addWidget(new QLabel(advice));
    if (gap < 0)
        layout->addStretch();
    else
        layout->addSpacing(gap);
    layout->addWidget(new QLabel(nextHint));
    return layout;
}

QHBoxLayout *CWizardFrame::warningRow(const QString &text)
{
    auto *icon = new QLabel;
    icon->setPixmap(QPixmap(QStringLiteral(":/images/MessageBoxExclamation.png")));
    auto *row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(new QLabel(text));
    row->addStretch();
    return row;
}

// Only the layout is returned, so a caller that needs the widgets must find them by position: the
// total bar is item 1, the current bar item 3 and the details box item 5.
QVBoxLayout *CWizardFrame::progressLayout(const QString &totalCaption, const QString &currentCaption,
                                          const QString &detailsCaption)
{
    auto *total = new QProgressBar;
    total->setRange(0, 100);
    total->setTextVisible(true);
    auto *current = new QProgressBar;
    current->setRange(0, 100);
    current->setTextVisible(true);
    current->setTextDirection(QProgressBar::BottomToTop);
    current->setValue(0);
    auto *details = new QTextEdit;
    details->setReadOnly(true);
    details->setLineWrapMode(QTextEdit::FixedPixelWidth);
    auto *layout = new QVBoxLayout;
    layout->addWidget(new QLabel(totalCaption));
    layout->addWidget(total);
    layout->addWidget(new QLabel(currentCaption));
    layout->addWidget(current);
    layout->addWidget(new QLabel(detailsCaption));
    layout->addWidget(details);
    return layout;
}

void CWizardFrame::createDiskBars()
{
    // Bounded by both numbers, as the count and the list come from separate calls. m_diskBars and
    // m_diskBarHolders grow together, so the disk number indexes both.
    for (int i = 0; i < m_diskCount && i < m_diskPartList.size(); ++i) {
        CDiskBar *bar = selectionBar(i, m_diskPartList.at(i));
        m_diskBars.append(bar);
        // Remembered separately because a bar can be moved to another page, and its parent then no
        // longer leads back here.
        m_diskBarHolders.append(bar->parentWidget());
    }
}

CDiskBar *CWizardFrame::selectionBar(int disk, const QVector<PartitionInfo> &records)
{
    // Created without a parent: whoever lays out the selection page has to take the holder over,
    // and the bar goes with it as its child.
    auto *holder = new QLabel;
    holder->setFixedSize(DiskBarWidth, DiskBarHolderHeight);
    auto *bar = new CDiskBar(holder);
    bar->setMaximumWidth(DiskBarWidth);
    bar->resize(DiskBarWidth, bar->height());
    bar->setLabelText(diskCaption(disk));
    bar->setDisk(records, disk);
    bar->setResizable(false);
    return bar;
}

void CWizardFrame::setWorker(CWizardThread *worker)
{
    m_worker = worker;
}

void CWizardFrame::setProgressBars(QProgressBar *total, QProgressBar *current)
{
    m_totalProgressBar = total;
    m_currentProgressBar = current;
}

// Call this once, after setWorker and createDiskBars; a second call would make each slot run twice
// per signal. The wizard lives in the GUI thread, so a signal raised on the worker's thread is
// queued and handled there. Virtual slots named here still reach a derived wizard's override.
void CWizardFrame::connectFrame()
{
    connect(this, &QWizard::helpRequested, this, &CWizardFrame::slotOpenHelp);
    if (m_worker && m_worker->sink()) {
        NotifySink *sink = m_worker->sink();
        connect(sink, &NotifySink::OpBegin, this, &CWizardFrame::slotUpdateProgressBar);
        connect(sink, &NotifySink::OpEnd, this, &CWizardFrame::slotUpdateProgressBarEnd);
        connect(sink, &NotifySink::OpInitProgress, this, &CWizardFrame::slotUpdateProgressBarInit);
        connect(sink, &NotifySink::OpProgress, this, &CWizardFrame::slotUpdateProgressBarAdd);
        connect(sink, &NotifySink::sendOpRestart2Native, this, &CWizardFrame::slotRestartMessageBox);
    }
    connect(this, &QWizard::currentIdChanged, this, &CWizardFrame::next);
    connect(this, &CWizardFrame::signalShowNext, this, &CWizardFrame::slotSetNextButton);
    if (m_worker) {
        connect(m_worker, &CWizardThread::AddFail, this, &CWizardFrame::shouFailDialog);
        connect(m_worker, &CWizardThread::signalShowFinishPage, this, &CWizardFrame::slotShowFinishPage);
    }
    for (CDiskBar *bar : qAsConst(m_diskBars)) {
        connect(bar->m_label, &CDiskBarLabel::FocusMe, this, &CWizardFrame::slotSelectDisk);
        connect(bar, &CDiskBar::FocusWidget, this, &CWizardFrame::getSelectPartition);
    }
}

PartitionInfo CWizardFrame::selectedRecord() const
{
    return recordAt(m_selectDisk, m_selectPart);
}

// An index out of range gives a default-constructed record instead of failing, so a caller that
// must tell the difference has to check the indices itself.
PartitionInfo CWizardFrame::recordAt(int disk, int record) const
{
    if (disk >= 0 && disk < m_diskPartList.size() && record >= 0 && record < m_diskPartList.at(disk).size())
        return m_diskPartList.at(disk).at(record);
    return PartitionInfo{};
}

CDiskBar *CWizardFrame::selectedDiskBar() const
{
    return m_selectDisk >= 0 && m_selectDisk < m_diskBars.size() ? m_diskBars.at(m_selectDisk) : nullptr;
}

bool CWizardFrame::isChoicePage(int id) const
{
    // A negative firstChoice means the wizard has no choice pages, and nothing asks before
    // leaving.
    return m_roles.firstChoice >= 0 && id >= m_roles.firstChoice && id <= m_roles.lastChoice;
}

// ---- slots ---------------------------------------------------------------------------------

void CWizardFrame::slotOpenHelp()
{
    OpenLinkUrl(0);
}

void CWizardFrame::next()
{
    // Runs after the page has changed, through currentIdChanged, and does not move the wizard on.
    // Where a real step forward is meant, the code calls QWizard::next() by its full name.
    const int id = currentId();
    if (id == m_roles.selection) {
        button(QWizard::NextButton)->setEnabled(false);
        button(QWizard::CancelButton)->setFocus();
    } else if (id == m_roles.progress) {
        button(QWizard::NextButton)->setEnabled(false);
        button(QWizard::NextButton)->hide();
        button(QWizard::BackButton)->hide();
        button(QWizard::CancelButton)->setEnabled(false);
        // Comes before the start, so a derived wizard can finish its preparation before the worker
        // runs. The return below keeps the hook from being called twice.
        onPageChanged(id);
        // The worker runs exactly once per wizard, however the page was reached.
        if (m_worker && !m_worker->isRunning() && !m_worker->isFinished())
            m_worker->start(QThread::InheritPriority);
        return;
    } else if (id == m_roles.finish) {
        QAbstractButton *cancel = button(QWizard::CancelButton);
        cancel->setEnabled(true);
        cancel->setText(QCoreApplication::translate(metaObject()->className(), "Finish"));
        cancel->setFocus();
    }
    onPageChanged(id);
}

void CWizardFrame::getSelectPartition(int disk, int record)
{
    // Bars can also stand on other pages, so a click there must not change the selection.
    if (currentId() != m_roles.selection)
        return;
    m_selectDisk = disk;
    m_selectPart = record;
    emit signalShowNext(disk, record);
}

void CWizardFrame::slotSelectDisk(int disk, int)
{
    // Picking a disk's label is not a choice of partition, so Next is blocked. The stored
    // selection itself is left unchanged.
    clearOtherBars(m_diskBars, disk);
    button(QWizard::NextButton)->setEnabled(false);
}

void CWizardFrame::slotSetNextButton(int disk, int record)
{
    const bool valid = disk >= 0 && disk < m_diskPartList.size() && record >= 0
        && record < m_diskPartList.at(disk).size();
    button(QWizard::NextButton)->setEnabled(valid);
}

void CWizardFrame::setProgressValue(int percent)
{
    if (m_totalProgressBar)
        m_totalProgressBar->setValue(percent);
    if (m_currentProgressBar)
        m_currentProgressBar->setValue(percent);
}

void CWizardFrame::slotUpdateProgressBar(long)
{
    setProgressValue(0);
}

void CWizardFrame::slotUpdateProgressBarInit(long total)
{
    // A total below 1 becomes 100, which keeps the division in addProgressSteps valid.
    m_progressTotal = total < 1 ? 100 : int(total);
}

// Adds to a running sum and returns whole percent, rounded down: with a total of 250, steps of 50
// and then 75 give 20 and 50. It returns -1 while no total is set. A sum past the total is held at
// 99, though exactly 100 is passed on.
int CWizardFrame::addProgressSteps(long steps)
{
    m_progressSum += double(steps);
    if (m_progressTotal <= 0)
        return -1;
    const int percent = int(m_progressSum * 100 / m_progressTotal);
    return percent > 100 ? 99 : percent;
}

void CWizardFrame::slotUpdateProgressBarAdd(long steps)
{
    const int percent = addProgressSteps(steps);
    if (percent >= 0)
        setProgressValue(percent);
}

void CWizardFrame::slotUpdateProgressBarEnd()
{
    setProgressValue(99);
    // Sum and total are cleared together for the next operation. A step that arrives before the
    // next total gives -1 and leaves the bars alone.
    m_progressSum = 0.0;
    m_progressTotal = 0;
}

void CWizardFrame::slotRestartMessageBox()
{
    // Raised before the box opens, because its event loop can deliver the worker's result;
    // holdOutcome then stores it instead of showing a page or an error behind the question.
    m_restartQuestionOpen = true;
    CConfirmDialog question(QString::fromLatin1(kConfirmIcon), windowTitle(), tr("Restart your computer now?"),
                            tr("The pending operations will be applied after restarting computer. Please save "
                               "your important data and click Restart. "),
                            tr("Restart"), tr("Cancel"));
    // Only this box's own answer counts, and nobody after it may take it for theirs.
    const bool restart = question.exec() == QDialog::Accepted;
    m_commFunction->setMsgBoxResult(CCommFunction::MsgNone);
    m_restartQuestionOpen = false;
    // The engine reports the restart from inside the commit; the queue is changed only once
    // that call is over. The worker's last steps post their signals and never wait for us.
    if (m_worker)
        m_worker->wait();
    if (restart) {
        // Set before the call and taken back below if the restart is refused, so the flag stays on
        // only for a restart that was accepted.
        m_commFunction->setRestartFlag(true);
        const int rc = G_PVL->OpRestart2Native(1);
        if (rc == 0) {
            // The queue now belongs to the boot-time mode; the worker's word stands.
            releaseHeldOutcome();
            return;
        }
        // No restart, so the queue is still pending: leaving the program must ask about it.
        m_commFunction->setRestartFlag(false);
        // Lets the close() below pass closeEvent without a question. The outcome is dropped before
        // the error box opens, since that box's event loop may deliver the worker's signals.
        m_closing = true;
        m_heldOutcome = HeldOutcome::Dropped;
        CErrorDialog failure(GetErrorIcon(rc), tr("Restart your computer"), tr("Failed to restart computer!"),
                             tr("Failed to restart computer %1. Please click Close to exit.").arg(GetErrorText(rc)),
                             tr("Close"));
        failure.exec();
        G_PVL->OpUndo();
        close();
        return;
    }
    // The user refused, so a result that arrives late is swallowed and the pending operations are
    // undone.
    m_heldOutcome = HeldOutcome::Dropped;
    G_PVL->OpUndo();
    QDialog::reject();
}

// True tells the caller to do nothing now. Dropped is tested first and is not overwritten, so
// results stay suppressed even after the question has closed.
bool CWizardFrame::holdOutcome(HeldOutcome outcome, int code)
{
    if (m_heldOutcome == HeldOutcome::Dropped)
        return true;
    if (!m_restartQuestionOpen)
        return false;
    m_heldOutcome = outcome;
    m_heldCode = code;
    return true;
}

void CWizardFrame::releaseHeldOutcome()
{
    // Cleared before acting, so the call below is not held back again. If the worker's signal is
    // still queued, this finds None and the signal takes effect by itself when it is delivered.
    const HeldOutcome outcome = m_heldOutcome;
    m_heldOutcome = HeldOutcome::None;
    if (outcome == HeldOutcome::Finish)
        CWizardFrame::slotShowFinishPage();
    else if (outcome == HeldOutcome::Fail)
        shouFailDialog(m_heldCode);
}

void CWizardFrame::shouFailDialog(int code)
{
    // While the restart question decides, a commit's answer waits for it.
    if (holdOutcome(HeldOutcome::Fail, code))
        return;
    if (m_texts.logFailure)
        G_LogInfo.info(QStringLiteral("strErrno") + GetErrorText(code));
    // failureDetail is expected to contain %1, which takes the error text.
    CErrorDialog failure(GetErrorIcon(code), windowTitle(), m_texts.failureMessage,
                         m_texts.failureDetail.arg(GetErrorText(code)), tr("Close"));
    failure.exec();
    // Closing the box from its title bar leaves the same way as Close: the progress page has
    // no other way out.
    QDialog::reject();
}

void CWizardFrame::slotShowFinishPage()
{
    if (holdOutcome(HeldOutcome::Finish))
        return;
    // A wizard the user already closed (a stopped run's close box) shows nothing more.
    if (!isVisible())
        return;
    // The qualified call turns the page; currentIdChanged then brings the wizard's own next() to
    // set up the finish page.
    QWizard::next();
}

// ---- overrides -----------------------------------------------------------------------------

bool CWizardFrame::askExit()
{
    CConfirmDialog question(QString::fromLatin1(kConfirmIcon), windowTitle(), m_texts.exitQuestion,
                            m_texts.exitDetail, tr("Exit"), tr("Cancel"));
    return question.exec() == 1;
}

// Pages outside the choice range close without a question. QDialog::accept() is called directly,
// so QWizard's own handling is passed by.
void CWizardFrame::reject()
{
    if (isChoicePage(currentId())) {
        if (askExit())
            QDialog::accept();
        return;
    }
    QDialog::accept();
}

void CWizardFrame::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    const int id = currentId();
    if (id == m_roles.progress) {
        // The disabled button is tested first, so while Cancel is unavailable the close is refused
        // without showing the question.
        if (button(QWizard::CancelButton)->isEnabled() && askExit())
            event->accept();
        else
            event->ignore();
        return;
    }
    if (isChoicePage(id)) {
        if (askExit())
            event->accept();
        else
            event->ignore();
        return;
    }
    event->accept();
}

// Keys are not passed to the base class. Escape therefore does not reach QDialog, where it would
// call reject(), and Return moves on only when Next is enabled.
void CWizardFrame::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        event->ignore();
        break;
    case Qt::Key_Return:
        if (button(QWizard::NextButton)->isEnabled() && currentId() != m_roles.finish)
            QWizard::next();
        break;
    default:
        break;
    }
}

// ---- the shared disk bar -------------------------------------------------------------------

CDiskWidget *CWizardFrame::blockOfRecord(CDiskBar *bar, int record)
{
    if (!bar)
        return nullptr;
    for (CDiskWidget *w : qAsConst(bar->m_widgets)) {
        if (w->recordIndex() == record)
            return w;
    }
    return nullptr;
}

void CWizardFrame::unmarkBlocks(CDiskBar *bar)
{
    for (CDiskWidget *w : qAsConst(bar->m_widgets)) {
        if (w->m_selected) {
            w->m_selected = false;
            w->repaint();
        }
    }
}

void CWizardFrame::clearOtherBars(const QList<CDiskBar *> &bars, int disk)
{
    // A disk number that matches no bar, such as -1, clears them all.
    for (int i = 0; i < bars.size(); ++i) {
        if (i == disk)
            continue;
        bars.at(i)->m_label->setNormalStyle();
        unmarkBlocks(bars.at(i));
    }
}

CDiskBar *CWizardFrame::reviewBar(QWidget *holder, const QString &caption, const QVector<PartitionInfo> &records,
                                  int disk)
{
    auto *bar = new CDiskBar(holder);
    bar->setMaximumWidth(DiskBarWidth);
    bar->resize(DiskBarWidth, bar->height());
    bar->setLabelText(caption);
    bar->setDisk(records, disk);
    bar->setResizable(false);
    // Disabled because it is for viewing only. The explicit show() is needed since a child added
    // to an already visible parent stays hidden.
    bar->setEnabled(false);
    bar->show();
    return bar;
}

// Lends the selected disk's own bar to another page instead of building a copy;
// returnDiskBarToSelection is the way back. Without a selected bar or an area it does nothing.
void CWizardFrame::moveDiskBarTo(QWidget *area)
{
    CDiskBar *bar = selectedDiskBar();
    if (!bar || !area)
        return;
    bar->setParent(area);
    if (area->layout())
        area->layout()->addWidget(bar);
    bar->setEnabled(false);
    // setParent has hidden the bar, so it must be shown again.
    bar->show();
}

void CWizardFrame::returnDiskBarToSelection()
{
    CDiskBar *bar = selectedDiskBar();
    // selectedDiskBar has already ruled out a negative index, so only the upper bound is left to
    // check.
    if (!bar || m_selectDisk >= m_diskBarHolders.size())
        return;
    QWidget *holder = m_diskBarHolders.at(m_selectDisk);
    bar->setParent(holder);
    bar->move(0, 0);
    bar->resize(DiskBarWidth, bar->height());
    bar->setEnabled(true);
    // Reloads the records from the wizard's copy, which undoes changes a later page made to the
    // bar's display.
    bar->setDisk(m_diskPartList.at(m_selectDisk), m_selectDisk);
    bar->setResizable(false);
    bar->show();
    // The selection is still stored, so the user can go on without clicking again.
    button(QWizard::NextButton)->setEnabled(true);
}
