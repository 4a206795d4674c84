/*
 * Reports the log lines added after the object was made. The constructor notes the file's size as
 * the starting point, and each query reopens the file, reads from there and filters, so one object
 * can be asked again as the log grows.
 */
#include "DialogFixtureLog.h"

#include "CLogInfo.h"
#include "Globals.h"

#include <QFile>

DialogFixtureLog::DialogFixtureLog()
{
    G_LogInfo.debug(QStringLiteral("-- test mark --"));
    m_from = QFile(CLogInfo::logFilePath()).size();
}

QStringList DialogFixtureLog::newLines() const
{
    QFile file(CLogInfo::logFilePath());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_from))
        return QStringList();
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList DialogFixtureLog::messages(const QString &level) const
{
    QStringList out;
    for (const QString &line : newLines()) {
        const int cut = line.indexOf(QStringLiteral(" - "));
        if (cut < 0)
            continue;
        if (!level.isEmpty() && !line.contains(QLatin1Char(' ') + level + QLatin1Char(' ')))
            continue;
        // Cuts at the first separator only: "x - a - b" gives "a - b".
        out << line.mid(cut + 3);
    }
    return out;
}

QStringList DialogFixtureLog::tails(const QString &marker) const
{
    QStringList out;
    for (const QString &line : newLines()) {
        const int at = line.indexOf(marker);
        if (at >= 0)
            out << line.mid(at);
    }
    return out;
}

QStringList DialogFixtureLog::lines(const QString &marker) const
{
    return newLines().filter(marker);
}
