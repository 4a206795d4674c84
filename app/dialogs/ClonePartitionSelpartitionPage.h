#ifndef CLONEPARTITIONSELPARTITIONPAGE_H
#define CLONEPARTITIONSELPARTITIONPAGE_H

#include "EngineInterface.h"

#include <QList>
#include <QVector>
#include <QWidget>

class CDiskBar;
class QLabel;

// Where the copy goes: one row per disk, each holding the disk's partition bar, on which the
// user clicks an unallocated region.
class ClonePartitionSelpartitionPage : public QWidget
{
    Q_OBJECT
public:
    // records: every disk's records, indexed by the disk's position in the cache.
    explicit ClonePartitionSelpartitionPage(const QVector<QVector<PartitionInfo>> &records, QWidget *parent = nullptr);

    QList<QLabel *> rowHolders() const { return m_holders; }
    QList<CDiskBar *> diskBars() const { return m_bars; }

private:
    QList<QLabel *> m_holders;
    QList<CDiskBar *> m_bars;
};

#endif // CLONEPARTITIONSELPARTITIONPAGE_H
