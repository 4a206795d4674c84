// The skin animator framework: one thread ticks the running animators, frame changes are fired
// on the main thread through posted events, and the thread goes away when nothing runs.

#include "skin/TSkinAnimator.h"
#include "skin/TSkinAnimatorThread.h"

#include <QApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// An application for one test, unless one is already there: other tests of the suite
// make and end their own.
class ScopedApplication
{
public:
    ScopedApplication()
    {
        static int argc = 1;
        static char name[] = "tests_updatelib";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            m_app.reset(new QApplication(argc, argv));
    }
    bool HasWidgets() const { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

private:
    std::unique_ptr<QApplication> m_app;
};

template <class Condition>
bool WaitUntil(Condition condition, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Changes its frame every second tick.
class TwoTickAnimator : public TSkinAnimator
{
public:
    void Tick() override
    {
        if (++ticks % 2 == 0)
            FrameChanged();
    }
    std::atomic<int> ticks{0};
};

class SkinAnimator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app.reset(new ScopedApplication);
        m_idle = SkinAnimatorIdleMs;
    }
    void TearDown() override
    {
        // The hook object goes before the application.
        TSkinAnimatorThread::StopAll();
        SkinAnimatorIdleMs = m_idle;
        m_app.reset();
    }

private:
    std::unique_ptr<ScopedApplication> m_app;
    int m_idle = 0;
};

TEST_F(SkinAnimator, FrameChangesAreFiredOnTheMainThread)
{
    TwoTickAnimator animator;
    std::vector<QThread *> firedOn;
    animator.OnFrameChanged = [&](TSkinAnimator *sender) {
        EXPECT_EQ(sender, &animator);
        firedOn.push_back(QThread::currentThread());
    };
    animator.Start();
    ASSERT_TRUE(animator.Running());
    ASSERT_NE(TSkinAnimatorThread::Current(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return firedOn.size() >= 2; }));
    for (QThread *thread : firedOn)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    // Each firing answers a change: never more firings than frame changes.
    EXPECT_LE(int(firedOn.size()), animator.ticks / 2);

    animator.Stop();
    EXPECT_FALSE(animator.Running());
    const int ticks = animator.ticks;
    // A stopped animator is not ticked any more (give the thread a few rounds to show it).
    WaitUntil([] { return false; }, 3 * kSkinAnimatorTickMs);
    EXPECT_EQ(animator.ticks, ticks);
}

TEST_F(SkinAnimator, FireCallsTheHandlerOncePerChange)
{
    // Not started: Fire works on the change flag alone.
    class Manual : public TSkinAnimator
    {
    public:
        void Tick() override {}
        void Change() { FrameChanged(); }
    } animator;
    int calls = 0;
    animator.OnFrameChanged = [&](TSkinAnimator *) { ++calls; };
    animator.Fire();
    EXPECT_EQ(calls, 0);
    animator.Change();
    animator.Fire();
    animator.Fire();
    EXPECT_EQ(calls, 1);
}

TEST_F(SkinAnimator, Event2024FiresTheAnimatorItCarriesWhileItRuns)
{
    // Never ticked into a change by itself.
    class Manual : public TSkinAnimator
    {
    public:
        void Tick() override {}
        void Change() { FrameChanged(); }
    } animator, stopped;
    int fired = 0;
    animator.OnFrameChanged = [&](TSkinAnimator *) { ++fired; };
    stopped.OnFrameChanged = [&](TSkinAnimator *) { fired += 100; };
    animator.Start();
    ASSERT_NE(TSkinAnimatorThread::Hook(), nullptr);
    animator.Change();
    stopped.Change();
    QCoreApplication::postEvent(TSkinAnimatorThread::Hook(), new TSkinFireAnimatorEvent(&stopped));
    QCoreApplication::postEvent(TSkinAnimatorThread::Hook(), new TSkinFireAnimatorEvent(&animator));
    QCoreApplication::sendPostedEvents(TSkinAnimatorThread::Hook());
    // The stopped one is no animator of the thread's: a stale pointer in an event is ignored.
    EXPECT_EQ(fired, 1);
}

TEST_F(SkinAnimator, DisabledAnimatorsDoNotStart)
{
    TwoTickAnimator animator;
    animator.Disable();
    animator.Start();
    EXPECT_FALSE(animator.Running());
    EXPECT_EQ(TSkinAnimatorThread::Current(), nullptr);
}

TEST_F(SkinAnimator, IdleThreadEndsAndANewStartMakesAnother)
{
    SkinAnimatorIdleMs = 50;
    {
        TwoTickAnimator first;
        first.Start();
        ASSERT_NE(TSkinAnimatorThread::Current(), nullptr);
    }  // freeing a running animator stops it
    ASSERT_TRUE(WaitUntil([] { return TSkinAnimatorThread::Current() == nullptr; }));

    TwoTickAnimator second;
    int fired = 0;
    second.OnFrameChanged = [&](TSkinAnimator *) { ++fired; };
    second.Start();
    ASSERT_NE(TSkinAnimatorThread::Current(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return fired > 0; }));
}

TEST_F(SkinAnimator, StoppingAllEndsTheThreadWhileAnimatorsRun)
{
    TwoTickAnimator animator;
    animator.Start();
    ASSERT_TRUE(WaitUntil([&] { return animator.ticks > 0; }));
    const auto before = std::chrono::steady_clock::now();
    TSkinAnimatorThread::StopAll();
    // The thread is woken, not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_EQ(TSkinAnimatorThread::Current(), nullptr);
    EXPECT_FALSE(animator.Running());
}
}
