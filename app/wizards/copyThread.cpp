/*
 * Runs one copy job on the engine behind G_PVL and turns its outcome into a signal. run()
 * registers the sink, has queueRequest() queue the job, and commits only if that returned 0. A
 * refused request and a failed commit both leave through AddFail with their code.
 */
#include "copyThread.h"

#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "CWizardCopyPartition.h"
#include "Globals.h"
#include "NotifySink.h"

copyThread::copyThread(CWizardCopyPartition *owner)
    : CWizardThread(owner)
    , m_wizard(owner)
{
}

void copyThread::run()
{
    // This test comes first, so without a sink nothing is queued or committed.
    if (!m_sink) {
        G_LogInfo.info(QStringLiteral("copyThread::run() sink == NULL"));
        return;
    }
    G_PVL->SetNotifySink(m_sink);
    const int rc = queueRequest();
    if (rc != 0) {
        emit AddFail(rc);
    } else {
        const int committed = G_PVL->OpCommit();
        // Refreshes after a failed commit as well, and before either signal goes out.
        G_PVL->refreshAll();
        G_LogInfo.info(QStringLiteral("copyThread::run() G_PVL->OpCommit [ret] %1").arg(committed));
        if (committed != 0)
            emit AddFail(committed);
        else
            emit signalShowFinishPage();
    }
    // Reached after success and failure alike, so the engine does not keep the sink past this run.
    G_PVL->SetNotifySink(nullptr);
}

int copyThread::queueRequest()
{
    if (m_wizard->mode() == CWizardCopyPartition::DiskCopy) {
        // The wizard's disk choices are translated to the engine's numbering first; the partition
        // copy below takes its numbers from the source record.
        const int source = m_wizard->engineDiskNumber(m_wizard->sourceDisk());
        const int destination = m_wizard->engineDiskNumber(m_wizard->destinationDisk());
        const int rc = G_PVL->OpCopyDisk(source, destination);
        G_LogInfo.info(QStringLiteral("copyThread::run() G_PVL->OpCopyDisk [ret] %1").arg(rc));
        G_LogInfo.info(QStringLiteral("copyThread::run() G_PVL->OpCopyDisk [sdisk_num] %1").arg(source));
        G_LogInfo.info(QStringLiteral("copyThread::run() G_PVL->OpCopyDisk [ddisk_num] %1").arg(destination));
        return rc;
    }
    const PartitionInfo source = m_wizard->sourceRecord();
    const CopyPartitionParam param = m_wizard->copyRequest();
    const int rc = G_PVL->OpAddCopy(int(source.disk_num), int(source.part_num), &param);
    G_LogInfo.info(QStringLiteral("copyThread::run() G_PVL->OpAddCopy [ret] %1").arg(rc));
    return rc;
}
