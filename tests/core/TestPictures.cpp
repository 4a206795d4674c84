/*
 * Loads pictures from the compiled-in resources with QImage and takes a null image as a failure.
 * The names come from two sides: a scan of the program's sources, which follows the code as it
 * changes, and a fixed list, which also covers pictures no source names yet. A last test tries the
 * different ways of spelling a resource path. Only the scan needs TESSARY_SOURCE_DIR.
 */
#include "TestRegistry.h"

#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

// Every picture the program's sources name must be compiled in: a missing one shows as an
// empty block or button at run time, with no error anywhere.
class TestPictures : public QObject
{
    Q_OBJECT
private slots:
    void everyNamedPictureLoads();
    void everyPictureOfTheWindowsLoads_data();
    void everyPictureOfTheWindowsLoads();
    void bothPrefixSpellingsResolve_data();
    void bothPrefixSpellingsResolve();
};

void TestPictures::everyNamedPictureLoads()
{
    const QString source = qEnvironmentVariable("TESSARY_SOURCE_DIR");
    QVERIFY2(!source.isEmpty(), "TESSARY_SOURCE_DIR names the sources; ctest sets it");
    // Accepts the spellings with and without the first slash and with repeated slashes, so
    // ":/images//icon_disk16.png" is found and then loaded exactly as written. A path put together
    // at run time from pieces is not seen here, nor is a suffix outside this list.
    const QRegularExpression named(QStringLiteral(":/?images/+[A-Za-z0-9_.]+\\.(png|PNG|bmp|ico)"));
    // A set, so a picture named in several files is loaded once.
    QSet<QString> names;
    QDirIterator files(source + QStringLiteral("/app"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        auto it = named.globalMatch(text);
        while (it.hasNext())
            names.insert(it.next().captured(0));
    }
    // Without this a wrong directory would yield no names and the test would pass having checked
    // nothing.
    QVERIFY(!names.isEmpty());
    // The first picture that fails ends the test, so further ones may be missing too.
    for (const QString &name : qAsConst(names))
        QVERIFY2(!QImage(name).isNull(), qPrintable(name));
}

void TestPictures::everyPictureOfTheWindowsLoads_data()
{
    // Every picture the windows show, the dialogs and wizards not yet written included, so a
    // window never arrives to find its picture missing from the generator.
    QTest::addColumn<QString>("path");
    // Resource paths are case-sensitive, so the mixed spellings such as ".PNG" beside ".png" must
    // stay as they are.
    const char *const names[] = {
        "About.png", "BotInfoBarBack.PNG", "ConfirmCross.png", "Copy_img.png", "Creater_img.png", "Delete_img.png",
        "ExpertButton.png", "ExpertButton_down.png", "ExpertButton_on.png", "FAT16.png", "FAT16_cutline.png",
        "FAT32.png", "FAT32_cutline.png", "GuideRightTop.bmp", "LinuxExt2.png", "LinuxExt2_cutline.png",
        "Mapguide.png", "MessageBoxExclamation.png", "NTFS.png", "NTFS_cutline.png", "OverlayNew.png",
        "Pecovery_img.png", "Resize_img.png", "UnAllocate.png", "UnAllocate_cutline.png", "Unformatted.png",
        "Unformatted_cutline.png", "WinzardMainBack.png", "assignment.png", "backdrop.png", "button_down.png",
        "button_on.png", "exclamation.png", "guide.png", "handle_L.png", "handle_R.png", "icon.ico",
        "icon_Apply.png", "icon_Apply2.png", "icon_Confirm.png", "icon_Copy.png", "icon_Create.png",
        "icon_Delete.png", "icon_Discard.png", "icon_Format.png", "icon_Merge.png", "icon_Recovery.png",
        "icon_Resize.png", "icon_Smallbox.png", "icon_Split.png", "icon_Undo.png", "icon_Wizard.png",
        "icon_account.png", "icon_disk.png", "icon_disk16.png", "icon_setting.png", "information.png",
        "menubarBack.PNG", "partionUsed.png", "partionunUsed.png", "startup.png", "tools.png"
    };
    // One row for each picture, so a single run reports every missing one by name.
    for (const char *name : names)
        QTest::newRow(name) << QStringLiteral(":/images/") + QLatin1String(name);
}

void TestPictures::everyPictureOfTheWindowsLoads()
{
    QFETCH(QString, path);
    // The picture is decoded, not just looked up, so a damaged file fails like a missing one.
    QVERIFY2(!QImage(path).isNull(), qPrintable(path));
}

void TestPictures::bothPrefixSpellingsResolve_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("with slash") << ":/images/icon_Smallbox.png";
    QTest::newRow("without slash") << ":images/icon_Smallbox.png";
    QTest::newRow("doubled slash") << ":/images//icon_disk16.png";
    QTest::newRow("upper-case suffix") << ":/images/BotInfoBarBack.PNG";
    // Needs Qt's ICO image plugin at run time besides the resource itself.
    QTest::newRow("icon file") << ":/images/icon.ico";
}

void TestPictures::bothPrefixSpellingsResolve()
{
    QFETCH(QString, path);
    QVERIFY2(!QImage(path).isNull(), qPrintable(path));
}

TESSARY_TEST_CLASS(TestPictures)
#include "TestPictures.moc"
