#ifndef CDISKCOPYDIALOG_H
#define CDISKCOPYDIALOG_H

#include "EngineInterface.h"

#include <QList>
#include <QVector>
#include <QWizardPage>

class CDiskBar;
class QLabel;

// The destination page of the copy-disk wizard: one bar per disk; only the disks that can hold
// the source (another disk, at least as large) are shown.
class CDiskCopyDialog : public QWizardPage
{
    Q_OBJECT
public:
    explicit CDiskCopyDialog(int srcDiskIndex, QWidget *parent = nullptr);

    QList<CDiskBar *> diskBars() const { return m_bars; }

private:
    int m_srcDiskIndex;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    int m_diskCount = 0;
    QList<CDiskBar *> m_bars;
};

#endif // CDISKCOPYDIALOG_H
