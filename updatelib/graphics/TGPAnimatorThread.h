#pragma once
// The one thread that steps every animated picture: every 50 ms it ticks the animators and,
// when a frame changed, posts to its wake object on the main thread, which applies the frames
// and tells the handlers there. Idle for 8 seconds with no animators, it ends and frees itself.
//
// StartImageAnimation creates it on demand; StopImageAnimation frees it when its last animator
// goes. Both, and the wake object's dispatch, hold one lock around the global thread, so a
// thread that ends by itself is never freed twice or used after it went.

#include "base/TFSThread.h"
#include "graphics/TGPImageAnimator.h"
#include "graphics/TGPImageList.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

class QObject;
class TGPImage;

class TGPAnimatorThread : public TFSThread
{
public:
    TGPAnimatorThread();
    ~TGPAnimatorThread() override;

    static constexpr int kTickMilliseconds = 50;
    static constexpr int kIdleMilliseconds = 8000;
    // For tests: how long an idle thread waits before it ends (0 restores the 8 seconds).
    static void SetIdleTimeoutForTests(int milliseconds);
    // Message numbers of the wake object (Qt event types QEvent::User + these).
    static constexpr int kMessageCall = 2024;
    static constexpr int kMessageFrameChanged = 2025;

    // Only while not terminating.
    void Add(TGPImageAnimator *animator);
    // Every animator of the image whose handler code is the given one (any with null).
    void Remove(TGPImage *image, TFrameChangedProc code);
    void Clear();
    TGPImageList &List() { return m_list; }

    // Runs on the main thread when the thread posted a frame change: applies the dirty frames
    // and calls their handlers.
    void DispatchFrameChanges();
    QObject *WakeWindow() const { return m_wakeWindow; }

protected:
    void Execute() override;

private:
    void Signal();
    void PostFrameChanged();

    TGPImageList m_list{true};
    QObject *m_wakeWindow = nullptr;
    std::mutex m_eventMutex;
    std::condition_variable m_event;
    bool m_signalled = false;
    std::atomic<bool> m_postPending{false};
    bool m_dispatching = false;
};

// Stops an earlier animation of the image with the same handler, then animates it. None for a
// still image.
TGPImageAnimator *StartImageAnimation(TGPImage *image, const TFrameChangedHandler &handler);
void StopImageAnimation(TGPImage *image, TFrameChangedProc code);
// The thread of the moment, for tests; null when none runs.
TGPAnimatorThread *AnimatorThread();
// Stops and frees the thread with all its animators (the library's unload).
void StopAnimatorThread();
