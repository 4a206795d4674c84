/*
 * Rebalances the three parts of a fixed region after a drag or a typed value, working out the
 * remaining part from the region's span.
 */
#include "RegionPlacement.h"

RegionPlacement::RegionPlacement(qint64 start, qint64 end, qint64 before, qint64 length, qint64 after)
    : m_start(start)
    , m_end(end)
    , m_before(before)
    , m_length(length)
    , m_after(after)
{
}

void RegionPlacement::follow(qint64 partitionStart, qint64 length)
{
    // In a region from 100 to 200, a report of start 90 and length 150 becomes before 0, length
    // 100, after 0.
    m_before = qBound<qint64>(0, partitionStart - m_start, span());
    m_length = qBound<qint64>(0, length, span() - m_before);
    m_after = span() - m_before - m_length;
}

bool RegionPlacement::setLength(qint64 length)
{
    m_length = qBound<qint64>(0, length, span());
    // With span 100 and before 30, length 60 leaves 10 after; length 80 would leave -10, so before
    // shrinks to 20.
    const qint64 rest = span() - m_before - m_length;
    if (rest > 0) {
        m_after = rest;
        return false;
    }
    m_after = 0;
    m_before = span() - m_length;
    return true;
}

void RegionPlacement::setBefore(qint64 sectors)
{
    const qint64 before = qBound<qint64>(0, sectors, room());
    // What one space gains the other loses, so the sum holds.
    m_after += m_before - before;
    m_before = before;
}

void RegionPlacement::setAfter(qint64 sectors)
{
    const qint64 after = qBound<qint64>(0, sectors, room());
    m_before += m_after - after;
    m_after = after;
}
