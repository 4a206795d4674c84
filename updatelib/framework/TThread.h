#pragma once
// A thread object with a two-phase start: the constructor makes the system thread held at a
// gate, and AfterConstruction (run by CreateThread once the most derived constructor is done)
// opens the gate unless the thread was created suspended. Execute never runs on a half-built
// object that way.
//
// A descendant whose own members are used by Execute should call TerminateAndWait first in its
// destructor: C++ tears the derived part down before ~TThread could wait.

#include "framework/TObject.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class TThread : public TObject
{
public:
    typedef void (*ThreadProcedure)(TThread *thread);
    typedef void (*ExceptionHandler)(std::exception_ptr error);

    explicit TThread(bool createSuspended);
    ~TThread() override;

    void AfterConstruction();
    void Resume();
    void Terminate();
    // Waits for the thread procedure to end and returns the thread's return value.
    int WaitFor();
    void TerminateAndWait();

    bool Terminated() const { return m_terminated; }
    bool Finished() const { return m_finished; }
    bool Suspended() const;
    bool FreeOnTerminate() const { return m_freeOnTerminate; }
    void SetFreeOnTerminate(bool value) { m_freeOnTerminate = value; }
    int ReturnValue() const { return m_returnValue; }
    // What escaped Execute, or null.
    std::exception_ptr FatalException() const { return m_fatalException; }
    std::thread::id ThreadID() const { return m_threadId; }

    // Told on the thread itself when the thread procedure ends.
    std::function<void(TThread *sender)> OnTerminate;

    // The application's handler for exceptions nobody else can take, or null.
    static void SetApplicationExceptionHandler(ExceptionHandler handler);
    static ExceptionHandler ApplicationExceptionHandler();
    // Set each time a thread finishes; waiters compare the count they saw before.
    static uint32_t SyncEventCount();

protected:
    struct NoThread {};
    // For descendants with a thread procedure of their own: no system thread is made here;
    // the descendant calls StartThread.
    TThread(bool createSuspended, NoThread);
    // Makes the system thread, held at the gate; raises EThread when the system refuses.
    void StartThread(ThreadProcedure procedure);

    virtual void Execute() = 0;
    virtual void DoTerminate();
    void SetReturnValue(int value) { m_returnValue = value; }

    // Steps of a thread procedure.
    void RunExecute();
    void MarkFinished();
    void SetExitCode(int code) { m_exitCode = code; }

private:
    static void StandardThreadProc(TThread *thread);
    void OpenGate();

    bool m_createSuspended;
    std::thread m_thread;
    std::thread::id m_threadId;
    mutable std::mutex m_gateMutex;
    std::condition_variable m_gate;
    bool m_gateOpen = false;
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_freeOnTerminate{false};
    std::atomic<int> m_returnValue{0};
    int m_exitCode = 0;
    std::exception_ptr m_fatalException;
};

// Builds a thread object and completes its start; a failed start leaves no object.
template <class T, class... Args>
T *CreateThread(Args &&...args)
{
    T *thread = new T(std::forward<Args>(args)...);
    thread->AfterConstruction();
    return thread;
}
