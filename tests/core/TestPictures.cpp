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
    void bothPrefixSpellingsResolve_data();
    void bothPrefixSpellingsResolve();
};

void TestPictures::everyNamedPictureLoads()
{
    const QString source = qEnvironmentVariable("TESSARY_SOURCE_DIR");
    QVERIFY2(!source.isEmpty(), "TESSARY_SOURCE_DIR names the sources; ctest sets it");
    const QRegularExpression named(QStringLiteral(":/?images/+[A-Za-z0-9_.]+\\.(png|PNG|bmp|ico)"));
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
    QVERIFY(!names.isEmpty());
    for (const QString &name : qAsConst(names))
        QVERIFY2(!QImage(name).isNull(), qPrintable(name));
}

void TestPictures::bothPrefixSpellingsResolve_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("with slash") << ":/images/icon_Smallbox.png";
    QTest::newRow("without slash") << ":images/icon_Smallbox.png";
    QTest::newRow("doubled slash") << ":/images//icon_disk16.png";
    QTest::newRow("upper-case suffix") << ":/images/BotInfoBarBack.PNG";
    QTest::newRow("icon file") << ":/images/icon.ico";
}

void TestPictures::bothPrefixSpellingsResolve()
{
    QFETCH(QString, path);
    QVERIFY2(!QImage(path).isNull(), qPrintable(path));
}

TESSARY_TEST_CLASS(TestPictures)
#include "TestPictures.moc"
