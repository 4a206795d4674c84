#include "CheckFixture.h"
#include "DialogFixtureImage.h"
#include "DriveRoot.h"
#include "Globals.h"
#include "TestRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// Drive letters are virtual on this platform: DriveRoot copies the partition with the letter
// out of its disk image. Images are made by Debian's own tools, so the copy is checked
// against file systems we did not write.
class TestDriveRoot : public QObject
{
    Q_OBJECT
private slots:
    void showsThePartitionsFiles_data();
    void showsThePartitionsFiles();
    void copyStaysInsideAndCanBeRemoved();
    void refusesWhatCannotBeShown_data();
    void refusesWhatCannotBeShown();
    void displayPathUsesTheDriveLetter();
    void copyGoesWithTheObject();
};

namespace {

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<unreadable>");
}

// The files under root as "path=content", folders as "path/".
QStringList contents(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (relative == QLatin1String("lost+found"))
            continue;
        found << (QFileInfo(path).isDir() ? relative + QLatin1Char('/') : relative + QLatin1Char('=') + readAll(path).trimmed());
    }
    found.sort();
    return found;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

void TestDriveRoot::showsThePartitionsFiles_data()
{
    QTest::addColumn<QString>("mkfs");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("folders");  // ntfs-3g's tools cannot make folders in an image
    QTest::addColumn<QString>("letter");

    QTest::newRow("FAT16") << "mkfs.fat" << 0x06 << true << "E:";
    QTest::newRow("ext2, letter in lower case") << "mkfs.ext2" << 0x83 << true << "f";
    QTest::newRow("NTFS") << "mkntfs" << 0x07 << false << "G:/";
}

void TestDriveRoot::showsThePartitionsFiles()
{
    QFETCH(QString, mkfs);
    QFETCH(int, type);
    QFETCH(bool, folders);
    QFETCH(QString, letter);
    QTemporaryDir source;
    QVERIFY(writeFile(source.filePath(QStringLiteral("readme.txt")), "first partition file\n"));
    QVERIFY(writeFile(source.filePath(QStringLiteral(".hidden")), "hidden\n"));
    if (folders)
        QVERIFY(writeFile(source.filePath(QStringLiteral("Games/save.dat")), "level 3\n"));

    DialogFixtureImage image;
    // A second partition without a letter before it: the letter, not the position, counts.
    QVERIFY(image.make("start=2048, size=20480, type=6\n"
                       + QStringLiteral("start=22528, size=40960, type=%1\n").arg(type, 0, 16).toLatin1(),
                       64ll << 20));
    QVERIFY(image.makeFileSystem(2048, 20480, QStringLiteral("mkfs.fat")));
    QVERIFY(image.makeFileSystem(22528, 40960, mkfs, source.path()));
    QVERIFY(image.writeSidecar({QStringLiteral("letter 22528 %1").arg(letter.at(0).toUpper())}));
    QVERIFY(image.load());

    DriveRoot drive(letter);
    QVERIFY2(drive.isValid(), qPrintable(drive.errorText()));
    QVERIFY(drive.errorText().isEmpty());
    QCOMPARE(drive.letter(), letter.left(1).toUpper() + QLatin1Char(':'));
    QStringList expected{QStringLiteral(".hidden=hidden"), QStringLiteral("readme.txt=first partition file")};
    if (folders)
        expected << QStringLiteral("Games/") << QStringLiteral("Games/save.dat=level 3");
    expected.sort();
    QCOMPARE(contents(drive.path()), expected);
    // A view only: the copies cannot be written (by their permissions: tests may run as root).
    const QFileDevice::Permissions writable = QFileDevice::WriteOwner | QFileDevice::WriteGroup
                                              | QFileDevice::WriteOther;
    QCOMPARE(QFileInfo(QDir(drive.path()).filePath(QStringLiteral("readme.txt"))).permissions() & writable,
             QFileDevice::Permissions());
}

void TestDriveRoot::copyStaysInsideAndCanBeRemoved()
{
    QTemporaryDir source;
    QVERIFY(writeFile(source.filePath(QStringLiteral("kept.txt")), "kept\n"));
    QVERIFY(QFile::link(QStringLiteral("/etc"), source.filePath(QStringLiteral("system"))));
    QVERIFY(writeFile(source.filePath(QStringLiteral("locked/inner.txt")), "inner\n"));
    QVERIFY(QFile::setPermissions(source.filePath(QStringLiteral("locked")),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    DialogFixtureImage image;
    QVERIFY(image.make("start=2048, size=40960, type=83\n", 64ll << 20));
    QVERIFY(image.makeFileSystem(2048, 40960, QStringLiteral("mkfs.ext2"), source.path()));
    QVERIFY(image.writeSidecar({QStringLiteral("letter 2048 E")}));
    QVERIFY(image.load());

    DriveRoot drive(QStringLiteral("E:"));
    QVERIFY2(drive.isValid(), qPrintable(drive.errorText()));
    // The link to this computer's folders is gone; a folder that was read-only on the
    // partition can still be listed and removed with the copy.
    QCOMPARE(contents(drive.path()), (QStringList{QStringLiteral("kept.txt=kept"), QStringLiteral("locked/"),
                                                  QStringLiteral("locked/inner.txt=inner")}));
    QVERIFY(QFileInfo(QDir(drive.path()).filePath(QStringLiteral("locked"))).permissions() & QFileDevice::WriteOwner);
    QFile::setPermissions(source.filePath(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                          | QFileDevice::ExeOwner);
}

void TestDriveRoot::refusesWhatCannotBeShown_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<bool>("published");  // G_PVL set
    QTest::addColumn<QString>("message");

    QTest::newRow("no letter") << "" << true << "This partition has no drive letter, so its files cannot be shown.";
    QTest::newRow("not a letter") << "1:" << true << "This partition has no drive letter, so its files cannot be shown.";
    QTest::newRow("no partition with the letter") << "Q:" << true << "No partition has the drive letter Q:.";
    QTest::newRow("disks not read") << "E:" << false << "The disks have not been read, so drive E: cannot be shown.";
    QTest::newRow("no file system in it") << "E:" << true << "The files of drive E: cannot be shown.";
    QTest::newRow("a file system that cannot be read here") << "F:" << true
                                                            << "The files of drive F: cannot be shown. Its file system cannot be read here.";
}

void TestDriveRoot::refusesWhatCannotBeShown()
{
    QFETCH(QString, letter);
    QFETCH(bool, published);
    QFETCH(QString, message);
    DialogFixtureImage image;
    // E: is partitioned as FAT but holds no file system; F: is of a kind no tool here reads.
    QVERIFY(image.make("start=2048, size=20480, type=6\nstart=22528, size=20480, type=a5\n", 64ll << 20));
    QVERIFY(image.writeSidecar({QStringLiteral("letter 2048 E"), QStringLiteral("letter 22528 F")}));
    QVERIFY(image.load());
    if (!published)
        G_PVL = nullptr;

    DriveRoot drive(letter);
    QVERIFY(!drive.isValid());
    QVERIFY2(drive.errorText().startsWith(message), qPrintable(drive.errorText()));
    // The view gets an empty folder of its own, never the computer's own folders.
    QVERIFY(QFileInfo(drive.path()).isDir());
    QVERIFY(drive.path().startsWith(QDir::tempPath()));
    QCOMPARE(QDir(drive.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestDriveRoot::displayPathUsesTheDriveLetter()
{
    G_PVL = nullptr;
    DriveRoot drive(QStringLiteral("e:"));
    QCOMPARE(drive.displayPath(drive.path()), QStringLiteral("E:/"));
    QCOMPARE(drive.displayPath(drive.path() + QStringLiteral("/Games/save.dat")), QStringLiteral("E:/Games/save.dat"));
    // Only paths inside the copy are rewritten.
    QCOMPARE(drive.displayPath(drive.path() + QStringLiteral("x/y")), drive.path() + QStringLiteral("x/y"));
}

void TestDriveRoot::copyGoesWithTheObject()
{
    DialogFixtureImage image;
    QVERIFY(image.make("start=2048, size=20480, type=6\n", 64ll << 20));
    QVERIFY(image.makeFileSystem(2048, 20480, QStringLiteral("mkfs.fat")));
    QVERIFY(image.writeSidecar({QStringLiteral("letter 2048 E")}));
    QVERIFY(image.load());
    QString path;
    {
        DriveRoot drive(QStringLiteral("E:"));
        QVERIFY2(drive.isValid(), qPrintable(drive.errorText()));
        path = drive.path();
        QVERIFY(QFileInfo(path).isDir());
    }
    QVERIFY(!QFileInfo::exists(path));
}

TESSARY_TEST_CLASS(TestDriveRoot)
#include "TestDriveRoot.moc"
