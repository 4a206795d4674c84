#ifndef REGIONPLACEMENT_H
#define REGIONPLACEMENT_H

#include <QtGlobal>

// Where a partition lies in the free region it may use: the sectors before it, its length and
// the sectors after it, all 512-byte sectors. Every change keeps
//   before + length + after == end - start
// whichever value the change came from.
class RegionPlacement
{
public:
    RegionPlacement() = default;
    // The space after is given, not derived: it is what the record after the partition says.
    RegionPlacement(qint64 start, qint64 end, qint64 before, qint64 length, qint64 after);

    qint64 start() const { return m_start; }
    qint64 end() const { return m_end; }
    qint64 span() const { return m_end - m_start; }
    qint64 before() const { return m_before; }
    qint64 length() const { return m_length; }
    qint64 after() const { return m_after; }
    qint64 partitionStart() const { return m_start + m_before; }
    // The free sectors around the partition: the most either space can take.
    qint64 room() const { return span() - m_length; }

    // The partition as a dragged block reports it; a report past the region is held inside it.
    void follow(qint64 partitionStart, qint64 length);
    // A typed length, already within the caller's own limits. The partition keeps its start and
    // moves its end; with nothing left after it, it grows into the space before instead.
    // Returns true when the start moved.
    bool setLength(qint64 length);
    // A typed space, held between 0 and the room; the space on the other side takes the rest.
    void setBefore(qint64 sectors);
    void setAfter(qint64 sectors);

private:
    qint64 m_start = 0;
    qint64 m_end = 0;
    qint64 m_before = 0;
    qint64 m_length = 0;
    qint64 m_after = 0;
};

#endif // REGIONPLACEMENT_H
