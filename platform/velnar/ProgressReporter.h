// Speaks the sink's states for one long engine call: begin, step count, progress, text, end and
// the final result. A null sink makes every report a no-op. Once the sink answers a progress
// report with -1 the reporter remembers it; the work then stops at the next clean point.
#ifndef VELNAR_PROGRESSREPORTER_H
#define VELNAR_PROGRESSREPORTER_H

#include "EngineInterface.h"
#include "jobs/Jobs.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace velnar {

class ProgressReporter {
public:
    static constexpr uint32_t kSteps = 100;

    explicit ProgressReporter(INotifySink *sink) : m_fixed(sink) {}
    // Follows the sink the engine has registered: once it is cleared (under guard) no report
    // reaches it any more, even in the middle of an operation.
    ProgressReporter(INotifySink *const *registered, std::recursive_mutex *guard)
        : m_registered(registered), m_guard(guard)
    {
    }

    // State 1 with the operation's ActionFlag, then state 2 with kSteps.
    void begin(uint32_t actionFlag);
    // Reports the steps up to percent (never backwards), at most 10 steps per report so that an
    // operation always gives at least ten. Returns false once a stop was asked for.
    bool advanceTo(uint32_t percent);
    // Asks the sink, with a report of no steps, whether the work is still wanted; at most every
    // tenth of a second, so that a caller may ask as often as it likes.
    bool stillWanted();
    uint32_t done() const { return m_done; }
    // A job's byte progress mapped onto [from, to] percent; the job stops when asked to.
    jobs::Progress jobProgress(uint32_t from, uint32_t to);
    // Completes the steps (unless stopped) and sends state 4. A stop heard in these reports
    // comes after the operation's work, which stands; cancelled() then keeps the next from its own.
    void end();
    void text(const std::string &line);
    void found(const PartitionInfo &record);
    void restartNeeded();
    void result(int code);

    bool cancelled() const { return m_cancelled; }
    // Every record found() reported.
    const std::vector<PartitionInfo> &finds() const { return m_finds; }

private:
    int send(int state, long a, void *c = nullptr);

    INotifySink *m_fixed = nullptr;
    INotifySink *const *m_registered = nullptr;
    std::recursive_mutex *m_guard = nullptr;
    uint32_t m_done = 0;
    bool m_cancelled = false;
    std::chrono::steady_clock::time_point m_asked;
    std::vector<PartitionInfo> m_finds;
};

} // namespace velnar

#endif // VELNAR_PROGRESSREPORTER_H
