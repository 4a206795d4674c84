#include "PartitionRoom.h"

#include <QObject>

namespace {

bool isFree(const PartitionInfo &r)
{
    return r.PartitionType == PSI_Unallocated;
}

} // namespace

PartitionRoom::PartitionRoom(const QVector<PartitionInfo> &records, int index, qint64 track)
{
    if (index < 0 || index >= records.size())
        return;
    const PartitionInfo &p = records.at(index);
    const qint64 start = qint64(p.StartingOffset);
    const qint64 end = start + qint64(p.PartitionLength);
    const bool logical = p.PartitionClass == PC_Logical;
    m_start = start;
    m_end = end;
    // A free record on the partition's own side of the container's edge is room it can take
    // whole; one on the other side ends (or starts) at that edge, which the partition keeps.
    if (index > 0 && isFree(records.at(index - 1))) {
        const PartitionInfo &f = records.at(index - 1);
        const bool sameSide = (f.PartitionClass == PC_Logical) == logical;
        const qint64 edge = sameSide ? qint64(f.StartingOffset) : qint64(f.StartingOffset + f.PartitionLength);
        const qint64 earliest = edge + (logical ? track : 0);
        if (earliest < start) {
            m_start = earliest;
            m_freeBefore = start - earliest;
        }
    }
    if (index + 1 < records.size() && isFree(records.at(index + 1))) {
        const PartitionInfo &f = records.at(index + 1);
        const bool sameSide = (f.PartitionClass == PC_Logical) == logical;
        const qint64 latest = sameSide ? qint64(f.StartingOffset + f.PartitionLength) : qint64(f.StartingOffset);
        if (latest > end) {
            m_end = latest;
            m_freeAfter = latest - end;
        }
    }
}

PartitionRoom PartitionRoom::forNewPartition(const QVector<PartitionInfo> &records, int index)
{
    // A free record's class says on which side of the edge it lies, as a partition's does.
    return PartitionRoom(records, index, 0);
}

quint32 PartitionRoom::classesThatHold(quint32 offered, qint64 regionLength, qint64 length, qint64 track)
{
    quint32 held = 0;
    if ((offered & PC_Primary) && regionLength >= length)
        held |= PC_Primary;
    if ((offered & PC_Logical) && regionLength >= length + track)
        held |= PC_Logical;
    return held;
}

QVector<QString> PartitionRoom::classesThatHold(const QVector<QString> &offered, qint64 regionLength, qint64 length,
                                                qint64 track)
{
    const quint32 held = classesThatHold(PC_Primary | PC_Logical, regionLength, length, track);
    QVector<QString> names;
    for (const QString &name : offered) {
        if ((name == QObject::tr("Logical") && !(held & PC_Logical))
            || (name == QObject::tr("Primary") && !(held & PC_Primary)))
            continue;
        names.append(name);
    }
    return names;
}
