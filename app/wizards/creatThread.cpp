#include "creatThread.h"

#include "CGetDiskInfo.h"
#include "CWizardCreatPartition.h"
#include "Globals.h"

creatThread::creatThread(CWizardCreatPartition *owner)
    : CWizardThread(owner)
    , m_wizard(owner)
{
}

int creatThread::queueRequest()
{
    const CreatePartitionParam param = m_wizard->createRequest();
    const PartitionInfo region = m_wizard->selectedRecord();
    return G_PVL->OpAddCreate(int(region.disk_num), int(region.part_num), &param);
}
