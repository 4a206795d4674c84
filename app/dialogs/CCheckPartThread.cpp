/*
 * Runs one engine check on its own thread and reports the result by signal. The constructor copies
 * the disk and partition numbers from the page; run() installs the sink, checks, emits the result
 * and removes the sink, after which the finished signal schedules the object's deletion. Without
 * an engine binding, run() ends with no result signal.
 */
#include "CCheckPartThread.h"

#include "CCheckDialog.h"
#include "CGetDiskInfo.h"
#include "Globals.h"
#include "NotifySink.h"

CCheckPartThread::CCheckPartThread(CCheckDialog *page, int diskIndex, int partIndex)
    : m_sink(new NotifySink), m_diskIndex(diskIndex), m_partIndex(partIndex)
{
    // The page may be gone while run() still starts: keep the numbers, not the page.
    if (page) {
        const PartitionInfo record = page->partitionRecord();
        m_diskNum = int(record.disk_num);
        m_partNum = int(record.part_num);
    }
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

CCheckPartThread::~CCheckPartThread()
{
    delete m_sink;
}

void CCheckPartThread::run()
{
    CGetDiskInfo *binding = G_PVL;
    if (!binding)
        return;
    binding->SetNotifySink(m_sink);
    const int result = binding->OpCheckPartition(m_diskNum, m_partNum, 1);
    if (result == 1) {
        emit signalText(tr("1 error has been found on current partition."));
        emit signalCheckFinish(1);
    } else {
        emit signalCheckFinish(result);
    }
    // Removed before run() returns, because the sink is deleted with this object soon afterwards.
    binding->SetNotifySink(nullptr);
}
