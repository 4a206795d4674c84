/*
 * Starts and stops an animator by adding it to or removing it from the animator thread's list, and
 * carries a frame change from Tick to the handler.
 */
#include "skin/TSkinAnimator.h"

#include "skin/TSkinAnimatorThread.h"

TSkinAnimator::TSkinAnimator() = default;

TSkinAnimator::~TSkinAnimator()
{
    Stop();
}

void TSkinAnimator::Fire()
{
    // Cleared before the handler runs, so a change made meanwhile counts as a new one.
    if (!m_changed.exchange(false))
        return;
    if (OnFrameChanged)
        OnFrameChanged(this);
}

void TSkinAnimator::Disable()
{
    m_enabled = false;
    Stop();
}

bool TSkinAnimator::Running() const
{
    return TSkinAnimatorThread::Contains(const_cast<TSkinAnimator *>(this));
}

void TSkinAnimator::Start()
{
    if (m_enabled && !Running())
        TSkinAnimatorThread::Add(this);
}

void TSkinAnimator::Stop()
{
    TSkinAnimatorThread::Remove(this);
}

void TSkinAnimator::FrameChanged()
{
    // Set before the pending mark: FirePending clears that mark first and then tests Changed, so
    // the other order could lose the change.
    m_changed = true;
    TSkinAnimatorThread::MarkPending();
}
