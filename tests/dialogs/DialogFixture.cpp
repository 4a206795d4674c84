/*
 * Runs command-line tools for the tests and partitions image files with them. One dialogFixtureRun
 * finds the program, feeds it input and waits; the other decodes its bytes to a QString, and
 * dialogFixtureMakeImage passes sfdisk its script the same way.
 */
#include "DialogFixture.h"

#include <QFile>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

bool dialogFixtureRun(const QString &name, const QStringList &arguments, const QByteArray &input, QByteArray *output)
{
    QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (program.isEmpty())
        return false;
    QProcess process;
    // mtools refuses images whose geometry it finds odd; ours are plain sparse files.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    process.write(input);
    // End of input: a tool that reads its script to the end, as sfdisk does, would otherwise wait
    // until the 60 second limit.
    process.closeWriteChannel();
    const bool ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    // Filled even when the tool failed, so the return value must be checked before the output is
    // used.
    if (output)
        *output = process.readAllStandardOutput();
    return ok;
}

bool dialogFixtureRun(const QString &name, const QStringList &arguments, const QByteArray &input, QString *output)
{
    QByteArray bytes;
    const bool ok = dialogFixtureRun(name, arguments, input, &bytes);
    if (output)
        *output = QString::fromLocal8Bit(bytes);
    return ok;
}

bool dialogFixtureMakeImage(const QString &path, qint64 bytes, const QByteArray &script)
{
    QFile file(path);
    // Sets the length without writing data.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes))
        return false;
    file.close();
    return dialogFixtureRun(QStringLiteral("sfdisk"), {QStringLiteral("--no-reread"), QStringLiteral("--no-tell-kernel"), path},
                            script);
}
