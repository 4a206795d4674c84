/*
 * Checks that a drive letter leads to the files inside a partition of a disk image. Most tests
 * make an image, put file systems in it from a temporary folder, write the letters to a sidecar,
 * load it and then build a DriveRoot, whose volume is read directly or through a VolumeTreeModel.
 * The order matters, because DriveRoot finds its partition through the global G_PVL, which some
 * tests clear to stand for disks that were not read. The last test needs no image: it writes a
 * letter into a bare record and compares the bytes.
 */
#include "CheckFixture.h"
#include "ImageFixture.h"
#include "DriveRoot.h"
#include "Globals.h"
#include "TestRegistry.h"
#include "Volume.h"
#include "VolumeTreeModel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

// Drive letters are virtual on this platform: DriveRoot reads the partition with the letter
// where it lies in its disk image. Images are made by Debian's own tools, so the reader is
// checked against file systems we did not write.
class TestDriveRoot : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs a test once for each row of the function with the same name and the suffix
    // _data.
    void showsThePartitionsFiles_data();
    void showsThePartitionsFiles();
    void linksAreListedNotFollowed();
    void datesAreTheFileSystemsOwn_data();
    void datesAreTheFileSystemsOwn();
    void refusesWhatCannotBeShown_data();
    void refusesWhatCannotBeShown();
    void displayPathUsesTheDriveLetter();
    void nothingIsCopiedOutAndFoldersAreReadWhenOpened();
    void writesTheRecordsLetterField_data();
    void writesTheRecordsLetterField();
};

namespace {

// Reads the file from offset 0 in one call. A short read or an error code gives the marker text
// instead of content, so a failure shows up in the compared list.
QString readAll(velnar::volumes::Volume *volume, const QString &path, quint64 size)
{
    QByteArray bytes(int(size), '\0');
    const int64_t got = volume->read(path.toStdString(), 0, bytes.data(), size);
    return got == int64_t(size) ? QString::fromUtf8(bytes) : QStringLiteral("<unreadable>");
}

// The files of a volume as "path=content", folders as "path/".
QStringList contents(velnar::volumes::Volume *volume, const QString &folder = QString())
{
    // Walks the volume depth first. For the folder "/Games" and the entry "save.dat", path becomes
    // "/Games/save.dat", and mid(1) drops the leading slash to give "Games/save.dat". A folder
    // that cannot be listed yields a marker entry rather than an empty result, which would look
    // like an empty folder.
    QStringList found;
    std::vector<velnar::volumes::Entry> entries;
    if (!volume->list(folder.isEmpty() ? "/" : folder.toStdString(), entries))
        return {QStringLiteral("<no folder %1>").arg(folder)};
    for (const auto &e : entries) {
        const QString path = folder + QLatin1Char('/') + QString::fromStdString(e.name);
        const QString relative = path.mid(1);
        if (e.folder) {
            found << relative + QLatin1Char('/') << contents(volume, path);
        } else {
            // Trimming removes the line end that the test files are written with, so "level 3\n"
            // compares as "level 3".
            found << relative + QLatin1Char('=') + readAll(volume, path, e.size).trimmed();
        }
    }
    // Sorting makes the result independent of the order in which a file system stores its entries.
    // Expected lists must therefore be sorted too.
    found.sort();
    return found;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders first, so a path such as "Games/save.dat" works in an empty
    // temporary folder.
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

    // The rows also vary how the letter is written: "E:", "f" and "G:/" must lead to E:, F: and
    // G:.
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

    ImageFixture image;
    // A second partition without a letter before it: the letter, not the position, counts.
    QVERIFY(image.make("start=2048, size=20480, type=6\n"
                       + QStringLiteral("start=22528, size=40960, type=%1\n").arg(type, 0, 16).toLatin1(),
                       64ll << 20));
    // The first partition gets a readable file system too, but none of the source files. Choosing
    // by position would therefore give a valid drive with the wrong contents, which the comparison
    // at the end catches.
    QVERIFY(image.makeFileSystem(2048, 20480, QStringLiteral("mkfs.fat")));
    QVERIFY(image.makeFileSystem(22528, 40960, mkfs, source.path()));
    // The sidecar ties a letter to a start sector. 22528 is 2048 + 20480, the sector right after
    // the first partition.
    QVERIFY(image.writeSidecar({QStringLiteral("letter 22528 %1").arg(letter.at(0).toUpper())}));
    QVERIFY(image.load());

    DriveRoot drive(letter);
    QVERIFY2(drive.isValid(), qPrintable(drive.errorText()));
    QVERIFY(drive.errorText().isEmpty());
    QCOMPARE(drive.letter(), letter.left(1).toUpper() + QLatin1Char(':'));
    QStringList expected{QStringLiteral(".hidden=hidden"), QStringLiteral("readme.txt=first partition file")};
    if (folders)
        expected << QStringLiteral("Games/") << QStringLiteral("Games/save.dat=level 3");
    // Sorted like the result of contents(), because the folder entries were appended last.
    expected.sort();
    QCOMPARE(contents(drive.volume()), expected);
}

void TestDriveRoot::linksAreListedNotFollowed()
{
    QTemporaryDir source;
    QVERIFY(writeFile(source.filePath(QStringLiteral("kept.txt")), "kept\n"));
    // The target is a folder that exists on the machine running the test, so following the link
    // would find something to list.
    QVERIFY(QFile::link(QStringLiteral("/etc"), source.filePath(QStringLiteral("system"))));
    QVERIFY(writeFile(source.filePath(QStringLiteral("locked/inner.txt")), "inner\n"));
    // Write permission is taken away after inner.txt is in the folder and before the file system
    // is made, so the read-only mode is what gets copied into the image.
    QVERIFY(QFile::setPermissions(source.filePath(QStringLiteral("locked")),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    ImageFixture image;
    QVERIFY(image.make("start=2048, size=40960, type=83\n", 64ll << 20));
    QVERIFY(image.makeFileSystem(2048, 40960, QStringLiteral("mkfs.ext2"), source.path()));
    QVERIFY(image.writeSidecar({QStringLiteral("letter 2048 E")}));
    QVERIFY(image.load());
    // The folder must be writable again before the temporary folder is cleaned up, since deleting
    // inner.txt needs write permission on its parent.
    QFile::setPermissions(source.filePath(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                          | QFileDevice::ExeOwner);

    DriveRoot drive(QStringLiteral("E:"));
    QVERIFY2(drive.isValid(), qPrintable(drive.errorText()));
    // The link is an entry of the partition, never a way into this computer's folders; a
    // folder that was read-only on the partition is listed like any other.
    std::vector<velnar::volumes::Entry> entries;
    QVERIFY(!drive.volume()->list("/system", entries));
    // The link comes back as an entry that is not a folder and whose content cannot be read, hence
    // the marker after "system=".
    QCOMPARE(contents(drive.volume()), (QStringList{QStringLiteral("kept.txt=kept"), QStringLiteral("locked/"),
                                                    QStringLiteral("locked/inner.txt=inner"),
                                                    QStringLiteral("system=<unreadable>")}));
}

void TestDriveRoot::datesAreTheFileSystemsOwn_data()
{
    QTest::addColumn<QString>("mkfs");
    QTest::addColumn<int>("type");
    QTest::addColumn<QDate>("accessedOn"); // what the tool that copied the file in kept
    // mcopy keeps the modification time and stamps the access date with its day.
    QTest::newRow("FAT16") << "mkfs.fat" << 0x06 << QDate(2019, 7, 14);
    // The access day here differs from the modification day, so mixing up the two fields would
    // fail.
    QTest::newRow("ext2") << "mkfs.ext2" << 0x83 << QDate(2020, 2, 29);
    QTest::newRow("NTFS") << "mkntfs" << 0x07 << QDate(2020, 2, 29);
}

void TestDriveRoot::datesAreTheFileSystemsOwn()
{
    QFETCH(QString, mkfs);
    QFETCH(int, type);
    QFETCH(QDate, accessedOn);
    // FAT keeps even seconds of local time; ext seconds since 1970; NTFS 100 ns units since 1601 (UTC).
    const QDateTime modified(QDate(2019, 7, 14), QTime(9, 26, 52), Qt::LocalTime);
    // Later than the modification time and on a leap day, so the conversion of the day count is
    // tested as well.
    const QDateTime accessed(QDate(2020, 2, 29), QTime(0, 0, 0), Qt::LocalTime);
    QTemporaryDir source;
    const QString file = source.filePath(QStringLiteral("dated.txt"));
    QVERIFY(writeFile(file, "dated\n"));
    {
        QFile f(file);
        // setFileTime needs an open file. ReadWrite keeps the content, where WriteOnly alone would
        // truncate it.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        QVERIFY(f.setFileTime(accessed, QFileDevice::FileAccessTime));
    }
    ImageFixture image;
    QVERIFY(image.make(QStringLiteral("start=2048, size=40960, type=%1\n").arg(type, 0, 16).toLatin1(), 64ll << 20));
    QVERIFY(image.makeFileSystem(2048, 40960, mkfs, source.path()));
    QVERIFY(image.writeSidecar({QStringLiteral("letter 2048 E")}));
    QVERIFY(image.load());

    DriveRoot drive(QStringLiteral("E:"));
    QVERIFY2(drive.isValid(), qPrintable(drive.errorText()));
    VolumeTreeModel model(drive.volume());
    model.fetchMore(QModelIndex());
    // One row means that a folder the tool makes for itself, such as ext2's lost+found, must not
    // show up beside the file.
    QCOMPARE(model.rowCount(), 1);
    const velnar::volumes::Entry *e = model.entry(model.index(0, 0));
    QVERIFY(e);
    QCOMPARE(VolumeTreeModel::timeOf(e->modified), modified);
    // Just the day is compared, because FAT stores no time of day for the last access.
    QCOMPARE(VolumeTreeModel::timeOf(e->accessed).date(), accessedOn);
    // The creation time is not set by the test, so it is merely required to be present.
    QVERIFY(e->created != 0);
}

void TestDriveRoot::refusesWhatCannotBeShown_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<bool>("published");  // G_PVL set
    QTest::addColumn<QString>("message");

    // An empty text and a digit are refused with the same message, before any search for a
    // partition matters.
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
    ImageFixture image;
    // E: is partitioned as FAT but holds no file system; F: is of a kind no tool here reads.
    QVERIFY(image.make("start=2048, size=20480, type=6\nstart=22528, size=20480, type=a5\n", 64ll << 20));
    QVERIFY(image.writeSidecar({QStringLiteral("letter 2048 E"), QStringLiteral("letter 22528 F")}));
    QVERIFY(image.load());
    // Cleared after a successful load, so the missing global is the sole reason for this row's
    // refusal.
    if (!published)
        G_PVL = nullptr;

    DriveRoot drive(letter);
    QVERIFY(!drive.isValid());
    // Compares the start of the text, which leaves room for a more detailed reason after the
    // sentence.
    QVERIFY2(drive.errorText().startsWith(message), qPrintable(drive.errorText()));
    // The view gets nothing to show, never the computer's own folders.
    QCOMPARE(drive.volume(), nullptr);
    // The model must accept a null volume and behave as an empty tree that has nothing to fetch.
    VolumeTreeModel model(drive.volume());
    QVERIFY(!model.canFetchMore(QModelIndex()));
    QCOMPARE(model.rowCount(), 0);
}

void TestDriveRoot::displayPathUsesTheDriveLetter()
{
    // Without any disks the drive is not valid, yet displayPath must still work from the letter
    // alone.
    G_PVL = nullptr;
    DriveRoot drive(QStringLiteral("e:"));
    QCOMPARE(drive.displayPath(QStringLiteral("/")), QStringLiteral("E:/"));
    QCOMPARE(drive.displayPath(QStringLiteral("/Games/save.dat")), QStringLiteral("E:/Games/save.dat"));
    // The braces matter: with parentheses around QString() this line would declare a function.
    // Without a letter the path comes back unchanged.
    DriveRoot none{QString()};
    QCOMPARE(none.displayPath(QStringLiteral("/Games")), QStringLiteral("/Games"));
}

void TestDriveRoot::nothingIsCopiedOutAndFoldersAreReadWhenOpened()
{
    QTemporaryDir source;
    QVERIFY(writeFile(source.filePath(QStringLiteral("top.txt")), "top\n"));
    QVERIFY(writeFile(source.filePath(QStringLiteral("Deep/inner.txt")), "inner\n"));
    ImageFixture image;
    QVERIFY(image.make("start=2048, size=40960, type=83\n", 64ll << 20));
    QVERIFY(image.makeFileSystem(2048, 40960, QStringLiteral("mkfs.ext2"), source.path()));
    QVERIFY(image.writeSidecar({QStringLiteral("letter 2048 E")}));
    QVERIFY(image.load());
    // Taken after the source folder and the image exist and before the drive is opened, so a
    // folder made for copied-out files would appear as a difference at the end.
    const QStringList before = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    DriveRoot drive(QStringLiteral("E:"));
    QVERIFY2(drive.isValid(), qPrintable(drive.errorText()));
    VolumeTreeModel model(drive.volume());
    QCOMPARE(model.rowCount(), 0); // nothing read before the view asks
    QVERIFY(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    QCOMPARE(model.rowCount(), 2);
    const QModelIndex deep = model.index(0, 0);
    QCOMPARE(model.path(deep), QStringLiteral("/Deep"));
    // A folder must report children before it is read, or a view would offer no way to open it.
    // The row count stays 0 until fetchMore() is called for that index.
    QVERIFY(model.hasChildren(deep));
    QCOMPARE(model.rowCount(deep), 0);
    model.fetchMore(deep);
    QCOMPARE(model.rowCount(deep), 1);
    QCOMPARE(model.path(model.index(0, 0, deep)), QStringLiteral("/Deep/inner.txt"));
    QCOMPARE(model.typeText(model.index(0, 0, deep)), QStringLiteral("txt File"));
    QCOMPARE(QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}


void TestDriveRoot::writesTheRecordsLetterField_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QByteArray>("field");
    // The explicit length keeps the zero bytes, as the constructor would otherwise stop at the
    // first one.
    QTest::newRow("a letter")                  << "E:" << QByteArray("E:\0\0\0", 5);
    QTest::newRow("none clears an old letter") << ""   << QByteArray(5, '\0');
    QTest::newRow("cut to four, end mark kept") << "ABCDEF" << QByteArray("ABCD\0", 5);
}

// The field is written over a record that already has a longer letter: nothing of it may stay.
void TestDriveRoot::writesTheRecordsLetterField()
{
    QFETCH(QString, letter);
    QFETCH(QByteArray, field);
    PartitionInfo record{};
    // Fills the first four bytes and leaves the fifth zero. If writeLetter() copied just "E:" over
    // this, "YZ" would remain and the comparison of five bytes would fail.
    std::memcpy(record.DriveLetter, "WXYZ", 4);
    DriveRoot::writeLetter(record, letter);
    QCOMPARE(QByteArray(record.DriveLetter, 5), field);
    // Reading back gives at most four characters: "ABCDEF" returns as "ABCD", and an empty letter
    // stays empty.
    QCOMPARE(DriveRoot::letterOf(record), letter.left(4));
}

// The .moc file is included below because a class with Q_OBJECT is defined in this source file
// rather than in a header.
TESSARY_TEST_CLASS(TestDriveRoot)
#include "TestDriveRoot.moc"
