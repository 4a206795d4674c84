#ifndef CLUSTERSIZECHOICE_H
#define CLUSTERSIZECHOICE_H

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class CGetDiskInfo;
class QComboBox;

// The cluster-size choice of the create and format dialogs: the engine's limits for one file
// system and size, the texts offered for them and the sectors the chosen one stands for.
class ClusterSizeChoice
{
public:
    // Asks the engine for systemId's limits on length sectors (FAT16, FAT32 and NTFS have
    // them) and returns its result. A failure, or no binding, leaves "Default" alone, sent as
    // 0 so the engine picks its own. Another id asks nothing and keeps the limits.
    std::optional<int> query(CGetDiskInfo *diskInfo, quint32 systemId, quint64 length);

    // Offers the texts for the current limits in combo and takes its current one.
    void fill(QComboBox *combo);
    void choose(const QString &text) { m_text = text; }

    const QString &text() const { return m_text; }
    // Sectors per cluster of the chosen text; 0 lets the engine pick.
    quint32 sectors() const { return m_sectorsByText.value(m_text, 0); }

private:
    quint32 m_minimum = 0;
    quint32 m_default = 0;
    quint32 m_maximum = 0;
    QStringList m_texts;
    QMap<QString, quint32> m_sectorsByText;
    QString m_text;
};

#endif // CLUSTERSIZECHOICE_H
