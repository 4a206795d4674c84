#ifndef PARTITIONROOM_H
#define PARTITIONROOM_H

#include "EngineInterface.h"

#include <QString>
#include <QVector>

// Where a partition may lie, as the engine can place it. A logical partition sits behind its
// EBR's track and never leaves the extended partition; a primary never enters it. The free
// records beside a partition are only the room it can use after these rules.
class PartitionRoom
{
public:
    // The room of record `index` among a disk's records (in disk order): from the earliest
    // first sector the engine can give it to the end of the free space it can grow into.
    // track is the disk's sectors per track.
    PartitionRoom(const QVector<PartitionInfo> &records, int index, qint64 track);
    // The room of a new partition in free record `index`: the record itself and a free record
    // beside it on the same side of the extended partition's edge. A new partition is placed
    // by where its footprint starts (a logical's EBR), so no track is kept free before it.
    static PartitionRoom forNewPartition(const QVector<PartitionInfo> &records, int index);

    qint64 start() const { return m_start; }
    qint64 end() const { return m_end; }
    // Free sectors between the room's start and the partition, and between its end and the room's.
    qint64 freeBefore() const { return m_freeBefore; }
    qint64 freeAfter() const { return m_freeAfter; }

    // Of the classes the engine offers for a free region (a PartitionClass mask), those a copy
    // of `length` sectors fits in the region as: a logical's track comes on top of its data.
    static quint32 classesThatHold(quint32 offered, qint64 regionLength, qint64 length, qint64 track);
    // The same for the class names of a class list ("Logical", "Primary"), kept in their order.
    static QVector<QString> classesThatHold(const QVector<QString> &offered, qint64 regionLength, qint64 length,
                                            qint64 track);

private:
    qint64 m_start = 0;
    qint64 m_end = 0;
    qint64 m_freeBefore = 0;
    qint64 m_freeAfter = 0;
};

#endif // PARTITIONROOM_H
