#include "recoveryThread.h"

#include "CDiskFindPartition.h"
#include "CGetDiskInfo.h"
#include "Globals.h"
#include "NotifySink.h"

recoveryThread::recoveryThread(CDiskFindPartition *owner)
    : QThread(owner)
    , m_sink(new NotifySink)
    , m_owner(owner)
{
}

recoveryThread::~recoveryThread()
{
    // The engine may still hold the sink while a search runs.
    wait();
    delete m_sink;
}

void recoveryThread::run()
{
    if (!G_PVL || !m_owner)
        return;
    if (m_owner->phase() == CDiskFindPartition::RecoveryPhase) {
        const int rc = G_PVL->OpRecoverPartitions(m_owner->recoverParts(), m_owner->recoverCount());
        if (rc != 0)
            emit sendRecoveryFail(rc);
        else
            emit sendRecoveryOk();
        return;
    }
    const int disk = m_owner->getSearchDiskNum();
    const int part = m_owner->getSearchPartNum();
    INotifySink *sink = m_sink;
    int rc;
    if (m_owner->recoveryMode() == 0)
        rc = G_PVL->OpAutoSearch(0, sink);
    else if (m_owner->searchKind() == 0)
        rc = G_PVL->OpQuickSearch(disk, part, sink);
    else
        rc = G_PVL->OpCompleteSearch(disk, part, sink);
    // The found count decides where the wizard goes; a failure is told on the page it went to,
    // so it comes after the end. What was found on the other disks stays listed.
    emit sendExecEnd();
    if (rc != 0 && rc != VE_CANCELLED)
        emit sendSearchFail(rc);
}
