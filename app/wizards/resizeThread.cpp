/*
 * Turns the start and length settled in the resize wizard into one queued resize request.
 */
#include "resizeThread.h"

#include "CGetDiskInfo.h"
#include "CWizardResizePartition.h"
#include "Globals.h"

resizeThread::resizeThread(CWizardResizePartition *owner)
    : CWizardThread(owner)
    , m_wizard(owner)
{
}

int resizeThread::queueRequest()
{
    const PartitionInfo record = m_wizard->newRecord();
    const quint64 start = record.StartingOffset;
    // The last argument is an end, not a length: start 2048 with length 4096 passes 2048 and 6144.
    return G_PVL->OpAddResize(m_wizard->getDiskNum(), m_wizard->getPartNum(), start, start + record.PartitionLength);
}
