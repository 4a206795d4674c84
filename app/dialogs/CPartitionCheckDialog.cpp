#include "CPartitionCheckDialog.h"

#include "CCheckDialog.h"
#include "CCheckPartThread.h"
#include "CCommFunction.h"
#include "CConfirmDialog.h"
#include "CGetDiskInfo.h"
#include "Globals.h"
#include "NotifySink.h"
#include "finishCheckWizard.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>

CPartitionCheckDialog::CPartitionCheckDialog(int diskIndex, int partIndex, QWidget *parent) : QWizard(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setButtonLayout({QWizard::HelpButton, QWizard::Stretch, QWizard::CancelButton});
    setOption(QWizard::HaveHelpButton, true);
    setOption(QWizard::HaveFinishButtonOnEarlyPages, true);
    setOption(QWizard::NoBackButtonOnLastPage, true);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setWizardStyle(QWizard::ModernStyle);
    setWindowTitle(QStringLiteral("Check partition"));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon.ico")));
    setButtonText(QWizard::HelpButton, tr("Help"));
    setButtonText(QWizard::CancelButton, tr("Close"));
    button(QWizard::CancelButton)->setEnabled(false);

    m_commFunction = CCommFunction::instance();
    button(QWizard::HelpButton)->setVisible(G_WinPEMode != 1);

    restartAsked = false;
    m_checkPage = new CCheckDialog(this, diskIndex, partIndex);
    m_finishPage = new finishCheckWizard;
    checkResult = 0;
    setPage(0, m_checkPage);
    setPage(1, m_finishPage);
    setStartId(0);
    setFixedSize(633, 449);

    CCheckPartThread *worker = m_checkPage->worker();
    connect(worker, &CCheckPartThread::signalCheckFinish, this, &CPartitionCheckDialog::slotShowCancelButton);
    connect(this, &QWizard::helpRequested, this, &CPartitionCheckDialog::slotOpenHelp);
    connect(m_checkPage->workerSink(), &NotifySink::sendOpRestart2Native, this,
            &CPartitionCheckDialog::slotRestartMessageBox);

    if (m_checkPage->isCheckSupported()) {
        if (G_PVL)
            m_pendingAtStart = G_PVL->OpGetPendingCount();
        m_checkPage->startCheck();
    } else {
        // Nothing will run, so nothing would ever enable Close: let the user leave at once.
        button(QWizard::CancelButton)->setEnabled(true);
    }
}

CPartitionCheckDialog::~CPartitionCheckDialog() = default;

void CPartitionCheckDialog::closeEvent(QCloseEvent *event)
{
    if (button(QWizard::CancelButton)->isEnabled())
        event->accept();
    else
        event->ignore();
}

void CPartitionCheckDialog::slotShowCancelButton(int result)
{
    if (restartAsked)
        return;
    checkResult = result;
    QAbstractButton *cancel = button(QWizard::CancelButton);
    cancel->setEnabled(true);
    setButtonText(QWizard::CancelButton, tr("Finish"));
    next();
    cancel->setFocus();
}

void CPartitionCheckDialog::slotOpenHelp()
{
    OpenLinkUrl(0);
}

void CPartitionCheckDialog::slotRestartMessageBox()
{
    restartAsked = true;
    CConfirmDialog question(QStringLiteral(":/images/icon_Confirm.png"), QStringLiteral("Check partition"),
                            tr("Restart your computer now?"),
                            tr("Checking this partition requires computer to restart. Are you sure to restart computer now?"),
                            tr("Restart"), tr("Cancel"));
    // Cancel leaves an older answer in place: only this question's own Restart counts.
    const bool restart = question.exec() == QDialog::Accepted
                         && m_commFunction->getMsgBoxResult() == CCommFunction::MsgRestart;
    if (restart) {
        m_commFunction->setRestartFlag(true);
        m_commFunction->setMsgBoxResult(0);
        if (G_PVL)
            G_PVL->OpRestart2Native(0);
        // Where the engine could not restart the computer the user must still get out.
        button(QWizard::CancelButton)->setEnabled(true);
        return;
    }
    // Undo only what the engine queued for a boot-time check: the operations the user had
    // queued before are not this wizard's to drop.
    if (G_PVL && G_PVL->OpGetPendingCount() > m_pendingAtStart)
        G_PVL->OpUndo();
    reject();
}

void CPartitionCheckDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape must not close the wizard and Return must press nothing; the focused button
    // still sees its own keys before they get here.
    if (event->key() == Qt::Key_Escape)
        event->ignore();
}

void CPartitionCheckDialog::initializePage(int id)
{
    QWizard::initializePage(id);
    if (id != 1)
        return;
    if (checkResult == 1) {
        m_finishPage->setTitle(tr("Checking Partition Failed"));
        m_finishPage->setResultText(tr("1 error has been found on current partition."));
    } else if (checkResult != 0) {
        // An engine failure is no clean bill of health.
        m_finishPage->setTitle(tr("Checking Partition Failed"));
        m_finishPage->setResultText(tr("The partition could not be checked %1.").arg(GetErrorText(checkResult)));
    }
}
