/*
 * Starts the updater beside the application and keeps run() blocked until that process exits.
 */
#include "UpdateThread.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

UpdateThread::UpdateThread()
    : QThread(nullptr)
{
}

void UpdateThread::run()
{
    QProcess::execute(QCoreApplication::applicationDirPath() + QStringLiteral("/Upvane.exe"), QStringList());
}
