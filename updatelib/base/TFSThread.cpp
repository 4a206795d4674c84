/*
 * Starts the thread from the constructor and, on that thread, runs the body, the termination
 * notice and the finish in a fixed order.
 */
#include "base/TFSThread.h"

TFSThread::TFSThread(bool createSuspended) : TThread(createSuspended, NoThread{})
{
    StartThread(&TFSThread::ThreadProc);
}

TFSThread::~TFSThread()
{
    // Cleared before the wait, so that ThreadProc, reading it later, does not also delete the
    // object being destroyed.
    SetFreeOnTerminate(false);
    TerminateAndWait();
}

void TFSThread::DoTerminate()
{
    try {
        TThread::DoTerminate();
    } catch (...) {
        if (ExceptionHandler handler = ApplicationExceptionHandler())
            handler(std::current_exception());
    }
}

void TFSThread::ThreadProc(TThread *thread)
{
    auto *self = static_cast<TFSThread *>(thread);
    self->RunExecute();
    // Read before the notification, so a listener cannot change the exit code.
    const int result = self->ReturnValue();
    try {
        self->DoTerminate();
    } catch (...) {
        // A descendant's DoTerminate may still throw; the thread ends in order regardless.
    }
    self->MarkFinished();
    self->SetExitCode(result);
    if (self->FreeOnTerminate())
        delete self;
}
