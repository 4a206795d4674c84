#include "graphics/TGPAnimatorThread.h"

#include "graphics/TGPImage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <chrono>
#include <type_traits>
#include <vector>

namespace {

// Guards g_thread. Trivially destructible, so it needs no exit-time destructor.
std::mutex g_threadLock;
static_assert(std::is_trivially_destructible<std::mutex>::value, "the lock must need no destructor");
TGPAnimatorThread *g_thread = nullptr;
std::atomic<int> g_idleMilliseconds{TGPAnimatorThread::kIdleMilliseconds};

QEvent::Type MessageType(int message)
{
    return QEvent::Type(QEvent::User + message);
}

// What a kMessageCall event carries: a routine to run on the main thread.
class CallEvent : public QEvent
{
public:
    CallEvent(void (*code)(void *), void *data) : QEvent(MessageType(TGPAnimatorThread::kMessageCall)), Code(code), Data(data) {}
    void (*Code)(void *);
    void *Data;
};

// Lives on the main thread; the animator thread reaches it only by posting events.
class AnimatorWakeWindow : public QObject
{
public:
    explicit AnimatorWakeWindow(TGPAnimatorThread *owner) : m_owner(owner) {}

    bool event(QEvent *e) override
    {
        if (e->type() == MessageType(TGPAnimatorThread::kMessageFrameChanged)) {
            // The owner may have gone since the post; only the registered thread is alive.
            TGPAnimatorThread *owner = nullptr;
            {
                std::lock_guard<std::mutex> lock(g_threadLock);
                if (g_thread == m_owner && !m_owner->Terminated())
                    owner = m_owner;
            }
            if (owner)
                owner->DispatchFrameChanges();
            return true;
        }
        if (e->type() == MessageType(TGPAnimatorThread::kMessageCall)) {
            auto *call = static_cast<CallEvent *>(e);
            bool alive;
            {
                std::lock_guard<std::mutex> lock(g_threadLock);
                alive = g_thread == m_owner && !m_owner->Terminated();
            }
            if (alive && call->Code)
                call->Code(call->Data);
            return true;
        }
        return QObject::event(e);
    }

private:
    TGPAnimatorThread *m_owner;
};

// Takes the thread out of the global under the lock; the caller frees it outside the lock,
// since its end may wait for the thread, which may want the lock.
TGPAnimatorThread *TakeThread()
{
    TGPAnimatorThread *thread = g_thread;
    g_thread = nullptr;
    return thread;
}

} // namespace

TGPAnimatorThread::TGPAnimatorThread() : TFSThread(true)
{
    m_wakeWindow = new AnimatorWakeWindow(this);
    if (QCoreApplication *app = QCoreApplication::instance())
        m_wakeWindow->moveToThread(app->thread());
}

TGPAnimatorThread::~TGPAnimatorThread()
{
    SetFreeOnTerminate(false);
    Terminate();
    Signal();
    TerminateAndWait();
    // Frame-change events still queued for the window go with it. Inside its own dispatch (a
    // handler stopped the last animation) the window must outlive the event it is handling, and
    // from another thread it goes through its own event loop; without an application no event
    // can be pending or delivered, so it goes at once.
    if (!QCoreApplication::instance() || (QThread::currentThread() == m_wakeWindow->thread() && !m_dispatching))
        delete m_wakeWindow;
    else
        m_wakeWindow->deleteLater();
    m_list.BeginWrite();
    m_list.Clear();
    m_list.EndWrite();
}

void TGPAnimatorThread::Signal()
{
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        m_signalled = true;
    }
    m_event.notify_all();
}

void TGPAnimatorThread::Add(TGPImageAnimator *animator)
{
    if (Terminated() || !animator)
        return;
    m_list.BeginWrite();
    animator->SetList(&m_list);
    m_list.Add(animator);
    m_list.EndWrite();
    if (Suspended())
        Resume();
    else
        Signal();
}

void TGPAnimatorThread::Remove(TGPImage *image, TFrameChangedProc code)
{
    m_list.BeginWrite();
    for (int i = m_list.Count() - 1; i >= 0; --i) {
        TGPImageAnimator *a = m_list.Items(i);
        if (a->Image() == image && (!code || a->OnFrameChanged.Code == code))
            m_list.Delete(i);
    }
    m_list.EndWrite();
}

void TGPAnimatorThread::Clear()
{
    if (Terminated())
        return;
    m_list.BeginWrite();
    m_list.Clear();
    m_list.EndWrite();
}

void TGPAnimatorThread::PostFrameChanged()
{
    QCoreApplication *app = QCoreApplication::instance();
    // One post at a time: a busy main thread must not pile events up.
    if (!app || m_postPending.exchange(true))
        return;
    QCoreApplication::postEvent(m_wakeWindow, new QEvent(MessageType(kMessageFrameChanged)));
}

void TGPAnimatorThread::DispatchFrameChanges()
{
    m_postPending = false;
    m_dispatching = true;
    std::vector<std::pair<TGPImageAnimator *, TFrameChangedHandler>> changed;
    m_list.BeginRead();
    for (int i = 0; i < m_list.Count(); ++i) {
        TGPImageAnimator *a = m_list.Items(i);
        if (a->FrameDirty() && a->OnFrameChanged.Code) {
            a->ApplyFrame();
            changed.emplace_back(a, a->OnFrameChanged);
        }
    }
    m_list.SetChangesPending(false);
    m_list.EndRead();
    // Handlers run outside the locks, since they may stop animations (and so free this thread);
    // each is called only while its animator is still in the list of the living thread.
    for (const auto &entry : changed) {
        bool threadAlive, animatorAlive = false;
        {
            std::lock_guard<std::mutex> lock(g_threadLock);
            threadAlive = g_thread == this;
            if (threadAlive) {
                m_list.BeginRead();
                animatorAlive = m_list.IndexOf(entry.first) >= 0;
                m_list.EndRead();
            }
        }
        if (!threadAlive)
            return; // freed by a handler: no member may be touched any more
        if (animatorAlive)
            entry.second.Code(entry.second.Data, entry.first);
    }
    bool alive;
    {
        std::lock_guard<std::mutex> lock(g_threadLock);
        alive = g_thread == this;
    }
    if (alive)
        m_dispatching = false;
}

void TGPAnimatorThread::Execute()
{
    try {
        while (!Terminated()) {
            m_list.BeginRead();
            const bool busy = m_list.Count() > 0;
            if (busy)
                for (int i = 0; i < m_list.Count() && !Terminated(); ++i)
                    m_list.Items(i)->Tick();
            m_list.EndRead();
            if (busy) {
                if (Terminated())
                    break;
                if (m_list.ChangesPending())
                    PostFrameChanged();
                std::unique_lock<std::mutex> lock(m_eventMutex);
                m_event.wait_for(lock, std::chrono::milliseconds(kTickMilliseconds), [this] { return Terminated(); });
                continue;
            }
            {
                std::unique_lock<std::mutex> lock(m_eventMutex);
                m_event.wait_for(lock, std::chrono::milliseconds(g_idleMilliseconds.load()),
                                 [this] { return m_signalled || Terminated(); });
            }
            {
                std::lock_guard<std::mutex> lock(g_threadLock);
                m_list.BeginRead();
                const bool empty = m_list.Count() == 0;
                m_list.EndRead();
                if (empty && !Terminated()) {
                    Terminate();
                    // Still registered: nobody else will free it, so it frees itself.
                    if (g_thread == this) {
                        g_thread = nullptr;
                        SetFreeOnTerminate(true);
                    }
                }
            }
            std::lock_guard<std::mutex> lock(m_eventMutex);
            m_signalled = false;
        }
    } catch (...) {
    }
}

void TGPAnimatorThread::SetIdleTimeoutForTests(int milliseconds)
{
    g_idleMilliseconds = milliseconds > 0 ? milliseconds : kIdleMilliseconds;
}

TGPImageAnimator *StartImageAnimation(TGPImage *image, const TFrameChangedHandler &handler)
{
    StopImageAnimation(image, handler.Code);
    auto *animator = new TGPImageAnimator(image);
    if (!animator->Animated()) {
        delete animator;
        return nullptr;
    }
    animator->OnFrameChanged = handler;
    std::lock_guard<std::mutex> lock(g_threadLock);
    if (!g_thread)
        g_thread = CreateThread<TGPAnimatorThread>();
    g_thread->Add(animator);
    return animator;
}

void StopImageAnimation(TGPImage *image, TFrameChangedProc code)
{
    TGPAnimatorThread *doomed = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_threadLock);
        if (!g_thread || g_thread->Terminated())
            return;
        g_thread->Remove(image, code);
        g_thread->List().BeginRead();
        const bool empty = g_thread->List().Count() == 0;
        g_thread->List().EndRead();
        if (empty)
            doomed = TakeThread();
    }
    delete doomed;
}

TGPAnimatorThread *AnimatorThread()
{
    std::lock_guard<std::mutex> lock(g_threadLock);
    return g_thread;
}

void StopAnimatorThread()
{
    TGPAnimatorThread *doomed;
    {
        std::lock_guard<std::mutex> lock(g_threadLock);
        doomed = TakeThread();
    }
    delete doomed;
}
