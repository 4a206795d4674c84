#ifndef CREATEFIXTUREENGINE_H
#define CREATEFIXTUREENGINE_H

#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "FakeEngine.h"
#include "Globals.h"

#include <QDesktopServices>
#include <QFile>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The engine double, keeping a copy of every create, format and convert request it was handed
// (the double's call log only names a few of their fields).
class CreateFixtureRecordingEngine : public FakeEngine
{
public:
    std::vector<CreatePartitionParam> creates;
    std::vector<FormatPartitionParam> formats;
    std::vector<ConvertPartitionParam> converts;

    int OpAddCreate(int disk, int part, const CreatePartitionParam *param) override
    {
        if (param)
            creates.push_back(*param);
        return FakeEngine::OpAddCreate(disk, part, param);
    }
    int OpAddFormat(int disk, int part, const FormatPartitionParam *param) override
    {
        if (param)
            formats.push_back(*param);
        return FakeEngine::OpAddFormat(disk, part, param);
    }
    int OpAddConvert(int disk, int part, const ConvertPartitionParam *param) override
    {
        if (param)
            converts.push_back(*param);
        return FakeEngine::OpAddConvert(disk, part, param);
    }
};

// A binding published in G_PVL over the recording double for as long as the fixture lives.
// Script the engine's disks first, then call load().
struct CreateFixtureEngine {
    CreateFixtureRecordingEngine engine;
    std::unique_ptr<CGetDiskInfo> binding{new CGetDiskInfo};

    CreateFixtureEngine() { engine.installInto(*binding); }
    ~CreateFixtureEngine()
    {
        if (G_PVL == binding.get())
            G_PVL = nullptr;
    }

    bool load()
    {
        if (binding->Init() != 0 || binding->getDisk_PartInfo() != 0)
            return false;
        G_PVL = binding.get();
        return true;
    }

    QStringList calls(const QString &operation) const
    {
        QStringList found;
        for (const std::string &call : engine.callLog()) {
            const QString text = QString::fromStdString(call);
            if (text == operation || text.startsWith(operation + QLatin1Char(' ')))
                found << text;
        }
        return found;
    }

    void pend(int n)
    {
        while (int(engine.pendingCount()) < n)
            engine.queueOperation(FakeEngine::Pending{});
    }
};

// The log lines written from now on, message part only (after the TTCC " - ").
class CreateFixtureLog
{
public:
    CreateFixtureLog()
    {
        G_LogInfo.debug(QStringLiteral("-- log mark --"));
        m_start = QFile(CLogInfo::logFilePath()).size();
    }
    QStringList messages(const QString &level = QString()) const
    {
        QFile file(CLogInfo::logFilePath());
        QStringList out;
        if (!file.open(QIODevice::ReadOnly))
            return out;
        file.seek(m_start);
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line);
            const int cut = text.indexOf(QStringLiteral(" - "));
            if (cut < 0)
                continue;
            if (!level.isEmpty() && !text.contains(QLatin1Char(' ') + level + QLatin1Char(' ')))
                continue;
            out << text.mid(cut + 3);
        }
        return out;
    }

private:
    qint64 m_start = 0;
};

// Catches what a dialog hands to the desktop's browser.
class CreateFixtureUrlCatcher : public QObject
{
    Q_OBJECT
public:
    CreateFixtureUrlCatcher()
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~CreateFixtureUrlCatcher() override
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// UTF-16 text of a request's label field, up to its zero.
template <size_t N>
QString createFixtureLabel(const char16_t (&units)[N])
{
    size_t n = 0;
    while (n < N && units[n] != 0)
        ++n;
    return QString::fromUtf16(units, int(n));
}

// Runs one of Debian's tools (searched in sbin as well); false when it is missing or fails.
inline bool createFixtureRun(const QString &name, const QStringList &arguments, const QByteArray &input = QByteArray(),
                             QString *output = nullptr)
{
    QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (program.isEmpty())
        return false;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return true;
}

#endif // CREATEFIXTUREENGINE_H
