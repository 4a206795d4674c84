#ifndef CLOGINFO_H
#define CLOGINFO_H

#include <QObject>
#include <QString>

// The program's log: "log/interface.log" under the current working directory, appended to,
// one TTCC line per message (ISO 8601 date, thread, level, logger, context, message).
// The file is opened by the first message rather than at construction: G_LogInfo is built
// during static initialisation, and a test program must not create "log/" wherever it starts.
class CLogInfo : public QObject
{
    Q_OBJECT
public:
    CLogInfo();
    ~CLogInfo() override;

    void debug(const QString &text);
    void info(const QString &text);
    void warn(const QString &text);

    // The file the appender writes to, relative to the working directory.
    static QString logFilePath();

private:
    void ensureConfigured();
};

extern CLogInfo G_LogInfo;

#endif // CLOGINFO_H
