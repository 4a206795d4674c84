#include "CCommitThread.h"

#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "Globals.h"
#include "NotifySink.h"

CCommitThread::CCommitThread()
    : QThread(nullptr)
    , m_notifySink(new NotifySink())
{
}

CCommitThread::~CCommitThread()
{
    // The engine may still hold the sink while a commit runs.
    wait();
    delete m_notifySink;
}

void CCommitThread::run()
{
    G_PVL->SetNotifySink(m_notifySink);
    const int rc = G_PVL->OpCommit();
    m_commitResult = rc;
    G_LogInfo.info(QStringLiteral("G_PVL->OpCommit() [ret]= %1").arg(rc));
    emit sendFinish();
    G_PVL->SetNotifySink(nullptr);
}
