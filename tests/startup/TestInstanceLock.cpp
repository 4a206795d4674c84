#include "CInstanceLock.h"
#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <paths.h>

// Where the single-instance lock lives when TMPDIR cannot hold it: the system's temporary
// folder, never "/", and a start is never refused for it. The locks here have names of their
// own, so nothing else that runs on the machine meets them.
class TestInstanceLock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void folderOfTheLock_data();
    void folderOfTheLock();

private:
    QByteArray m_tmpdir;
    QString m_name;
    QTemporaryDir m_dir;
};

void TestInstanceLock::init()
{
    m_tmpdir = qgetenv("TMPDIR");
    m_name = QStringLiteral("tessary-lock-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void TestInstanceLock::cleanup()
{
    qputenv("TMPDIR", m_tmpdir);
    QFile::remove(QStringLiteral(_PATH_TMP) + m_name + QStringLiteral(".lock"));
}

void TestInstanceLock::folderOfTheLock_data()
{
    QTest::addColumn<QString>("tmpdir");  // relative to a folder of the test's own
    QTest::addColumn<bool>("inOwnFolder");
    QTest::newRow("TMPDIR usable") << "" << true;
    QTest::newRow("TMPDIR missing") << "gone" << false;
    QTest::newRow("TMPDIR a file") << "file" << false;
}

void TestInstanceLock::folderOfTheLock()
{
    QFETCH(QString, tmpdir);
    QFETCH(bool, inOwnFolder);
    QVERIFY(m_dir.isValid());
    const QString folder = m_dir.filePath(tmpdir.isEmpty() ? QStringLiteral("own") : tmpdir);
    if (tmpdir.isEmpty())
        QVERIFY(QDir().mkpath(folder));
    if (tmpdir == QLatin1String("file")) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    qputenv("TMPDIR", QFile::encodeName(folder));

    CInstanceLock first(m_name);
    QVERIFY2(first.tryAcquire(), qPrintable(first.errorString()));
    const QString where = (inOwnFolder ? folder + QLatin1Char('/') : QStringLiteral(_PATH_TMP)) + m_name + QStringLiteral(".lock");
    QVERIFY2(QFile::exists(where), qPrintable(where));
    QVERIFY(!QFile::exists(QStringLiteral("/") + m_name + QStringLiteral(".lock")));

    // A second copy started alike finds the same lock held, and takes it once it is free.
    CInstanceLock second(m_name);
    QVERIFY(!second.tryAcquire());
    first.release();
    QVERIFY2(second.tryAcquire(), qPrintable(second.errorString()));
}

TESSARY_TEST_CLASS(TestInstanceLock)
#include "TestInstanceLock.moc"
