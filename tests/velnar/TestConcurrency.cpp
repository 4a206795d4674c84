// A commit on a worker thread while the GUI thread keeps asking: answers keep coming, changes
// are refused until the commit ends, and a sink cleared mid-commit hears nothing more.
#include "CommitCheck.h"
#include "Engine.h"
#include "EngineHelpers.h"
#include "ImageBuilder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using velnar::Engine;

namespace {

// Holds the committing thread inside its first progress report until the test lets it go.
class GateSink : public INotifySink {
public:
    int OnStateChanged(int state, long, long, void *) override
    {
        std::unique_lock<std::mutex> lock(m);
        ++calls;
        if (state == Nt_OpProgress && !inside) {
            inside = true;
            cv.notify_all();
            cv.wait(lock, [this] { return released; });
        }
        return 0;
    }
    void waitInside()
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return inside; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m);
        released = true;
        cv.notify_all();
    }
    int callCount()
    {
        std::lock_guard<std::mutex> lock(m);
        return calls;
    }

private:
    std::mutex m;
    std::condition_variable cv;
    bool inside = false;
    bool released = false;
    int calls = 0;
};

} // namespace

TEST(Concurrency, QuestionsAreAnsweredWhileAWorkerCommits)
{
    ImageBuilder img(262144);
    img.sfdisk("start=2048, size=65536, type=6\nstart=67584, size=65536, type=7\n");
    Engine engine({img.path()});
    const RemovePartitionParam shred{1, L_LOW};
    ASSERT_EQ(engine.OpAddRemove(0, 1, &shred), VE_OK);
    const std::string queued = describe(engine, 0);

    GateSink sink;
    engine.SetNotifySink(&sink);
    int result = 1;
    std::thread worker([&] { result = commitChecked(engine); });
    sink.waitInside();

    // The worker is in the middle of the operation: the GUI thread still gets whole answers...
    EXPECT_EQ(describe(engine, 0), queued);
    EXPECT_EQ(engine.OpGetPendingCount(), 1);
    uint32_t letters = 0;
    EXPECT_EQ(engine.OpGetAvailableDriveLetters(&letters), VE_OK);
    // ...and cannot change what is being carried out.
    EXPECT_EQ(engine.OpAddSetActive(0, 2, 1), VE_EBUSY);
    EXPECT_EQ(engine.OpDiscardAll(), VE_EBUSY);
    EXPECT_EQ(engine.OpUndo(), VE_EBUSY);
    EXPECT_EQ(engine.OpCommit(), VE_EBUSY);

    sink.release();
    engine.SetNotifySink(nullptr);
    const int heard = sink.callCount();
    worker.join();
    EXPECT_EQ(sink.callCount(), heard);
    EXPECT_EQ(result, VE_OK);
    EXPECT_EQ(engine.OpGetPendingCount(), 0);
    EXPECT_EQ(img.dump().size(), 1u) << img.dumpText();
}
