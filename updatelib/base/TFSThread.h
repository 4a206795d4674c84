#pragma once
// The library's thread class. Its own thread procedure tells listeners of the end (DoTerminate)
// before Finished is set, so whoever polls Finished knows the notification is over, and it reads
// the free-on-terminate flag only after that, so a listener may still change it.

#include "framework/TThread.h"

class TFSThread : public TThread
{
public:
    explicit TFSThread(bool createSuspended);
    ~TFSThread() override;

protected:
    // An exception from the termination notification goes to the application's handler when
    // one is installed, and is dropped otherwise: it must not end the process.
    void DoTerminate() override;

private:
    static void ThreadProc(TThread *thread);
};
