#pragma once
// The one thread that ticks every running skin animator. It is made by the first start, ends by
// itself after SkinAnimatorIdleMs without animators, and is stopped at unload. It tells the
// main thread of pending frame changes by posting event 2025 to a hook object that lives there;
// event 2024 carries one animator to fire.

#include "base/TFSThread.h"

#include <QEvent>

class QObject;

class TSkinAnimator;

constexpr QEvent::Type kSkinFireAnimatorEvent = QEvent::Type(2024);
constexpr QEvent::Type kSkinFirePendingEvent = QEvent::Type(2025);

// How long the idle thread waits for an animator before it ends; tests shorten it.
extern int SkinAnimatorIdleMs;
constexpr int kSkinAnimatorTickMs = 50;

class TSkinAnimatorThread : public TFSThread
{
public:
    TSkinAnimatorThread();
    ~TSkinAnimatorThread() override;

    // Main thread only.
    static void Add(TSkinAnimator *animator);
    static void Remove(TSkinAnimator *animator);
    // The running thread, or null (ended threads are not counted).
    static TSkinAnimatorThread *Current();
    // Whether the animator is in the list.
    static bool Contains(TSkinAnimator *animator);
    // Set by the animator thread when a Tick changed a frame.
    static void MarkPending();
    // Runs on the main thread for event 2025: fires every animator with a pending change.
    static void FirePending();
    // The object on the main thread that the events go to; null before the first start.
    static QObject *Hook();
    // Ends the thread and frees it with the list and the hook (the unload of the skin units).
    static void StopAll();

protected:
    void Execute() override;

private:
    void Wake();
};

// The event 2024 carries the animator it fires.
class TSkinFireAnimatorEvent : public QEvent
{
public:
    explicit TSkinFireAnimatorEvent(TSkinAnimator *animator);
    ~TSkinFireAnimatorEvent() override;
    TSkinAnimator *Animator;
};
