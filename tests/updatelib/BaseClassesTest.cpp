/*
 * Checks the list, file stream and thread base classes of the update library through their public
 * behaviour. The list tests read a log that the items write when they are freed, which makes
 * ownership and the order of events visible. The stream tests work in a temporary folder and
 * compare positions, bytes and error texts. The thread tests hand a function to a small subclass
 * and use promises and flags to see what ran, when it ended and where an exception went.
 */
#include "TempFolder.h"

#include "base/FSClasses.h"
#include "framework/EFCreateError.h"
#include "framework/EFOpenError.h"
#include "framework/EListError.h"
#include "framework/EReadError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <unistd.h>

namespace {

// Records what happened to it in a log the test owns.
class Tracked : public TObject
{
public:
    Tracked(std::string name, std::vector<std::string> &log) : m_name(std::move(name)), m_log(log) {}
    ~Tracked() override { m_log.push_back("freed " + m_name); }
    const std::string &name() const { return m_name; }

private:
    std::string m_name;
    // A reference, so the log has to outlive every item; the tests declare it before the items and
    // lists.
    std::vector<std::string> &m_log;
};

TEST(TFSObjectList, OwningListFreesDeletedItemsButNotExtractedOnes)
{
    std::vector<std::string> log;
    auto *kept = new Tracked("kept", log);
    {
        TFSObjectList list(true);
        list.OnNotify = [&log](TObject *item, TListNotification action) {
            // Indexed by the notification's numeric value, so the order of these names has to
            // match the enumeration.
            static const char *names[] = {"added", "extracted", "deleted"};
            log.push_back(std::string(names[action]) + " " + static_cast<Tracked *>(item)->name());
        };
        list.Add(new Tracked("a", log));
        list.Add(kept);
        list.Add(new Tracked("b", log));
        // Extracting hands the item back to the caller: the list reports it but does not free it,
        // which is why the test deletes it at the end.
        EXPECT_EQ(list.Extract(kept), kept);
        list.Delete(0);
        EXPECT_EQ(list.Count(), 1);
    }
    // The listener hears of a deletion before the item is freed; the list frees what it
    // still holds when it goes.
    EXPECT_EQ(log, (std::vector<std::string>{"added a", "added kept", "added b", "extracted kept",
                                             "deleted a", "freed a", "deleted b", "freed b"}));
    delete kept;
}

TEST(TFSObjectList, NonOwningListLeavesItemsAlive)
{
    std::vector<std::string> log;
    // Lives on the stack, so a list that freed it would corrupt memory as well as write to the
    // log.
    Tracked item("x", log);
    {
        TFSObjectList list(false);
        list.Add(&item);
        list.Delete(0);
        // Added again so that the list's destructor is tested with an item in it, not only
        // Delete().
        list.Add(&item);
    }
    EXPECT_TRUE(log.empty());
}

TEST(TFSObjectList, RefusesIndicesOutsideTheList)
{
    TFSObjectList list(true);
    EXPECT_THROW(list.Delete(0), EListError);
    EXPECT_THROW(list.Items(-1), EListError);
}

TEST(TFSEventList, KeepsListenersInOrderAndChecksTheIndex)
{
    int a = 0, b = 0;
    TFSEventList list;
    // Only the two addresses matter here. Swapping them in the second entry shows that Code and
    // Data are kept apart.
    list.Add(TMethod{&a, &b});
    list.Add(TMethod{&b, &a});
    EXPECT_EQ(list.Items(1).Code, &b);
    EXPECT_EQ(list.Items(1).Data, &a);
    EXPECT_THROW(list.Items(2), EListError);
    // Remove() returns the index at which the entry was found, here the first.
    EXPECT_EQ(list.Remove(TMethod{&a, &b}), 0);
    EXPECT_EQ(list.Count(), 1);
}

TEST(TWideFileStream, WritesSeeksFromEveryOriginAndReadsBack)
{
    TempFolder tmp;
    // The stream takes a wide DOS-style name, so the temporary path is converted before use.
    const WideString name = AnsiToWide(tmp.dosPath("data.bin"));
    {
        // The scope closes the writer before the file is opened again with writing by others
        // denied.
        TWideFileStream out(name, fmCreate);
        out.WriteBuffer("0123456789", 10);
        EXPECT_EQ(out.GetSize(), 10);
    }
    TWideFileStream in(name, fmOpenRead | fmShareDenyWrite);
    char buf[4] = {};
    // Ten bytes less three gives position 7, which leaves "789": the read of four returns three
    // and does not throw.
    EXPECT_EQ(in.Seek(int64_t(-3), TSeekOrigin::soEnd), 7);
    EXPECT_EQ(in.Read(buf, 4), 3) << "a short read at the end";
    EXPECT_EQ(std::string(buf, 3), "789");
    // The offset's type picks the overload: a 32-bit offset goes with the older origin constants,
    // a 64-bit one with TSeekOrigin. From 2, three further is 5, where the next two bytes are
    // "56".
    EXPECT_EQ(in.Seek(int32_t(2), soFromBeginning), 2);
    EXPECT_EQ(in.Seek(int64_t(3), TSeekOrigin::soCurrent), 5);
    in.ReadBuffer(buf, 2);
    EXPECT_EQ(std::string(buf, 2), "56");
    // One byte is left at position 9. Unlike Read(), ReadBuffer() has to deliver the full count,
    // so it throws.
    in.SetPosition(9);
    EXPECT_THROW(in.ReadBuffer(buf, 2), EReadError);
}

TEST(TWideFileStream, FailuresNameTheExpandedFileAndTheReason)
{
    TempFolder tmp;
    char previous[4096];
    ASSERT_TRUE(::getcwd(previous, sizeof(previous)));
    ASSERT_EQ(::chdir(tmp.path().c_str()), 0);
    // Restores the working directory on every way out, including the early return of a failed
    // ASSERT. It is declared after tmp and so runs first, and the folder is no longer the current
    // one when tmp is destroyed.
    struct Back { const char *dir; ~Back() { if (::chdir(dir) != 0) {} } } back{previous};
    try {
        // Opened by a relative name, while the message has to show the full DOS path.
        TWideFileStream s(u"missing.xml", fmOpenRead);
        FAIL() << "opened a missing file";
    } catch (const EFOpenError &e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + tmp.dosPath("missing.xml")
                                   + "\". The system cannot find the file specified.");
    }
    tmp.makeFolder("sub");
    EXPECT_THROW(TWideFileStream(u"nofolder\\new.xml", fmCreate), EFCreateError);
    EXPECT_THROW(TWideFileStream(u"sub", fmOpenRead), EFOpenError) << "a folder is not a file";

    TempFolder::write(tmp.file("f.txt"), "x");
    // Access 3 and sharing above 4 have no meaning; they must not open anything.
    EXPECT_THROW(TWideFileStream(u"f.txt", 3), EFOpenError);
    EXPECT_THROW(TWideFileStream(u"f.txt", 0x50), EFOpenError);
}

// A thread whose work is given by the test.
class TestThread : public TFSThread
{
public:
    // The base is created suspended, so a test can set OnTerminate before Resume() lets the work
    // start.
    TestThread(std::function<void()> work, std::promise<void> *freed = nullptr)
        : TFSThread(true), m_work(std::move(work)), m_freed(freed)
    {
    }
    ~TestThread() override
    {
        // Has to happen in this destructor: m_work is destroyed before the base class, and
        // Execute() may still be using it. The promise is fulfilled only after the wait.
        TerminateAndWait();
        if (m_freed)
            m_freed->set_value();
    }
    using TThread::SetReturnValue;

protected:
    void Execute() override { m_work(); }

private:
    std::function<void()> m_work;
    std::promise<void> *m_freed;
};

TEST(TFSThread, ExceptionFromExecuteIsKeptNotFatal)
{
    TestThread thread([] { throw std::runtime_error("disk on fire"); });
    // Starts as true so that a listener that is never called fails the check below.
    bool finishedDuringNotification = true;
    thread.OnTerminate = [&](TThread *sender) { finishedDuringNotification = sender->Finished(); };
    thread.Resume();
    thread.WaitFor();
    ASSERT_TRUE(thread.FatalException());
    try {
        std::rethrow_exception(thread.FatalException());
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "disk on fire");
    }
    EXPECT_FALSE(finishedDuringNotification) << "listeners are told before Finished is set";
    EXPECT_TRUE(thread.Finished());
}

TEST(TFSThread, CreatedSuspendedWaitsForResumeAndReturnsItsValue)
{
    std::atomic<bool> ran{false};
    // Declared before the object is made, because the work captures the variable by reference and
    // reads it only after Resume(), when it holds the thread.
    TestThread *thread = nullptr;
    thread = new TestThread([&] {
        ran = true;
        thread->SetReturnValue(7);
    });
    EXPECT_TRUE(thread->Suspended());
    EXPECT_FALSE(ran);
    thread->Resume();
    EXPECT_EQ(thread->WaitFor(), 7);
    EXPECT_TRUE(ran);
    delete thread;
}

TEST(TFSThread, FreeOnTerminateSetByTheListenerFreesTheThread)
{
    std::promise<void> freed;
    auto *thread = new TestThread([] {}, &freed);
    thread->OnTerminate = [](TThread *sender) { sender->SetFreeOnTerminate(true); };
    // The object may be gone as soon as this returns, so the test waits on the promise and does
    // not touch the pointer again.
    thread->Resume();
    EXPECT_EQ(freed.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

TEST(TFSThread, DestroyingAnUnstartedThreadSkipsExecute)
{
    bool ran = false;
    {
        // Destroyed without Resume(), which has to end the thread without running its work.
        TestThread thread([&] { ran = true; });
    }
    EXPECT_FALSE(ran);
}

// Points at the running test's promise, since RecordHandled() receives nothing but the exception.
// It has to be set before the handler is installed.
std::promise<std::string> *g_handled = nullptr;
void RecordHandled(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        g_handled->set_value(e.what());
    }
}

TEST(TFSThread, ExceptionFromTheListenerGoesToTheApplicationHandler)
{
    std::promise<std::string> handled;
    g_handled = &handled;
    TThread::SetApplicationExceptionHandler(&RecordHandled);
    {
        TestThread thread([] {});
        thread.OnTerminate = [](TThread *) { throw std::runtime_error("listener failed"); };
        thread.Resume();
        thread.WaitFor();
        EXPECT_TRUE(thread.Finished()) << "the thread still ends in order";
    }
    // Takes the handler out again before the promise it writes to goes out of scope.
    TThread::SetApplicationExceptionHandler(nullptr);
    auto result = handled.get_future();
    // A wait of zero seconds: the handler has to have run by the time the thread object is gone.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(result.get(), "listener failed");
}

} // namespace
