#include "CLogInfo.h"
#include "TestRegistry.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// The log is one file shared by every run of the program: it must be appended to, never
// truncated, and every line must carry the TTCC fields.
class TestLogInfo : public QObject
{
    Q_OBJECT
private slots:
    void appendsAcrossRunsInTtccShape();
};

namespace {
// One run of the program's logging: a fresh process writes three lines into the log of its
// working folder (TESSARY_LOG_RUN names the run).
int writeOneRun()
{
    const QString run = QString::fromLatin1(qgetenv("TESSARY_LOG_RUN"));
    G_LogInfo.debug(QStringLiteral("debug line %1").arg(run));
    G_LogInfo.info(QStringLiteral("info line %1").arg(run));
    G_LogInfo.warn(QStringLiteral("warn line %1").arg(run));
    return 0;
}
} // namespace
TESSARY_TEST_CHILD(writeOneLogRun, writeOneRun)

void TestLogInfo::appendsAcrossRunsInTtccShape()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    for (const char *run : {"one", "two"}) {
        QProcess child;
        child.setWorkingDirectory(work.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TESSARY_LOG_RUN"), QString::fromLatin1(run));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QStringLiteral("writeOneLogRun")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
    }
    QFile log(work.filePath(QStringLiteral("log/interface.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 6);
    // date (ISO 8601), [thread], level, logger, context, message
    const QRegularExpression ttcc(QStringLiteral(
        "^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2},\\d{3} \\[[^\\]]+\\] (DEBUG|INFO |WARN ) root (?:\\S+ )?- (\\w+) line (\\w+)$"));
    const char *levels[] = {"DEBUG", "INFO ", "WARN "};
    const char *words[] = {"debug", "info", "warn"};
    for (int i = 0; i < 6; ++i) {
        const QRegularExpressionMatch m = ttcc.match(lines.at(i));
        QVERIFY2(m.hasMatch(), qPrintable(lines.at(i)));
        QCOMPARE(m.captured(1), QString::fromLatin1(levels[i % 3]));
        QCOMPARE(m.captured(2), QString::fromLatin1(words[i % 3]));
        QCOMPARE(m.captured(3), QString::fromLatin1(i < 3 ? "one" : "two"));
    }
}

TESSARY_TEST_CLASS(TestLogInfo)
#include "TestLogInfo.moc"
