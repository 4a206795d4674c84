#ifndef RECORDPOSITION_H
#define RECORDPOSITION_H

#include "EngineInterface.h"

#include <QVector>

// Whether a cache position names a record. A selection made before the cache was read again
// may not: such a dialog shows no engine numbers and queues nothing.
bool NamesRecord(const QVector<QVector<PartitionInfo>> &diskPartList, int diskIndex, int partIndex);

#endif // RECORDPOSITION_H
