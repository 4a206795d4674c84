/*
 * Tells a sink how a long call is going, as numbered states, and heeds its answers. Reports pass
 * through send(); a -1 to a progress report sets m_cancelled, which begin() does not clear, and
 * from then on advanceTo() and stillWanted() return false.
 */
#include "ProgressReporter.h"

#include "EngineInterface.h"

#include <algorithm>

namespace velnar {

int ProgressReporter::send(int state, long a, void *c)
{
    if (!m_registered)
        return m_fixed ? m_fixed->OnStateChanged(state, a, 0, c) : 0;
    // Held while the sink runs, so clearing the registered pointer under the guard waits for a
    // report in progress.
    std::lock_guard<std::recursive_mutex> lock(*m_guard);
    INotifySink *sink = *m_registered;
    return sink ? sink->OnStateChanged(state, a, 0, c) : 0;
}

void ProgressReporter::begin(uint32_t actionFlag)
{
    m_done = 0;
    send(Nt_OpBegin, long(actionFlag));
    send(Nt_OpInitProgress, long(kSteps));
}

bool ProgressReporter::advanceTo(uint32_t percent)
{
    percent = std::min(percent, kSteps);
    while (!m_cancelled && m_done < percent) {
        const uint32_t step = std::min<uint32_t>(10, percent - m_done);
        // Counted before the sink answers, so a step refused with -1 stays in done(). From 0 to 25
        // the reports are 10, 10 and 5.
        m_done += step;
        if (send(Nt_OpProgress, long(step)) == -1)
            m_cancelled = true;
    }
    return !m_cancelled;
}

bool ProgressReporter::stillWanted()
{
    const auto now = std::chrono::steady_clock::now();
    if (m_cancelled || now - m_asked < std::chrono::milliseconds(100))
        return !m_cancelled;
    m_asked = now;
    if (send(Nt_OpProgress, 0) == -1)
        m_cancelled = true;
    return !m_cancelled;
}

jobs::Progress ProgressReporter::jobProgress(uint32_t from, uint32_t to)
{
    return [this, from, to](uint64_t done, uint64_t total) {
        const uint64_t span = to > from ? to - from : 0;
        // With 1 of 4 bytes done, 20 to 60 gives 20 + 40 * 1 / 4 = 30; a total of zero goes
        // straight to the end.
        const uint64_t at = total ? from + span * std::min(done, total) / total : to;
        return advanceTo(uint32_t(at));
    };
}

void ProgressReporter::end()
{
    advanceTo(kSteps);
    send(Nt_OpEnd, 0);
}

void ProgressReporter::text(const std::string &line)
{
    std::string copy = line;
    send(Nt_TextInfo, 0, &copy[0]);
}

void ProgressReporter::found(const PartitionInfo &record)
{
    m_finds.push_back(record);
    PartitionInfo copy = record;
    send(Nt_FindParInfo, 0, &copy);
}

void ProgressReporter::restartNeeded()
{
    send(Nt_Restart2Native, 0);
}

void ProgressReporter::result(int code)
{
    send(Nt_UpdateSystemInfo, long(code));
}

} // namespace velnar
