/*
 * Queues and commits one removal for the delete wizard, with the engine's sink set for the length
 * of the run and cleared on both ways out.
 */
#include "delThread.h"

#include "CGetDiskInfo.h"
#include "CWizardDeletePartition.h"
#include "Globals.h"
#include "NotifySink.h"

delThread::delThread(CWizardDeletePartition *owner)
    : CWizardThread(owner)
    , m_wizard(owner)
{
}

int delThread::queueRequest()
{
    const RemovePartitionParam param = m_wizard->removeRequest();
    return G_PVL->OpAddRemove(m_wizard->getSelectDiskNum(), m_wizard->getSelectPartNum(), &param);
}

void delThread::run()
{
    G_PVL->SetNotifySink(m_sink);
    int rc = queueRequest();
    if (rc != 0) {
        emit AddFail(rc);
        G_PVL->SetNotifySink(nullptr);
        return;
    }
    rc = G_PVL->OpCommit();
    G_PVL->refreshAll();
    // The stop flag is tested before the result, so a stopped run does not also report a failure
    // or success.
    if (m_stop.load()) {
        emit sendCloseDialog();
    } else if (rc != 0) {
        emit AddFail(rc);
    } else {
        emit signalShowFinishPage();
    }
    G_PVL->SetNotifySink(nullptr);
}
