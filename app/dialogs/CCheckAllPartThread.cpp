/*
 * Walks a fixed list of partition records on a worker thread and has the engine check those that
 * support it. The thread's own NotifySink is installed in the engine binding just for the run.
 * Each run emits exactly one closing signal: signalCheckNoPass() with the position of the first
 * record whose check returns 1, or signalCheckFinish() when none does.
 */
#include "CCheckAllPartThread.h"

#include "CGetDiskInfo.h"
#include "Globals.h"
#include "NotifySink.h"

CCheckAllPartThread::CCheckAllPartThread(CPartitionCheckAll *page, int srcDiskIndex,
                                         const QVector<PartitionInfo> &records)
    : m_page(page)
    , m_sink(new NotifySink)
    , m_srcDiskIndex(srcDiskIndex)
    , m_records(records)
{
}

CCheckAllPartThread::~CCheckAllPartThread()
{
    // The engine may still be reporting to the sink, so run() has to end before the sink is
    // deleted.
    wait();
    delete m_sink;
}

void CCheckAllPartThread::run()
{
    CGetDiskInfo *binding = G_PVL;
    if (!binding) {
        emit signalCheckFinish();
        return;
    }
    binding->SetNotifySink(m_sink);
    bool passed = true;
    for (int i = 0; i < m_records.size(); ++i) {
        const PartitionInfo &record = m_records.at(i);
        quint32 mask = 0;
        if (binding->QuerySupportActions(int(record.disk_num), int(record.part_num), &mask) != 0)
            mask = 0;
        if (mask & AF_Check) {
            if (binding->OpCheckPartition(int(record.disk_num), int(record.part_num), 0) == 1) {
                emit signalCheckNoPass(i);
                passed = false;
                break;
            }
        } else {
            emit signalText(QStringLiteral("Partititon %1 no driver letter ,can not be check").arg(i));
        }
    }
    // Also for a disk without records, which would otherwise leave the wizard waiting.
    if (passed)
        emit signalCheckFinish();
    binding->SetNotifySink(nullptr);
}
