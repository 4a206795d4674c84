#include "CCommFunction.h"
#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <memory>

// The program itself, started as a child process from a copy of its folder. The copy holds a
// recording update library and, unless a test says otherwise, an engine with no disks, so the
// program starts fully and stays in its event loop until the test kills it. The program is
// the test build whose boxes answer themselves with TESSARY_BOX_LOG=1, unless a test takes
// the one users run.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void secondStartWhileFirstRuns();
    void restartAfterEnd_data();
    void restartAfterEnd();
    void earlyEnds_data();
    void earlyEnds();
    void automaticUpdateCheck_data();
    void automaticUpdateCheck();
    void logLinesInOrderAndAppended();
    void startsOnEngineStandIn();
    void namesDiskImagesTheEngineCannotOpen();
    void realUpdateLibraryStartsTheUpdater_data();
    void realUpdateLibraryStartsTheUpdater();
    void shippedProgramAlwaysShowsItsBoxes();

private:
    struct Folder {
        QString path;
        QString file(const QString &name) const { return path + QLatin1Char('/') + name; }
    };

    Folder makeFolder(const QString &name, const QString &engine = QStringLiteral(STARTUP_EMPTY_ENGINE),
                      const QString &program = QStringLiteral(STARTUP_ANSWERING_PROGRAM));
    // tempDir: the child's TMPDIR, where the single-instance guard lives; by default the
    // folder's own "tmp", so that no process outside the test meets it.
    QProcess *start(const Folder &folder, const QString &tempDir = QString());
    static QStringList logMessages(const Folder &folder);
    static QStringList calls(const Folder &folder);
    static int countLines(const QStringList &lines, const QString &text);

    std::vector<std::unique_ptr<QProcess>> m_children;
};

static const QString kAlreadyRunning = QStringLiteral("Corvane Tessary Free has already been running!");
static const QString kStartLine = QStringLiteral("main() [Get disks info] start...");
static const QString kEndLine = QStringLiteral("main() [Get disks info] end...");
static const int kTimeout = 20000;

TestStartup::Folder TestStartup::makeFolder(const QString &name, const QString &engine, const QString &program)
{
    Folder folder{QDir::current().absoluteFilePath(name)};
    QDir(folder.path).removeRecursively();
    QDir().mkpath(folder.path);
    const QString bin = qEnvironmentVariable("TESSARY_BIN_DIR");
    const struct {
        QString from;
        QString to;
    } copies[] = {
        {program, QStringLiteral("tessary")},
        {bin + QStringLiteral("/Language_En.qm"), QStringLiteral("Language_En.qm")},
        {QStringLiteral(STARTUP_RECORDING_STAVIX), QStringLiteral("libStavix.so")},
        {engine, QStringLiteral("libVelnarLib.so")},
    };
    for (const auto &copy : copies) {
        if (!QFile::copy(copy.from, folder.file(copy.to)))
            qFatal("cannot copy %s", qPrintable(copy.from));
    }
    return folder;
}

QProcess *TestStartup::start(const Folder &folder, const QString &tempDir)
{
    const QString temp = tempDir.isEmpty() ? folder.file(QStringLiteral("tmp")) : tempDir;
    QDir().mkpath(temp);
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp);
    env.insert(QStringLiteral("TESSARY_BOX_LOG"), QStringLiteral("1"));
    env.insert(QStringLiteral("STAVIX_CALL_LOG"), folder.file(QStringLiteral("calls.txt")));
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(folder.path);
    process->start(folder.file(QStringLiteral("tessary")), QStringList());
    if (!process->waitForStarted(kTimeout))
        qFatal("tessary did not start: %s", qPrintable(process->errorString()));
    m_children.push_back(std::move(process));
    return m_children.back().get();
}

// The message part of each log line: everything after the TTCC prefix "... - ".
QStringList TestStartup::logMessages(const Folder &folder)
{
    QFile log(folder.file(QStringLiteral("log/interface.log")));
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList messages;
    for (const QString &line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int at = line.indexOf(QStringLiteral(" - "));
        const QString level = line.section(QLatin1Char(' '), 3, 3);
        messages << level + QLatin1Char(' ') + line.mid(at + 3);
    }
    return messages;
}

QStringList TestStartup::calls(const Folder &folder)
{
    QFile file(folder.file(QStringLiteral("calls.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int TestStartup::countLines(const QStringList &lines, const QString &text)
{
    int count = 0;
    for (const QString &line : lines)
        count += line.endsWith(text) ? 1 : 0;
    return count;
}

void TestStartup::cleanup()
{
    for (auto &child : m_children) {
        if (child->state() != QProcess::NotRunning) {
            child->kill();
            child->waitForFinished(kTimeout);
        }
    }
    m_children.clear();
    qunsetenv("VELNAR_DISKS");
}

void TestStartup::secondStartWhileFirstRuns()
{
    const Folder folder = makeFolder(QStringLiteral("guard"));
    QProcess *first = start(folder);
    QTRY_COMPARE_WITH_TIMEOUT(countLines(logMessages(folder), kEndLine), 1, kTimeout);

    QProcess *second = start(folder);
    QVERIFY(second->waitForFinished(kTimeout));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    const QString boxes = QString::fromUtf8(second->readAllStandardError());
    QVERIFY2(boxes.contains(kAlreadyRunning), qPrintable(boxes));
    // The second start ended before loading anything: one start in the log, one InitDll.
    QCOMPARE(countLines(logMessages(folder), kStartLine), 1);
    QCOMPARE(calls(folder).count(QStringLiteral("InitDll")), 1);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestStartup::restartAfterEnd_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("killed while running") << true;
    QTest::newRow("ended by itself") << false;
}

// Each start runs in a fresh TMPDIR and the previous one is removed first, so the new guard's
// file may take over the inode of the one a dead copy held: nothing that copy left may refuse
// the start. A copy killed while running is the hard case; one that ends by itself (the engine
// refuses, main returns) must let go of the guard on its way out.
void TestStartup::restartAfterEnd()
{
    QFETCH(bool, killed);
    const int rounds = 12;
    const Folder folder = makeFolder(QStringLiteral("restart"), killed ? QStringLiteral(STARTUP_EMPTY_ENGINE)
                                                                       : QStringLiteral(STARTUP_FAILING_ENGINE));
    QString previousTemp;
    for (int round = 0; round < rounds; ++round) {
        if (!previousTemp.isEmpty())
            QVERIFY(QDir(previousTemp).removeRecursively());
        const QString temp = folder.file(QStringLiteral("tmp%1").arg(round));
        previousTemp = temp;

        QProcess *child = start(folder, temp);
        if (killed) {
            QTRY_VERIFY_WITH_TIMEOUT(child->state() == QProcess::NotRunning
                                         || countLines(logMessages(folder), kEndLine) == round + 1,
                                     kTimeout);
            QVERIFY2(child->state() == QProcess::Running,
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(QString::fromUtf8(child->readAllStandardError()))));
            // The guard it took is live: another copy beside it is refused.
            QProcess *second = start(folder, temp);
            QVERIFY(second->waitForFinished(kTimeout));
            QCOMPARE(second->exitCode(), 0);
            QVERIFY2(QString::fromUtf8(second->readAllStandardError()).contains(kAlreadyRunning),
                     qPrintable(QStringLiteral("round %1").arg(round)));
            child->kill();
            QVERIFY(child->waitForFinished(kTimeout));
        } else {
            QVERIFY(child->waitForFinished(kTimeout));
            QCOMPARE(child->exitCode(), 0);
            const QString boxes = QString::fromUtf8(child->readAllStandardError());
            QVERIFY2(boxes.contains(QStringLiteral("Load Data Failed!")),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(boxes)));
        }
    }
}

void TestStartup::earlyEnds_data()
{
    QTest::addColumn<QString>("engine");         // empty: no engine library in the folder
    QTest::addColumn<QString>("updateLibrary");  // empty: no update library in the folder
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("calls");

    // {dir} stands for the folder the program runs from.
    const QString applicationDir = QStringLiteral("INFO main() QCoreApplication::applicationDirPath() {dir}/QtStartUp.ini");
    const QString recorder = QStringLiteral(STARTUP_RECORDING_STAVIX);
    const QStringList checkedAndShutDown{QStringLiteral("InitDll"), QStringLiteral("CheckAppUpdateByDll 0"),
                                         QStringLiteral("UnInitDll")};
    QTest::newRow("update library missing")
        << QStringLiteral(STARTUP_EMPTY_ENGINE) << QString() << QStringLiteral("Load Updatedll Failed!") << 255
        << QStringList{QStringLiteral("INFO ") + kStartLine} << QStringList();
    // InitDll had run when the missing export was noticed: the library is still shut down
    // once, at exit, after main has returned -1.
    QTest::newRow("update library without the update check")
        << QStringLiteral(STARTUP_EMPTY_ENGINE) << QStringLiteral(STARTUP_STAVIX_WITHOUT_CHECK)
        << QStringLiteral("Load Updatedll Failed!") << 255 << QStringList{QStringLiteral("INFO ") + kStartLine}
        << QStringList{QStringLiteral("InitDll"), QStringLiteral("UnInitDll")};
    QTest::newRow("engine library missing")
        << QString() << recorder << QStringLiteral("Load Dll Failed!") << 0
        << QStringList{QStringLiteral("INFO ") + kStartLine, applicationDir} << checkedAndShutDown;
    QTest::newRow("engine refuses to start")
        << QStringLiteral(STARTUP_FAILING_ENGINE) << recorder << QStringLiteral("Load Data Failed!") << 0
        << QStringList{QStringLiteral("INFO ") + kStartLine, applicationDir} << checkedAndShutDown;
}

void TestStartup::earlyEnds()
{
    QFETCH(QString, engine);
    QFETCH(QString, updateLibrary);
    QFETCH(QString, box);
    QFETCH(int, exitCode);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, calls);

    const Folder folder = makeFolder(QStringLiteral("early"), engine.isEmpty() ? QStringLiteral(STARTUP_EMPTY_ENGINE) : engine);
    if (engine.isEmpty())
        QVERIFY(QFile::remove(folder.file(QStringLiteral("libVelnarLib.so"))));
    QVERIFY(QFile::remove(folder.file(QStringLiteral("libStavix.so"))));
    if (!updateLibrary.isEmpty())
        QVERIFY(QFile::copy(updateLibrary, folder.file(QStringLiteral("libStavix.so"))));

    QProcess *child = start(folder);
    QVERIFY(child->waitForFinished(kTimeout));
    QCOMPARE(child->exitStatus(), QProcess::NormalExit);
    QCOMPARE(child->exitCode(), exitCode);
    const QString boxes = QString::fromUtf8(child->readAllStandardError());
    QVERIFY2(boxes.contains(box), qPrintable(boxes));

    messages.replaceInStrings(QStringLiteral("{dir}"), QDir(folder.path).canonicalPath());
    QCOMPARE(logMessages(folder).filter(QStringLiteral(" main() ")), messages);
    QCOMPARE(TestStartup::calls(folder), calls);

    // A guard left behind by this run would refuse the next start.
    QProcess *again = start(folder);
    QVERIFY(again->waitForFinished(kTimeout));
    QVERIFY(!QString::fromUtf8(again->readAllStandardError()).contains(kAlreadyRunning));
}

void TestStartup::automaticUpdateCheck_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("expected");

    const QStringList checked{QStringLiteral("InitDll"), QStringLiteral("CheckAppUpdateByDll 0"), QStringLiteral("UnInitDll")};
    const QStringList skipped{QStringLiteral("InitDll"), QStringLiteral("UnInitDll")};
    QTest::newRow("0 checks") << QByteArray("isCheckUpdate=0\n") << checked;
    QTest::newRow("no settings file checks") << QByteArray() << checked;
    QTest::newRow("not a number reads as 0") << QByteArray("isCheckUpdate=yes\n") << checked;
    QTest::newRow("1 skips") << QByteArray("isCheckUpdate=1\n") << skipped;
    QTest::newRow("any other value skips") << QByteArray("isCheckUpdate=-3\n") << skipped;
}

// Runs to the engine's refusal so the program ends by itself and shuts the library down.
void TestStartup::automaticUpdateCheck()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, expected);

    const Folder folder = makeFolder(QStringLiteral("update"), QStringLiteral(STARTUP_FAILING_ENGINE));
    if (!ini.isEmpty()) {
        QFile file(folder.file(QStringLiteral("QtStartUp.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("startMode=0\n" + ini);
    }
    QProcess *child = start(folder);
    QVERIFY(child->waitForFinished(kTimeout));
    QCOMPARE(child->exitCode(), 0);
    QCOMPARE(calls(folder), expected);
    // Reading never creates the settings file.
    QCOMPARE(QFile::exists(folder.file(QStringLiteral("QtStartUp.ini"))), !ini.isEmpty());
}

void TestStartup::logLinesInOrderAndAppended()
{
    const Folder folder = makeFolder(QStringLiteral("log"));
    QVERIFY(QFile::remove(folder.file(QStringLiteral("Language_En.qm"))));
    const QString dir = QDir(folder.path).canonicalPath();
    const QString iniLine = QStringLiteral("INFO main() QCoreApplication::applicationDirPath() ") + dir
                            + QStringLiteral("/QtStartUp.ini");
    const QString engineLine = QStringLiteral("INFO CGetDiskInfo::LoadDll() [") + dir + QStringLiteral("/libVelnarLib.so]");

    QProcess *first = start(folder);
    QTRY_COMPARE_WITH_TIMEOUT(countLines(logMessages(folder), kEndLine), 1, kTimeout);
    first->kill();
    QVERIFY(first->waitForFinished(kTimeout));

    // The second run finds its translation, so it logs no warning about it.
    QVERIFY(QFile::copy(qEnvironmentVariable("TESSARY_BIN_DIR") + QStringLiteral("/Language_En.qm"),
                        folder.file(QStringLiteral("Language_En.qm"))));
    start(folder);
    QTRY_COMPARE_WITH_TIMEOUT(countLines(logMessages(folder), kEndLine), 2, kTimeout);

    const QStringList expected{
        QStringLiteral("WARN main() [Load Language_En.qm] failed!"),
        QStringLiteral("INFO ") + kStartLine,
        iniLine,
        engineLine,
        QStringLiteral("INFO ") + kEndLine,
        QStringLiteral("INFO ") + kStartLine,
        iniLine,
        engineLine,
        QStringLiteral("INFO ") + kEndLine,
    };
    QCOMPARE(logMessages(folder).filter(QRegularExpression(QStringLiteral(" main\\(\\) |::LoadDll\\(\\) "))), expected);
}

void TestStartup::startsOnEngineStandIn()
{
    const QString engine = qEnvironmentVariable("TESSARY_BIN_DIR") + QStringLiteral("/libVelnarLib.so");
    const Folder folder = makeFolder(QStringLiteral("standin"), engine);
    QProcess *child = start(folder);
    QTRY_VERIFY_WITH_TIMEOUT(child->state() == QProcess::NotRunning
                                 || countLines(logMessages(folder), kEndLine) == 1,
                             kTimeout);
    QVERIFY2(child->state() == QProcess::Running, child->readAllStandardError().constData());
    const QStringList warnings = logMessages(folder).filter(QRegularExpression(QStringLiteral("^WARN ")));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

// A path in VELNAR_DISKS that the engine cannot open is listed as a disk of no size. The program
// says which path failed and why, in one box and in the log; the disks that opened are not named.
void TestStartup::namesDiskImagesTheEngineCannotOpen()
{
    const QString engine = qEnvironmentVariable("TESSARY_BIN_DIR") + QStringLiteral("/libVelnarLib.so");
    const Folder folder = makeFolder(QStringLiteral("unopened"), engine);
    const QString good = folder.file(QStringLiteral("good.img"));
    const QString missing = folder.file(QStringLiteral("missing.img"));
    const QString directory = folder.file(QStringLiteral("adirectory.img"));
    {
        QFile image(good);
        QVERIFY(image.open(QIODevice::WriteOnly));
        QVERIFY(image.resize(1 << 20));
    }
    QVERIFY(QDir().mkpath(directory));
    qputenv("VELNAR_DISKS", QStringList{good, missing, directory}.join(QLatin1Char(':')).toLocal8Bit());

    QProcess *child = start(folder);
    QString boxes;
    QTRY_VERIFY_WITH_TIMEOUT((boxes += QString::fromUtf8(child->readAllStandardError())).contains(QStringLiteral("[box] answer:"))
                                 || child->state() == QProcess::NotRunning,
                             kTimeout);
    QVERIFY2(boxes.contains(QStringLiteral("[box] text: Failed to open disk!\n")), qPrintable(boxes));
    QVERIFY2(!boxes.contains(good), qPrintable(boxes));
    const QStringList warnings = logMessages(folder).filter(QStringLiteral("WARN main() Failed to open disk ["));
    QCOMPARE(warnings.size(), 2);
    const struct {
        QString path;
        QString warning;
    } expected[] = {{missing, warnings.value(0)}, {directory, warnings.value(1)}};
    for (const auto &disk : expected) {
        // The log line gives the engine's code; the box gives its reason phrase.
        const QRegularExpression form(QStringLiteral("^WARN main\\(\\) Failed to open disk \\[(.*)\\], code (-?\\d+)$"));
        const QRegularExpressionMatch match = form.match(disk.warning);
        QVERIFY2(match.hasMatch(), qPrintable(disk.warning));
        QCOMPARE(match.captured(1), disk.path);
        const int code = match.captured(2).toInt();
        QVERIFY(code != 0);
        const QString line = QStringLiteral("Failed to open disk %1 %2.").arg(disk.path, GetErrorText(code));
        QVERIFY2(boxes.contains(line), qPrintable(line + QStringLiteral("\n") + boxes));
    }
    // The program goes on with the disks it has.
    QCOMPARE(child->state(), QProcess::Running);
}

void TestStartup::realUpdateLibraryStartsTheUpdater_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("cvConfig");
    QTest::addColumn<bool>("started");

    const QByteArray due = "[System]\r\nProductID=PM-FREE\r\nUpdatePeriod=1\r\n";
    QTest::newRow("automatic check due") << QByteArray("isCheckUpdate=0\n") << due << true;
    QTest::newRow("automatic check switched off") << QByteArray("isCheckUpdate=1\n") << due << false;
    QTest::newRow("no period: never due") << QByteArray("isCheckUpdate=0\n")
                                          << QByteArray("[System]\r\nProductID=PM-FREE\r\n") << false;
}

// The library the program ships, bound by the program itself, with the stub in place of the
// updater: the whole road from the settings to the updater's command line.
void TestStartup::realUpdateLibraryStartsTheUpdater()
{
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, cvConfig);
    QFETCH(bool, started);

    const Folder folder = makeFolder(QStringLiteral("realstavix"), QStringLiteral(STARTUP_FAILING_ENGINE));
    QVERIFY(QFile::remove(folder.file(QStringLiteral("libStavix.so"))));
    QVERIFY(QFile::copy(qEnvironmentVariable("TESSARY_BIN_DIR") + QStringLiteral("/libStavix.so"),
                        folder.file(QStringLiteral("libStavix.so"))));
    QVERIFY(QFile::copy(QStringLiteral(STARTUP_UPVANE_STUB), folder.file(QStringLiteral("Upvane.exe"))));
    const auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(folder.file(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    write(QStringLiteral("QtStartUp.ini"), "startMode=0\n" + settings);
    write(QStringLiteral("CvConfig.ini"), cvConfig);

    QProcess *child = start(folder);
    QVERIFY(child->waitForFinished(kTimeout));
    QCOMPARE(child->exitStatus(), QProcess::NormalExit);
    QCOMPARE(child->exitCode(), 0);
    QVERIFY(QString::fromUtf8(child->readAllStandardError()).contains(QStringLiteral("Load Data Failed!")));

    const auto read = [&](const QString &name) {
        QFile file(folder.file(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };
    const QByteArray record = folder.file(QStringLiteral("upvane-record.txt")).toUtf8();
    if (started) {
        // The updater runs on its own; the program does not wait for it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromUtf8(record)), kTimeout);
        const QByteArray dir = QDir(folder.path).canonicalPath().toUtf8();
        QCOMPARE(read(QStringLiteral("upvane-record.txt")), "cwd=" + dir + "\narg=" + dir + "/CvConfig.ini\n");
        QCOMPARE(read(QStringLiteral("Upvane.ini")), QByteArray("[System]\r\nProductID=PM-FREE\r\nEmail=\r\n"));
    } else {
        QVERIFY(!QFile::exists(QString::fromUtf8(record)));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("Upvane.ini"))));
    }
    // The library reads its configuration and never writes it, not even when it shuts down.
    QCOMPARE(read(QStringLiteral("CvConfig.ini")), cvConfig);
}

// The environment that makes the test build answer its own boxes must not reach the program
// users run: there "Load Data Failed!" waits for the user, and nothing reaches standard error.
void TestStartup::shippedProgramAlwaysShowsItsBoxes()
{
    const Folder folder = makeFolder(QStringLiteral("shipped"), QStringLiteral(STARTUP_FAILING_ENGINE),
                                     qEnvironmentVariable("TESSARY_BIN_DIR") + QStringLiteral("/tessary"));
    const QString engineLine = QStringLiteral("INFO CGetDiskInfo::LoadDll() [") + QDir(folder.path).canonicalPath()
                               + QStringLiteral("/libVelnarLib.so]");
    QProcess *child = start(folder);
    QTRY_VERIFY_WITH_TIMEOUT(child->state() == QProcess::NotRunning || logMessages(folder).contains(engineLine),
                             kTimeout);
    // The test build answers and ends within milliseconds of that line; a shown box never ends.
    QVERIFY2(!child->waitForFinished(3000), child->readAllStandardError().constData());
    QVERIFY(!QString::fromUtf8(child->readAllStandardError()).contains(QStringLiteral("[box]")));
}

TESSARY_TEST_CLASS(TestStartup)
#include "TestStartup.moc"
