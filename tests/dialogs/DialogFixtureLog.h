#ifndef DIALOGFIXTURELOG_H
#define DIALOGFIXTURELOG_H

#include <QString>
#include <QStringList>

// The log lines written from now on (the log file is shared by every test of the process).
class DialogFixtureLog
{
public:
    DialogFixtureLog();

    // The message part of each new line (after the layout's " - "), of one level when given.
    QStringList messages(const QString &level = QString()) const;
    // Each new line that contains marker, from marker on.
    QStringList tails(const QString &marker) const;
    // Whole new lines (with the level) that contain marker.
    QStringList lines(const QString &marker) const;

private:
    QStringList newLines() const;
    qint64 m_from = 0;
};

#endif // DIALOGFIXTURELOG_H
