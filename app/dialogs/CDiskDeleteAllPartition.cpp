/*
 * Shows a one-page wizard with a shred choice and queues the removal of a disk's partitions.
 * Delete and Return both end in accept(), which checks the engine, the pending limit and the disk
 * position, reads the choice from the page and calls OpAddDeleteAll(). Each way through accept()
 * closes the wizard, as accepted only when the engine returned 0. A timer gives Delete the focus
 * shortly after opening, and the page's signal gives it back later.
 */
#include "CDiskDeleteAllPartition.h"

#include "CCommFunction.h"
#include "CErrorDialog.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "CSetDeleteDialog.h"
#include "Globals.h"
#include "PendingLimit.h"

#include <QAbstractButton>
#include <QIcon>
#include <QKeyEvent>
#include <QTimer>

CDiskDeleteAllPartition::CDiskDeleteAllPartition(int diskIndex, int partIndex, QWidget *parent)
    : QWizard(parent)
    , m_SelectDiskNo(diskIndex)
{
    Q_UNUSED(partIndex);
    setWindowTitle(tr("Delete All Partitions"));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon.ico")));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(633, 449);

    setButtonLayout({QWizard::HelpButton, QWizard::Stretch, QWizard::CustomButton1, QWizard::CancelButton});
    setButtonText(QWizard::CustomButton1, tr("Delete"));
    setWizardStyle(QWizard::ModernStyle);

    m_page = new CSetDeleteDialog(this);
    setPage(0, m_page);

    if (G_WinPEMode != 0)
        button(QWizard::HelpButton)->hide();

    m_focusTimer = new QTimer(this);
    m_focusTimer->setInterval(300);
    connect(m_focusTimer, &QTimer::timeout, this, &CDiskDeleteAllPartition::slotTimerProcress);
    connect(this, &QWizard::helpRequested, this, &CDiskDeleteAllPartition::slotOpenHelp);
    // The signal's button number is dropped; CustomButton1 is the only custom button in the
    // layout, so accept() need not tell them apart.
    connect(this, &QWizard::customButtonClicked, this, &CDiskDeleteAllPartition::accept);
    connect(m_page, &CSetDeleteDialog::sendSignal, this, &CDiskDeleteAllPartition::slotFocus);
    m_focusTimer->start();
}

CDiskDeleteAllPartition::~CDiskDeleteAllPartition() = default;

void CDiskDeleteAllPartition::keyPressEvent(QKeyEvent *event)
{
    // The base class is not called, so Escape leaves the wizard open.
    if (event->key() == Qt::Key_Escape)
        event->ignore();
    else if (event->key() == Qt::Key_Return)
        accept();
}

void CDiskDeleteAllPartition::accept()
{
    if (!G_PVL) {
        reject();
        return;
    }
    if (PendingLimitReached(G_PVL, this)) {
        reject();
        return;
    }
    // A position past the cache would read as disk number 0: some other disk.
    if (m_SelectDiskNo < 0 || m_SelectDiskNo >= G_PVL->getDiskCount()) {
        G_LogInfo.warn(QStringLiteral("CDiskDeleteAllPartition::accept() no disk at %1").arg(m_SelectDiskNo));
        reject();
        return;
    }

    const int diskNum = G_PVL->getDiskId(m_SelectDiskNo);
    RemovePartitionParam param{};
    const bool shred = m_page->shredChecked();
    param.DestroyData = shred ? 1 : 0;
    // The level is held to 0 to 2: a value of 5 becomes 2 and -1 becomes 0. Without shredding it
    // is L_LOW and DestroyData is 0.
    param.DectoryLevel = shred ? quint32(qBound(0, m_page->shredLevel(), 2)) : quint32(L_LOW);

    G_LogInfo.info(QStringLiteral("CDiskDeleteAllPartition::accept() [m_SelectDiskNo] %1").arg(m_SelectDiskNo));
    G_LogInfo.info(QStringLiteral("CDiskDeleteAllPartition::accept() [DectoryLevel] %1").arg(quint32(param.DectoryLevel)));
    G_LogInfo.info(QStringLiteral("CDiskDeleteAllPartition::accept() [disk_num] %1").arg(diskNum));

    const int rc = G_PVL->OpAddDeleteAll(diskNum, &param);
    if (rc == 0) {
        // The base version is named because a plain accept() would call this method again and
        // queue a second request.
        QDialog::accept();
        return;
    }
    CErrorDialog box(GetErrorIcon(rc), tr("Delete Disk"), tr("Failed to delete all partition!"),
                     tr("Failed to delete all partition %1. Please click Close to exit.").arg(GetErrorText(rc)),
                     tr("Close"));
    box.exec();
    reject();
}

void CDiskDeleteAllPartition::slotOpenHelp()
{
    OpenLinkUrl(0);
}

void CDiskDeleteAllPartition::slotTimerProcress()
{
    button(QWizard::CustomButton1)->setFocus();
    // Stopping here makes the repeating timer fire once; otherwise it would pull the focus back to
    // Delete every 300 ms.
    m_focusTimer->stop();
}

void CDiskDeleteAllPartition::slotFocus()
{
    button(QWizard::CustomButton1)->setFocus();
}
