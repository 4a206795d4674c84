/*
 * Ticks the listed animators on one background thread and passes their frame changes to the main
 * thread. Each pass calls Tick under the list's shared lock; a changed frame sets the pending
 * flag, the loop posts an event to the hook, and FirePending then fires the animators there. The
 * shared state sits in g_state, which the first Add makes and StopAll frees. The list lock or the
 * wake mutex may be taken while g_threadMutex is held, but not the other way round.
 */
#include "skin/TSkinAnimatorThread.h"

#include "skin/TSkinAnimator.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <shared_mutex>
#include <vector>

int SkinAnimatorIdleMs = 8000;

namespace {

// Lives on the main thread; the animator thread's wake-ups arrive here as events.
class AnimatorHook : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == kSkinFirePendingEvent) {
            TSkinAnimatorThread::FirePending();
            return true;
        }
        if (e->type() == kSkinFireAnimatorEvent) {
            TSkinAnimator *animator = static_cast<TSkinFireAnimatorEvent *>(e)->Animator;
            // The animator may have left the list since the event was posted. Contains compares
            // only the pointer and does not read through it.
            if (animator && TSkinAnimatorThread::Contains(animator))
                animator->Fire();
            return true;
        }
        return QObject::event(e);
    }
};

struct AnimatorState
{
    std::shared_mutex listLock;
    std::vector<TSkinAnimator *> animators;
    std::atomic<bool> pending{false};
    std::mutex wakeMutex;
    std::condition_variable wake;
    // Guarded by wakeMutex. It keeps a wake that comes between the list check and the idle wait,
    // which a bare notify would lose.
    bool wakeSignalled = false;
    // Both guarded by g_threadMutex. A thread that ended by itself waits in "ended" until the
    // next start or the unload joins and frees it, so no thread is ever left detached.
    TSkinAnimatorThread *thread = nullptr;
    TSkinAnimatorThread *ended = nullptr;
    AnimatorHook *hook = nullptr;
};

// Plain data: no destructor may run at process exit.
pthread_mutex_t g_threadMutex = PTHREAD_MUTEX_INITIALIZER;
AnimatorState *g_state = nullptr;

class ThreadLock
{
public:
    ThreadLock() { pthread_mutex_lock(&g_threadMutex); }
    ~ThreadLock() { pthread_mutex_unlock(&g_threadMutex); }
};
}

TSkinFireAnimatorEvent::TSkinFireAnimatorEvent(TSkinAnimator *animator)
    : QEvent(kSkinFireAnimatorEvent), Animator(animator)
{
}

TSkinFireAnimatorEvent::~TSkinFireAnimatorEvent() = default;

TSkinAnimatorThread::TSkinAnimatorThread() : TFSThread(false) {}

TSkinAnimatorThread::~TSkinAnimatorThread()
{
    // Terminate comes before Wake because both waits in Execute test Terminated when notified;
    // otherwise the thread could go back to waiting.
    Terminate();
    Wake();
    TerminateAndWait();
}

void TSkinAnimatorThread::Wake()
{
    if (!g_state)
        return;
    std::lock_guard<std::mutex> lock(g_state->wakeMutex);
    g_state->wakeSignalled = true;
    g_state->wake.notify_all();
}

void TSkinAnimatorThread::Add(TSkinAnimator *animator)
{
    if (!g_state) {
        g_state = new AnimatorState;
        // A QObject belongs to the thread that makes it, so the hook receives its events on the
        // thread of this first call.
        g_state->hook = new AnimatorHook;
    }
    {
        // The animator is listed before the thread is looked at. An idle thread then either sees
        // it and goes on, or has already given up its slot and is replaced below.
        std::unique_lock<std::shared_mutex> lock(g_state->listLock);
        if (std::find(g_state->animators.begin(), g_state->animators.end(), animator) == g_state->animators.end())
            g_state->animators.push_back(animator);
    }
    TSkinAnimatorThread *ended = nullptr;
    {
        ThreadLock lock;
        std::swap(ended, g_state->ended);
        if (g_state->thread)
            g_state->thread->Wake();
        else
            g_state->thread = CreateThread<TSkinAnimatorThread>();
    }
    // Freed after the lock is released, because the destructor waits for the thread to end.
    delete ended;
}

void TSkinAnimatorThread::Remove(TSkinAnimator *animator)
{
    if (!g_state)
        return;
    // The exclusive lock waits for a tick pass under way, so the thread no longer ticks the
    // animator once this returns. A Tick must not call this, as it runs under the shared lock.
    std::unique_lock<std::shared_mutex> lock(g_state->listLock);
    auto &list = g_state->animators;
    list.erase(std::remove(list.begin(), list.end(), animator), list.end());
}

TSkinAnimatorThread *TSkinAnimatorThread::Current()
{
    if (!g_state)
        return nullptr;
    ThreadLock lock;
    return g_state->thread;
}

bool TSkinAnimatorThread::Contains(TSkinAnimator *animator)
{
    if (!g_state)
        return false;
    std::shared_lock<std::shared_mutex> lock(g_state->listLock);
    const auto &list = g_state->animators;
    return std::find(list.begin(), list.end(), animator) != list.end();
}

QObject *TSkinAnimatorThread::Hook()
{
    return g_state ? g_state->hook : nullptr;
}

void TSkinAnimatorThread::MarkPending()
{
    if (g_state)
        g_state->pending = true;
}

void TSkinAnimatorThread::FirePending()
{
    // Several events can queue up for one change; the first clears the flag and the rest return
    // here.
    if (!g_state || !g_state->pending.exchange(false))
        return;
    // The handlers run from a copy, without the list lock, because a handler that stops an
    // animator needs that lock exclusively.
    std::vector<TSkinAnimator *> snapshot;
    {
        std::shared_lock<std::shared_mutex> lock(g_state->listLock);
        snapshot = g_state->animators;
    }
    // A handler may stop or free other animators: fire only those still in the list.
    for (TSkinAnimator *animator : snapshot)
        if (Contains(animator) && animator->Changed())
            animator->Fire();
}

void TSkinAnimatorThread::StopAll()
{
    if (!g_state)
        return;
    TSkinAnimatorThread *running = nullptr;
    TSkinAnimatorThread *ended = nullptr;
    {
        ThreadLock lock;
        // With its slot emptied, the thread fails the "thread == this" test in Execute and does
        // not also put itself in "ended".
        std::swap(running, g_state->thread);
        std::swap(ended, g_state->ended);
    }
    // The threads go first, outside the lock: a running one may be waiting for that lock, and it
    // uses the hook and the state until it ends. Its destructor also needs g_state to wake it.
    delete running;
    delete ended;
    delete g_state->hook;
    delete g_state;
    g_state = nullptr;
}

void TSkinAnimatorThread::Execute()
{
    AnimatorState *state = g_state;
    try {
        while (!Terminated()) {
            bool any;
            {
                std::shared_lock<std::shared_mutex> lock(state->listLock);
                any = !state->animators.empty();
                for (TSkinAnimator *animator : state->animators) {
                    if (Terminated())
                        break;
                    animator->Tick();
                }
            }
            std::unique_lock<std::mutex> wakeLock(state->wakeMutex);
            if (any) {
                // Posted on each pass while the flag stays set, so a main thread busy for 200 ms
                // may find about four events.
                if (!Terminated() && state->pending)
                    QCoreApplication::postEvent(state->hook, new QEvent(kSkinFirePendingEvent));
                // Only termination cuts this wait short; a Wake from Add leaves the tick interval
                // as it is.
                state->wake.wait_for(wakeLock, std::chrono::milliseconds(kSkinAnimatorTickMs),
                                     [this] { return Terminated(); });
                continue;
            }
            state->wake.wait_for(wakeLock, std::chrono::milliseconds(SkinAnimatorIdleMs),
                                 [this, state] { return state->wakeSignalled || Terminated(); });
            state->wakeSignalled = false;
            // Add calls Wake, which takes wakeMutex, while it holds g_threadMutex. Keeping
            // wakeMutex while waiting for g_threadMutex would deadlock.
            wakeLock.unlock();
            ThreadLock lock;
            std::shared_lock<std::shared_mutex> listLock(state->listLock);
            // Checked again under both locks, since an animator may have been added after the wait
            // ended.
            if (state->animators.empty() && state->thread == this) {
                state->thread = nullptr;
                state->ended = this;
                Terminate();
            }
        }
    } catch (...) {
        // The loop ends on any failure; the next start makes a new thread.
        ThreadLock lock;
        if (state->thread == this) {
            state->thread = nullptr;
            state->ended = this;
        }
    }
}
