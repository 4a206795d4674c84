#ifndef VOLUMELABEL_H
#define VOLUMELABEL_H

#include "EngineInterface.h"

#include <QString>

// Longest label a file system takes, by system id; 0 for an id the dialogs do not label.
int VolumeLabelLimit(quint32 systemId);

// Puts text into record's label, which runs from its field to the record's end: 260 UTF-16
// units, the last always zero.
void WriteVolumeLabel(PartitionInfo &record, const QString &text);
// The same, but the text is cut to the label field itself (130 units, the last zero): the
// request blocks take only that field.
void WriteVolumeLabelField(PartitionInfo &record, const QString &text);

#endif // VOLUMELABEL_H
