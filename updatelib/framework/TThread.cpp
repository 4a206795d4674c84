/*
 * Runs Execute on a system thread that is held at a gate until the object is ready. The
 * constructor creates the thread, and AfterConstruction or Resume opens the gate, which never
 * closes again. The thread procedure then runs Execute, marks the object finished, calls
 * OnTerminate and may delete the object. Destroying it from another thread instead requests
 * termination, opens the gate and joins.
 */
#include "framework/TThread.h"

#include "framework/EThread.h"
#include "framework/SysUtils.h"

#include "Win32Error.h"

#include <system_error>

namespace {
// Plain values: nothing here needs destroying when the library unloads.
std::atomic<TThread::ExceptionHandler> s_exceptionHandler{nullptr};
// Goes up by one as a thread finishes, so a change in the count signals that there is something to
// look at.
std::atomic<uint32_t> s_syncEvent{0};
}

TThread::TThread(bool createSuspended) : m_createSuspended(createSuspended)
{
    StartThread(&TThread::StandardThreadProc);
}

// Starts nothing; until StartThread is called there is no thread to join, and waiting returns at
// once.
TThread::TThread(bool createSuspended, NoThread) : m_createSuspended(createSuspended)
{
}

// The descendant's part is already gone here, so a descendant whose Execute uses its own fields
// must wait in its own destructor.
TThread::~TThread()
{
    // Whoever destroys the object frees it; the thread procedure must not free it again.
    if (std::this_thread::get_id() != m_threadId)
        m_freeOnTerminate = false;
    TerminateAndWait();
}

void TThread::StartThread(ThreadProcedure procedure)
{
    try {
        m_thread = std::thread([this, procedure] {
            {
                std::unique_lock<std::mutex> lock(m_gateMutex);
                // Holding the thread here lets m_threadId be stored and the descendant's
                // constructor finish before the virtual Execute is called.
                m_gate.wait(lock, [this] { return m_gateOpen; });
            }
            // The procedure may free the object: nothing touches this afterwards.
            procedure(this);
        });
        m_threadId = m_thread.get_id();
    } catch (const std::system_error &e) {
        // The C++ library reports an errno value, which must become a Win32 code before its
        // message can be looked up.
        throw EThread(StrFormat("Thread creation error: %s",
                                SysErrorMessage(Win32ErrorFromErrno(e.code().value())).c_str()));
    }
}

void TThread::AfterConstruction()
{
    if (!m_createSuspended)
        OpenGate();
}

void TThread::OpenGate()
{
    {
        // Setting the flag under the mutex keeps the wake-up from slipping between the waiting
        // thread's test and its sleep.
        std::lock_guard<std::mutex> lock(m_gateMutex);
        m_gateOpen = true;
    }
    m_gate.notify_all();
}

void TThread::Resume()
{
    OpenGate();
}

bool TThread::Suspended() const
{
    std::lock_guard<std::mutex> lock(m_gateMutex);
    return !m_gateOpen;
}

void TThread::Terminate()
{
    m_terminated = true;
}

int TThread::WaitFor()
{
    // A thread cannot join itself, so a call from inside gets the current exit code at once.
    // Waiting on a suspended thread blocks until someone resumes it.
    if (m_thread.joinable() && std::this_thread::get_id() != m_threadId)
        m_thread.join();
    return m_exitCode;
}

void TThread::TerminateAndWait()
{
    if (!m_thread.joinable())
        return;
    if (std::this_thread::get_id() == m_threadId) {
        // Freed by its own thread procedure: nobody is left to join it.
        m_thread.detach();
        return;
    }
    // Must come before the gate opens: RunExecute then sees the flag and skips Execute in a thread
    // that never started.
    Terminate();
    OpenGate(); // a thread that never started must still run to its end
    m_thread.join();
}

void TThread::DoTerminate()
{
    if (OnTerminate)
        OnTerminate(this);
}

void TThread::RunExecute()
{
    if (m_terminated)
        return;
    try {
        Execute();
    } catch (...) {
        // An exception leaving a thread would end the process, so it is kept in the object.
        m_fatalException = std::current_exception();
    }
}

void TThread::MarkFinished()
{
    // Set before the count rises, so whoever sees the new count also finds the thread finished.
    m_finished = true;
    s_syncEvent.fetch_add(1);
}

void TThread::StandardThreadProc(TThread *thread)
{
    thread->RunExecute();
    // Both values are copied before OnTerminate, so changes the handler makes to them have no
    // effect on this run.
    const bool freeThread = thread->m_freeOnTerminate;
    const int result = thread->m_returnValue;
    thread->MarkFinished();
    try {
        thread->DoTerminate();
    } catch (...) {
        if (ExceptionHandler handler = s_exceptionHandler)
            handler(std::current_exception());
    }
    thread->m_exitCode = result;
    if (freeThread)
        delete thread;
}

void TThread::SetApplicationExceptionHandler(ExceptionHandler handler)
{
    s_exceptionHandler = handler;
}

TThread::ExceptionHandler TThread::ApplicationExceptionHandler()
{
    return s_exceptionHandler;
}

uint32_t TThread::SyncEventCount()
{
    return s_syncEvent;
}
