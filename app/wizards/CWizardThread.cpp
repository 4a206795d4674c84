/*
 * Runs one wizard request off the GUI thread: run() queues it and enters commitAndReport() only on
 * 0, so a refused request fails without a commit.
 */
#include "CWizardThread.h"

#include "CGetDiskInfo.h"
#include "Globals.h"
#include "NotifySink.h"

CWizardThread::CWizardThread(QWizard *owner)
    : QThread(nullptr)
    , m_sink(new NotifySink)
    , m_owner(owner)
{
}

CWizardThread::~CWizardThread()
{
    // The engine must never be left holding a sink that is gone.
    wait();
    delete m_sink;
}

void CWizardThread::run()
{
    G_PVL->SetNotifySink(m_sink);
    const int rc = queueRequest();
    if (rc != 0)
        emit AddFail(rc);
    else
        commitAndReport();
    G_PVL->SetNotifySink(nullptr);
}

void CWizardThread::commitAndReport()
{
    const int rc = G_PVL->OpCommit();
    // Reloading comes before either signal, so its receiver finds the cache already renewed.
    G_PVL->refreshAll();
    if (rc != 0)
        emit AddFail(rc);
    else
        emit signalShowFinishPage();
}
