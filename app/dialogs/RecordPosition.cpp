/*
 * Checks a disk and partition index from left to right, so at() runs only once diskIndex is known
 * to be in range.
 */
#include "RecordPosition.h"

bool NamesRecord(const QVector<QVector<PartitionInfo>> &diskPartList, int diskIndex, int partIndex)
{
    return diskIndex >= 0 && diskIndex < diskPartList.size() && partIndex >= 0
        && partIndex < diskPartList.at(diskIndex).size();
}
