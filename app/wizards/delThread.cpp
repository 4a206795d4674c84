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
    if (m_stop.load()) {
        // A shred that had begun takes the entry with it even when stopped: then the user must
        // learn that the partition is gone. One that left the partition just closes.
        if (partitionIsGone())
            emit signalShowFinishPage();
        else
            emit sendCloseDialog();
    } else if (rc != 0) {
        emit AddFail(rc);
    } else {
        emit signalShowFinishPage();
    }
    G_PVL->SetNotifySink(nullptr);
}

bool delThread::partitionIsGone() const
{
    const PartitionInfo chosen = m_wizard->selectedRecord();
    const QVector<PartitionInfo> now = G_PVL->getDiskPartList().value(m_wizard->selectedDiskIndex());
    for (const PartitionInfo &r : now) {
        if (r.StartingOffset == chosen.StartingOffset && r.PartitionType != PSI_Unallocated)
            return false;
    }
    return true;
}
