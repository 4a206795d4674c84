/*
 * Gives the longest label per file system and writes labels into a record as zero-padded UTF-16.
 */
#include "VolumeLabel.h"

#include <cstddef>
#include <cstring>

int VolumeLabelLimit(quint32 systemId)
{
    switch (systemId) {
    case PSI_FAT16:
    case PSI_FAT32: return 11;
    case PSI_NTFS: return 32;
    default: return 0;
    }
}

void WriteVolumeLabel(PartitionInfo &record, const QString &text)
{
    // Addressed from the record's start, since the write may go on past the field.
    auto *label = reinterpret_cast<char16_t *>(reinterpret_cast<char *>(&record) + offsetof(PartitionInfo, VolumeLabel));
    const int capacity = int((sizeof(PartitionInfo) - offsetof(PartitionInfo, VolumeLabel)) / sizeof(char16_t));
    std::memset(label, 0, size_t(capacity) * sizeof(char16_t));
    // One unit stays zero: of 300 units, 259 are copied.
    const int n = qMin(text.size(), capacity - 1);
    std::memcpy(label, text.utf16(), size_t(n) * sizeof(char16_t));
}

void WriteVolumeLabelField(PartitionInfo &record, const QString &text)
{
    const int units = int(sizeof record.VolumeLabel / sizeof(char16_t));
    // This still zeroes everything up to the record's end.
    WriteVolumeLabel(record, text.left(units - 1));
}
