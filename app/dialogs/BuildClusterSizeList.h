#ifndef BUILDCLUSTERSIZELIST_H
#define BUILDCLUSTERSIZELIST_H

#include <QMap>
#include <QString>
#include <QStringList>

// The cluster-size choice of the create and format dialogs: "Default" (mapped to the engine's
// default), then every power-of-two multiple of the minimum up to the maximum ("512Bytes",
// "1K", "2K", ...), each mapped to its sectors per cluster. Both outputs are cleared first.
// Limits below one sector (a failed query) offer "Default" alone.
void BuildClusterSizeList(qint32 minimum, quint32 deflt, qint32 maximum, QStringList &texts,
                          QMap<QString, quint32> &sectorsByText);

#endif // BUILDCLUSTERSIZELIST_H
