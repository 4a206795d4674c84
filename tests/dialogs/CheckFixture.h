#ifndef CHECKFIXTURE_H
#define CHECKFIXTURE_H

#include "DialogFixture.h"


#include <condition_variable>
#include <memory>
#include <mutex>

// The engine double whose file-system check can be held inside the engine until the test lets
// it go, and which can queue an operation of its own while it checks (as an engine that
// schedules a boot-time check does).
class CheckHeldEngine : public FakeEngine
{
public:
    int OpCheckPartition(int disk, int part, int mode) override;

    void hold();
    void release();
    bool queueDuringCheck = false;

private:
    std::mutex m_holdMutex;
    std::condition_variable m_released;
    bool m_held = false;
};

// The fixture over CheckHeldEngine; a check still held is let go before the engine goes.
struct CheckEngineFixture : BasicDialogFixture<CheckHeldEngine> {
    ~CheckEngineFixture() { engine.release(); }
};

#endif // CHECKFIXTURE_H
