/*
 * Runs a two-page wizard that checks the source disk's partitions, lets the user pick a
 * destination and queues the copy in the engine. Showing the first page starts the check thread;
 * its finish signal moves the wizard on, while a failed partition leads to a question and closes
 * the wizard. A click on a bar reaches slotSelectDisk(), which decides whether Copy is enabled,
 * and slotAccept() turns both positions into disk numbers for OpCopyDisk(). The enabled state of
 * Cancel doubles as the flag that tells whether the window may be closed.
 */
#include "CDiskCopy.h"

#include "CCheckAllPartThread.h"
#include "CCommFunction.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskCopyDialog.h"
#include "CDiskWidget.h"
#include "CErrorDialog.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "CPartitionCheckAll.h"
#include "CopyCheckQuestion.h"
#include "Globals.h"
#include "PendingLimit.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>

namespace {
enum PageId { CheckPage = 0, CopyPage = 1 };
}

CDiskCopy::CDiskCopy(int srcDiskIndex, QWidget *parent)
    : QWizard(parent)
    , m_SrcDiskIndex(srcDiskIndex)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Back, Next and Finish are left out, so the move to the second page is made by
    // slotCheckFinish() and not by the user.
    setButtonLayout({QWizard::HelpButton, QWizard::Stretch, QWizard::CustomButton1, QWizard::CancelButton});
    setWizardStyle(QWizard::ModernStyle);
    setOptions(QWizard::WizardOptions());
    setWindowTitle(tr("Disk Copy"));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon.ico")));
    setButtonText(QWizard::CustomButton1, tr("Copy"));
    setFixedSize(633, 449);
    setModal(true);
    button(QWizard::HelpButton)->setVisible(G_WinPEMode != 1);

    m_checkPage = new CPartitionCheckAll(m_SrcDiskIndex);
    m_copyPage = new CDiskCopyDialog(m_SrcDiskIndex);
    setPage(CheckPage, m_checkPage);
    setPage(CopyPage, m_copyPage);
    // The check comes first; it leads to the destination page when every partition passed.
    setStartId(CheckPage);

    m_diskBars = m_copyPage->diskBars();
    m_diskCount = G_PVL ? G_PVL->getDiskCount() : 0;

    connect(this, &QWizard::customButtonClicked, this, &CDiskCopy::slotAccept);
    connect(this, &QWizard::helpRequested, this, &CDiskCopy::slotOpenHelp);
    connect(m_checkPage->thread(), &CCheckAllPartThread::signalCheckNoPass, this, &CDiskCopy::slotMessageBox);
    connect(m_checkPage->thread(), &CCheckAllPartThread::signalCheckFinish, this, &CDiskCopy::slotCheckFinish);
    for (int i = 0; i < m_diskCount && i < m_diskBars.size(); ++i) {
        connect(m_diskBars.at(i)->m_label, &CDiskBarLabel::FocusMe, this, &CDiskCopy::slotSelectDisk);
        connect(m_diskBars.at(i), &CDiskBar::FocusWidget, this, &CDiskCopy::slotSelectDisk);
    }
}

CDiskCopy::~CDiskCopy() = default;

void CDiskCopy::initializePage(int id)
{
    if (id == CheckPage) {
        button(QWizard::CustomButton1)->hide();
        // Cancel stays disabled while the check runs; closeEvent() reads this state and refuses to
        // close the window under the running thread.
        button(QWizard::CancelButton)->setEnabled(false);
        // The flag keeps the check to one run should the page be initialised again, as start() on
        // a finished QThread would run it anew.
        if (!m_checkStarted) {
            m_checkStarted = true;
            m_checkPage->thread()->start();
        }
    } else if (id == CopyPage) {
        button(QWizard::CustomButton1)->show();
        button(QWizard::CustomButton1)->setEnabled(false);
        button(QWizard::CancelButton)->setEnabled(true);
    }
}

bool CDiskCopy::sourceKnown() const
{
    // A stale selection may name no disk; its number would fall back to the first disk's.
    return G_PVL && m_SrcDiskIndex >= 0 && m_SrcDiskIndex < G_PVL->getDiskCount();
}

void CDiskCopy::slotSelectDisk(int disk, int)
{
    m_DesDiskIndex = disk;
    const quint64 srcLength = G_PVL ? G_PVL->getDiskTotalSize(m_SrcDiskIndex) : 0;
    const quint64 desLength = G_PVL ? G_PVL->getDiskTotalSize(m_DesDiskIndex) : 0;
    for (int i = 0; i < m_diskBars.size(); ++i) {
        if (i == m_DesDiskIndex)
            continue;
        CDiskBar *bar = m_diskBars.at(i);
        bar->m_label->setNormalStyle();
        for (CDiskWidget *w : qAsConst(bar->m_widgets)) {
            w->m_selected = false;
            w->repaint();
        }
    }
    QAbstractButton *copy = button(QWizard::CustomButton1);
    // Equal sizes are enough: a 500 GB source fits a 500 GB target but not one a byte smaller.
    // sourceKnown() is tested as well because without an engine both lengths are 0 and the size
    // test alone would pass.
    copy->setEnabled(sourceKnown() && m_SrcDiskIndex != m_DesDiskIndex && desLength >= srcLength);
    copy->setFocus(Qt::OtherFocusReason);

    G_LogInfo.info(QStringLiteral("CDiskCopy::slotSelectDisk() [m_SrcDiskIndex] %1 ").arg(m_SrcDiskIndex));
    G_LogInfo.info(QStringLiteral("CDiskCopy::slotSelectDisk() [m_DesDiskIndex] %1 ").arg(m_DesDiskIndex));
    G_LogInfo.info(QStringLiteral("CDiskCopy::slotSelectDisk() [SrcDiskLength] %1 ").arg(srcLength));
    G_LogInfo.info(QStringLiteral("CDiskCopy::slotSelectDisk() [DesDiskLength] %1 ").arg(desLength));
}

void CDiskCopy::slotAccept(int)
{
    if (PendingLimitReached(G_PVL, this)) {
        reject();
        return;
    }
    if (!sourceKnown()) {
        G_LogInfo.warn(QStringLiteral("CDiskCopy::slotAccept() no disk at [%1]").arg(m_SrcDiskIndex));
        reject();
        return;
    }
    // The wizard works with cache positions, while OpCopyDisk() takes disk numbers. m_DesDiskIndex
    // starts at 0, but Copy is enabled only by slotSelectDisk(), which has set it by then.
    const int srcNum = G_PVL ? G_PVL->getDiskId(m_SrcDiskIndex) : 0;
    const int destNum = G_PVL ? G_PVL->getDiskId(m_DesDiskIndex) : 0;
    const int err = G_PVL ? G_PVL->OpCopyDisk(srcNum, destNum) : -1;
    G_LogInfo.info(QStringLiteral("CDiskCopy::slotAccept() [srcNumIndex] %1").arg(srcNum));
    G_LogInfo.info(QStringLiteral("CDiskCopy::slotAccept() [destNumIndex] %1").arg(destNum));
    G_LogInfo.info(QStringLiteral("CDiskCopy::slotAccept() [err] %1").arg(err));
    if (err == 0) {
        // Accepted, not merely closed: the copy is queued.
        accept();
        return;
    }
    CErrorDialog box(GetErrorIcon(err), tr("Copy Disk"), tr("Apply failed!"),
                     tr("Failed to create a copy %1. Please click Close to exit.").arg(GetErrorText(err)), tr("Close"));
    box.exec();
    reject();
}

void CDiskCopy::slotMessageBox(int index)
{
    // Accepted on this path means the user chose to have the partition checked; no copy has been
    // queued.
    if (AskToCheckBeforeCopy(this, tr("Copy Disk"), m_SrcDiskIndex, index))
        accept();
    else
        reject();
}

void CDiskCopy::slotCheckFinish()
{
    // next() must come first: it initialises the copy page, which enables Cancel again, and a
    // disabled button cannot take the focus.
    next();
    button(QWizard::CancelButton)->setFocus(Qt::OtherFocusReason);
}

void CDiskCopy::slotOpenHelp()
{
    OpenLinkUrl(0);
}

void CDiskCopy::keyPressEvent(QKeyEvent *event)
{
    // Nothing is passed to the base class, so Escape cannot reject the dialog and Return cannot
    // press a default button. Return copies only when Copy is enabled on the second page.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Alt:
        event->ignore();
        break;
    case Qt::Key_Return:
        if (button(QWizard::CustomButton1)->isEnabled() && currentId() == CopyPage)
            slotAccept(QWizard::CustomButton1);
        break;
    default:
        break;
    }
}

void CDiskCopy::closeEvent(QCloseEvent *event)
{
    const int id = currentId();
    // With no current page the event stays accepted, as close events are by default, and the
    // window closes.
    if (id != CheckPage && id != CopyPage)
        return;
    if (button(QWizard::CancelButton)->isEnabled())
        QWizard::closeEvent(event);
    else
        event->ignore();
}
