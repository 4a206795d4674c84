#pragma once
// The base of things a skin animates. The global animator thread calls Tick about every 50 ms
// on its own thread; a Tick that moves to another frame calls FrameChanged, and the change is
// then fired on the main thread, where the handler runs.

#include "framework/TObject.h"

#include <atomic>
#include <functional>

class TSkinAnimator : public TObject
{
public:
    TSkinAnimator();
    // Stops first, so the thread never ticks a half-destroyed animator.
    ~TSkinAnimator() override;

    // On the main thread: calls the handler once when the frame changed, then clears the change.
    virtual void Fire();
    // On the animator thread, under the list's read lock.
    virtual void Tick() = 0;
    // Stops the animator and keeps it from starting again.
    virtual void Disable();

    // Joins the animator thread's list when enabled and not running, making the thread if needed.
    void Start();
    void Stop();

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    bool Running() const;
    bool Changed() const { return m_changed; }

    std::function<void(TSkinAnimator *sender)> OnFrameChanged;

protected:
    // For Tick: the frame changed; the main thread hears of it with the next wake-up.
    void FrameChanged();

private:
    bool m_enabled = true;
    std::atomic<bool> m_changed{false};
};
