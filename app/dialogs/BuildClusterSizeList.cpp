#include "BuildClusterSizeList.h"

#include <QCoreApplication>

void BuildClusterSizeList(qint32 minimum, quint32 deflt, qint32 maximum, QStringList &texts,
                          QMap<QString, quint32> &sectorsByText)
{
    texts.clear();
    sectorsByText.clear();

    const QString defaultText = QCoreApplication::translate("QObject", "Default");
    texts << defaultText;
    sectorsByText.insert(defaultText, deflt);

    // Doubling from 0 or below would never pass the maximum.
    if (minimum > maximum || minimum < 1)
        return;
    // 64 bits, so that doubling past a maximum near INT_MAX ends instead of wrapping.
    for (qint64 v = minimum; v <= maximum; v *= 2) {
        const QString text = v == 1 ? QCoreApplication::translate("QObject", "512Bytes")
                                    : QStringLiteral("%1K").arg(v / 2);
        texts << text;
        sectorsByText.insert(text, quint32(v));
    }
}
