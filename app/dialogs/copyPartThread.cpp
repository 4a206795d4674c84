/*
 * Runs the engine's partition check off the calling thread and signals its result, or -1 when
 * there is no engine.
 */
#include "copyPartThread.h"

#include "CGetDiskInfo.h"
#include "Globals.h"
#include "NotifySink.h"

copyPartThread::copyPartThread(ClonePartitionDlg *owner, int diskNum, int partNum)
    : m_owner(owner)
    , m_sink(new NotifySink)
    , m_diskNum(diskNum)
    , m_partNum(partNum)
{
}

copyPartThread::~copyPartThread()
{
    // run() uses the sink, so it must have ended before the sink is deleted.
    wait();
    delete m_sink;
}

void copyPartThread::run()
{
    CGetDiskInfo *binding = G_PVL;
    if (!binding) {
        emit sendSingalCheckReslut(-1);
        return;
    }
    binding->SetNotifySink(m_sink);
    const int result = binding->OpCheckPartition(m_diskNum, m_partNum, 0);
    emit sendSingalCheckReslut(result);
    binding->SetNotifySink(nullptr);
}
