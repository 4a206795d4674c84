/*
 * Renders a splash screen into an image and checks single pixels of its progress bar and loading
 * text, then checks its refusal to close and its counter and log. The painting tests take their
 * rows from the _data slot of the same name and compare against a plain picture, so a pixel that
 * is not the background colour was drawn by the splash. The last two tests use the live widget,
 * the global counter and the log file instead.
 */
#include "CCustomSplashScreen.h"
#include "CLogInfo.h"
#include "Globals.h"
#include "TestRegistry.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtTest>

class TestCustomSplashScreen : public QObject
{
    Q_OBJECT
private slots:
    void progressBar_data();
    void progressBar();
    void modesPaintTheirOwnPart_data();
    void modesPaintTheirOwnPart();
    void closeRefusedUntilAllowed();
    void drawStartSplashCountsAndLogs();

private:
    // Must stay equal to the colour plainPicture() fills with, or every background comparison
    // fails.
    static const QRgb kBackground = 0xffff00ff;
    static QImage paint(CCustomSplashScreen &splash);
};

// A plain picture in a colour neither the frame nor the fill uses, so every pixel the splash
// adds stands out.
static QPixmap plainPicture(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(QColor::fromRgba(0xffff00ff));
    return pixmap;
}

QImage TestCustomSplashScreen::paint(CCustomSplashScreen &splash)
{
    // The image takes the splash's size, so setPixmap() has to come before this call.
    QImage image(splash.size(), QImage::Format_ARGB32);
    // Black differs from kBackground, so a spot the splash leaves unpainted fails the background
    // checks instead of passing by chance.
    image.fill(Qt::black);
    splash.render(&image);
    return image;
}

void TestCustomSplashScreen::progressBar_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("lastFilled"); // right-most filled x on the bar's middle row, -1 none

    QTest::newRow("0 draws the empty frame") << 0 << -1;
    QTest::newRow("1 fills one pixel") << 1 << 6;
    QTest::newRow("half way") << 180 << 185;
    QTest::newRow("365 fills the whole bar") << 365 << 370;
    // From 1 up, the last filled x is 5 + ((value - 1) % 365 + 1). 365 gives 370, a full bar,
    // while 366 gives 6, and so does 731 = 2 * 365 + 1.
    QTest::newRow("366 starts again from the left") << 366 << 6;
    QTest::newRow("two rounds and one") << 731 << 6;
}

void TestCustomSplashScreen::progressBar()
{
    QFETCH(int, value);
    QFETCH(int, lastFilled);

    CCustomSplashScreen splash(nullptr, 1);
    splash.setPixmap(plainPicture(375, 160));
    splash.setProgressValue(value);
    const QImage image = paint(splash);
    // What painting keeps of the value (it wraps) draws the same bar again.
    QCOMPARE(paint(splash), image);

    const QRgb frame = G_SplashFrameColor.rgb();
    QCOMPARE(image.pixel(5, 145), frame);
    QCOMPARE(image.pixel(5, 152), frame);
    QCOMPARE(image.pixel(180, 145), frame);
    // The fill covers the frame's bottom line where it reaches.
    QCOMPARE(image.pixel(180, 152), lastFilled >= 180 ? image.pixel(6, 149) : frame);
    // The frame's left edge is x = 5 and its lines run along y = 145 and y = 152, so these three
    // probes sit one pixel outside it.
    QCOMPARE(image.pixel(4, 149), kBackground);
    QCOMPARE(image.pixel(180, 144), kBackground);
    QCOMPARE(image.pixel(180, 153), kBackground);
    if (lastFilled < 0) {
        QCOMPARE(image.pixel(6, 149), kBackground);
        QCOMPARE(image.pixel(369, 149), frame);
    } else {
        QVERIFY(image.pixel(6, 149) != kBackground);
        QVERIFY(image.pixel(6, 149) != frame);
        QCOMPARE(image.pixel(lastFilled, 149), image.pixel(6, 149));
        // y = 146 is the first row below the frame's top line, so the fill must reach up to it.
        QCOMPARE(image.pixel(lastFilled, 146), image.pixel(6, 149));
        QCOMPARE(image.pixel(lastFilled + 1, 149), lastFilled + 1 == 369 ? frame : kBackground);
    }
}

void TestCustomSplashScreen::modesPaintTheirOwnPart_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("bar");
    QTest::addColumn<bool>("text");

    QTest::newRow("progress bar") << 1 << true << false;
    QTest::newRow("loading text") << 2 << false << true;
    QTest::newRow("picture alone") << 0 << false << false;
    QTest::newRow("unknown mode, picture alone") << 7 << false << false;
}

void TestCustomSplashScreen::modesPaintTheirOwnPart()
{
    QFETCH(int, mode);
    QFETCH(bool, bar);
    QFETCH(bool, text);

    CCustomSplashScreen splash(nullptr, mode);
    splash.setPixmap(plainPicture(520, 300));
    splash.setProgressValue(100);
    const QImage image = paint(splash);

    // QRect's right() and bottom() are inclusive, hence <= in both loops.
    auto touched = [&](const QRect &area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixel(x, y) != kBackground)
                    return true;
        return false;
    };
    // Covers x 5 to 369 and y 145 to 152, exactly the bar's frame.
    QCOMPARE(touched(QRect(5, 145, 365, 8)), bar);
    QCOMPARE(touched(QRect(400, 260, 100, 15)), text);
    // Nothing outside those two areas changes in any mode.
    QVERIFY(!touched(QRect(0, 0, 520, 140)));
    QVERIFY(!touched(QRect(0, 280, 520, 20)));
}

void TestCustomSplashScreen::closeRefusedUntilAllowed()
{
    CCustomSplashScreen splash(nullptr, 1);
    splash.setPixmap(plainPicture(375, 160));
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));

    // close() returns false when the widget ignores the close event, which is expected before
    // setCanClose(true).
    QVERIFY(!splash.close());
    QVERIFY(splash.isVisible());

    splash.setCanClose(true);
    QVERIFY(splash.close());
    QVERIFY(!splash.isVisible());
}

void TestCustomSplashScreen::drawStartSplashCountsAndLogs()
{
    CCustomSplashScreen splash(nullptr, 1);
    // The counter is global, so the test compares against its starting value rather than assuming
    // zero.
    const int before = G_SplashCounter;
    splash.soltDrawStartSplash();
    splash.soltDrawStartSplash();
    QCOMPARE(G_SplashCounter, before + 2);

    QFile log(CLogInfo::logFilePath());
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    // Keeps size() - 2 below from going negative.
    QVERIFY(lines.size() >= 2);
    // The log may hold earlier lines, so only the last two count: with before = 4 they end in
    // test5 and test6.
    QVERIFY2(lines.at(lines.size() - 2).endsWith(QStringLiteral("test%1").arg(before + 1)),
             qPrintable(lines.at(lines.size() - 2)));
    QVERIFY2(lines.last().endsWith(QStringLiteral("test%1").arg(before + 2)), qPrintable(lines.last()));
}

TESSARY_TEST_CLASS(TestCustomSplashScreen)
#include "TestCustomSplashScreen.moc"
