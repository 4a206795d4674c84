/*
 * Checks a copy source on a worker thread, either record by record for a disk copy or with a
 * single call for a partition copy. The sink is installed before the first engine call and taken
 * off after the last, and the outcome travels back to the wizard as a signal.
 */
#include "checkPartThread.h"

#include "CCommFunction.h"
#include "CGetDiskInfo.h"
#include "CWizardCopyPartition.h"
#include "Globals.h"
#include "NotifySink.h"

checkPartThread::checkPartThread(CWizardCopyPartition *owner)
    : QThread(nullptr)
    , m_sink(new NotifySink)
    , m_wizard(owner)
    , m_commFunction(CCommFunction::instance())
{
}

checkPartThread::~checkPartThread()
{
    // The engine must never be left holding a sink that is gone.
    wait();
    delete m_sink;
}

void checkPartThread::run()
{
    if (!G_PVL) {
        emit sendSignalCheckFinish(0);
        return;
    }
    G_PVL->SetNotifySink(m_sink);
    const int disk = m_wizard->sourceDisk();
    if (m_wizard->mode() == CWizardCopyPartition::DiskCopy) {
        const QVector<PartitionInfo> records = m_wizard->diskRecords().value(disk);
        // Nothing to check is a clean result; without one the check page would wait for ever.
        if (records.isEmpty())
            emit sendSignalCheckFinish(0);
        for (int j = 0; j < records.size(); ++j) {
            // With three records, j = 2 is the last; checked or skipped, it sends the finish
            // signal unless an earlier error has already left the loop.
            const bool last = j == records.size() - 1;
            quint32 mask = 0;
            G_PVL->QuerySupportActions(int(records.at(j).disk_num), int(records.at(j).part_num), &mask);
            if (mask & AF_Check) {
                const int r = G_PVL->OpCheckPartition(records.at(j).disk_num, records.at(j).part_num, 0);
                if (r == 1) {
                    // Stored before the signal goes out, so its receiver can read where the error
                    // lies; j is the position in the record list, not the engine's part_num.
                    m_commFunction->setCheckDiskNum(disk);
                    m_commFunction->setCheckPartNum(j);
                    emit sendSignalCheckFinish(1);
                    break;
                }
                if (last)
                    emit sendSignalCheckFinish(r);
            } else {
                emit signalText(tr("Partititon %1 no driver letter ,can not be check").arg(j));
                if (last)
                    emit sendSignalCheckFinish(0);
            }
        }
    } else {
        const PartitionInfo source = m_wizard->sourceRecord();
        emit sendSignalCheckFinish(G_PVL->OpCheckPartition(source.disk_num, source.part_num, 0));
    }
    // Reached after the early break too, so the engine drops the sink in either mode.
    G_PVL->SetNotifySink(nullptr);
}
