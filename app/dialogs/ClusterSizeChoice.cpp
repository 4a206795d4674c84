/*
 * Asks the engine for cluster limits, turns them into combo box texts and remembers the chosen
 * one; query() must come before fill() for the texts to match the current size.
 */
#include "ClusterSizeChoice.h"

#include "BuildClusterSizeList.h"
#include "CGetDiskInfo.h"

#include <QComboBox>

std::optional<int> ClusterSizeChoice::query(CGetDiskInfo *diskInfo, quint32 systemId, quint64 length)
{
    quint32 minimum = 0, deflt = 0, maximum = 0;
    int rc = -1;
    if (diskInfo) {
        switch (systemId) {
        case PSI_FAT16: rc = diskInfo->OpGetAvailableClusterSectorsFAT16(length, &minimum, &deflt, &maximum); break;
        case PSI_FAT32: rc = diskInfo->OpGetAvailableClusterSectorsFAT32(length, &minimum, &deflt, &maximum); break;
        case PSI_NTFS: rc = diskInfo->OpGetAvailableClusterSectorsNTFS(length, &minimum, &deflt, &maximum); break;
        default: return std::nullopt;
        }
    }
    // A failed call may have set some outputs, so all three go back to 0 together.
    if (rc != 0)
        minimum = deflt = maximum = 0;
    m_minimum = minimum;
    m_default = deflt;
    m_maximum = maximum;
    return rc;
}

void ClusterSizeChoice::fill(QComboBox *combo)
{
    // Rebuilt before the box changes, so sectors() already looks up the new table if a slot runs
    // meanwhile.
    BuildClusterSizeList(qint32(m_minimum), m_default, qint32(m_maximum), m_texts, m_sectorsByText);
    // Refilling the box may call back into choose() through the dialog's slot.
    combo->clear();
    combo->addItems(m_texts);
    m_text = combo->currentText();
}
