/*
 * Hands the create wizard's request to the engine and, if it is accepted, leaves the commit and
 * its report to commitAndReport().
 */
#include "creatThread.h"

#include "CGetDiskInfo.h"
#include "CWizardCreatPartition.h"
#include "Globals.h"
#include "NotifySink.h"

creatThread::creatThread(CWizardCreatPartition *owner)
    : CWizardThread(owner)
    , m_wizard(owner)
{
}

void creatThread::run()
{
    G_PVL->SetNotifySink(m_sink);
    const int rc = queueRequest();
    if (rc != 0)
        emit requestRefused(rc);
    else
        commitAndReport();
    // Both branches come through here, so the sink is detached whether the request was refused or
    // committed.
    G_PVL->SetNotifySink(nullptr);
}

int creatThread::queueRequest()
{
    const CreatePartitionParam param = m_wizard->createRequest();
    const PartitionInfo region = m_wizard->selectedRecord();
    return G_PVL->OpAddCreate(int(region.disk_num), int(region.part_num), &param);
}
