/*
 * Builds the source page of the copy wizard and picks the page that follows it. The static list
 * builder makes one bar per disk and hands the holders and bars back through two vectors, so the
 * destination page can use it with vectors of its own. The next page depends on the wizard's mode
 * and, for a partition copy, on what the engine supports for the source.
 */
#include "selectSrcPartitionWizard.h"

#include "CDiskBar.h"
#include "CGetDiskInfo.h"
#include "CWizardCopyPartition.h"
#include "CWizardFrame.h"
#include "Globals.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

selectSrcPartitionWizard::selectSrcPartitionWizard(CWizardCopyPartition *wizard)
    : QWizardPage(wizard)
    , m_wizard(wizard)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("What to Copy"));
    setSubTitle(tr("To copy partitions, please select the partition which you want to copy;to copy hard disk "
                   "drive, please select the target hard disk."));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Please select source disk/parititon.")));
    layout->addWidget(buildDiskList(wizard->diskRecords(), m_holders, m_bars));
    layout->addWidget(new QLabel(tr("Click Next to set destination, or click Cancel to exit.")));
}

QScrollArea *selectSrcPartitionWizard::buildDiskList(const QVector<QVector<PartitionInfo>> &records,
                                                     QVector<QLabel *> &holders, QVector<CDiskBar *> &bars)
{
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    // The smaller count wins, so the index is valid for both: 3 disks with 2 records give 2 bars.
    // Without an engine the list stays empty.
    const int disks = G_PVL ? qMin(G_PVL->getDiskCount(), records.size()) : 0;
    for (int i = 0; i < disks; ++i) {
        CDiskBar *bar = CWizardFrame::selectionBar(i, records.at(i));
        // The cast is unchecked and relies on selectionBar returning a bar whose parent is a
        // QLabel.
        auto *holder = static_cast<QLabel *>(bar->parentWidget());
        column->addWidget(holder);
        // Holder and bar are appended together, so with vectors that start empty, entry i of both
        // belongs to disk i.
        holders.append(holder);
        bars.append(bar);
    }
    column->addStretch();
    area->setWidget(list);
    area->setWidgetResizable(true);
    return area;
}

int selectSrcPartitionWizard::nextId() const
{
    if (!m_wizard)
        return 3;
    if (m_wizard->mode() == CWizardCopyPartition::PartitionCopy) {
        const PartitionInfo source = m_wizard->sourceRecord();
        // The mask starts at 0, so without an engine the check bit counts as unset and page 2 is
        // skipped.
        quint32 mask = 0;
        if (G_PVL)
            G_PVL->QuerySupportActions(int(source.disk_num), int(source.part_num), &mask);
        // A source that supports AF_Check goes through page 2; another one goes straight to page
        // 3.
        return (mask & AF_Check) ? 2 : 3;
    }
    // Modes other than a partition copy go through page 2 without asking the engine.
    return 2;
}
