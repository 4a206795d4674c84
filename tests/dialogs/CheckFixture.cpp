/*
 * Blocks a check inside the engine call while the hold is set; release() wakes the waiting thread,
 * which then goes on to FakeEngine's own check.
 */
#include "CheckFixture.h"


int CheckHeldEngine::OpCheckPartition(int disk, int part, int mode)
{
    if (queueDuringCheck)
        queueOperation(FakeEngine::Pending{});
    {
        std::unique_lock<std::mutex> lock(m_holdMutex);
        // The condition is tested first, so a check that was not held passes straight through.
        m_released.wait(lock, [this] { return !m_held; });
    }
    return FakeEngine::OpCheckPartition(disk, part, mode);
}

void CheckHeldEngine::hold()
{
    std::lock_guard<std::mutex> lock(m_holdMutex);
    m_held = true;
}

void CheckHeldEngine::release()
{
    {
        std::lock_guard<std::mutex> lock(m_holdMutex);
        m_held = false;
    }
    m_released.notify_all();
}
