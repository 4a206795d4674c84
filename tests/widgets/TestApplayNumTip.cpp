#include "CApplayNumTip.h"
#include "TestRegistry.h"

#include <QPainterPath>
#include <QtTest>

namespace {

// White pixels of the badge drawn over a dark tool bar, inside and outside its 14 x 14 text box.
QPair<int, int> whitePixels(QWidget &toolbar)
{
    const QImage image = toolbar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 15; ++x) {
            if (QColor(image.pixel(x, y)).lightness() > 200)
                (x < 14 && y < 14 ? inside : outside)++;
        }
    }
    return {inside, outside};
}

// A stand-in tool bar of that size, filled with one colour, for the badge to sit on.
void fillToolbar(QWidget &toolbar, const QSize &size, const QColor &colour)
{
    toolbar.resize(size);
    QPalette palette;
    palette.setColor(QPalette::Window, colour);
    toolbar.setPalette(palette);
    toolbar.setAutoFillBackground(true);
}

} // namespace

class TestApplayNumTip : public QObject
{
    Q_OBJECT
private slots:
    void drawsTheCountInWhite();
    void countStandsOutOnALightPicture();
    void countFitsTheDisc_data();
    void countFitsTheDisc();
};

void TestApplayNumTip::drawsTheCountInWhite()
{
    QWidget toolbar;
    fillToolbar(toolbar, QSize(15, 15), QColor(30, 30, 30));
    CApplayNumTip badge(&toolbar);
    badge.resize(15, 15);
    QFont small = badge.font();
    small.setPixelSize(9);
    badge.setFont(small);

    badge.setNum(0);
    QCOMPARE(badge.num(), 0);
    const QImage zero = toolbar.grab().toImage();
    QVERIFY(whitePixels(toolbar).first > 0);
    QCOMPARE(whitePixels(toolbar).second, 0);

    badge.setNum(7);
    QCOMPARE(badge.num(), 7);
    QVERIFY(whitePixels(toolbar).first > 0);
    QVERIFY(toolbar.grab().toImage() != zero);
}

void TestApplayNumTip::countStandsOutOnALightPicture()
{
    // The Apply picture under the badge is mostly light: the digits need a dark ground.
    QWidget toolbar;
    fillToolbar(toolbar, QSize(15, 15), Qt::white);
    CApplayNumTip badge(&toolbar);
    badge.resize(15, 15);
    badge.setNum(3);
    const QImage image = toolbar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int dark = 0;
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 14; ++x)
            dark += QColor(image.pixel(x, y)).lightness() < 120;
    }
    QVERIFY2(dark > 14 * 14 / 4, qPrintable(QString::number(dark)));
}

void TestApplayNumTip::countFitsTheDisc_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("pointSize");  // the program's dialog font is 8 points; tests' default is larger
    QTest::newRow("7") << 7 << 1 << 8;
    QTest::newRow("12") << 12 << 2 << 8;
    QTest::newRow("20, the most the queue holds") << 20 << 2 << 8;
    QTest::newRow("12 in a large font") << 12 << 2 << 14;
    QTest::newRow("18 in a large font") << 18 << 2 << 14;
}

// On a dark tool bar, with room around the badge: every digit pixel lies inside the disc (a
// pill for two digits), clear of its rim, tall enough to read, and two digits stand apart
// with a clear column between them.
void TestApplayNumTip::countFitsTheDisc()
{
    QFETCH(int, count);
    QFETCH(int, digits);
    QFETCH(int, pointSize);
    QWidget toolbar;
    fillToolbar(toolbar, QSize(40, 35), QColor(30, 30, 30));
    CApplayNumTip badge(&toolbar);
    badge.setGeometry(10, 10, 15, 15);
    QFont font = badge.font();
    font.setPointSize(pointSize);
    badge.setFont(font);
    badge.setNum(count);
    QCOMPARE(badge.height(), 15);

    // The disc's red, less a pixel all round: what lies outside it touches the rim.
    QPainterPath inside;
    inside.addRoundedRect(QRectF(10.5 + 1, 10.5 + 1, badge.width() - 2 - 2, 13 - 2), 5.5, 5.5);
    const QImage image = toolbar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVector<int> inkInColumn(image.width());
    int inkTop = image.height(), inkBottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (QColor(image.pixel(x, y)).lightness() <= 170)
                continue;
            QVERIFY2(inside.contains(QPointF(x + 0.5, y + 0.5)),
                     qPrintable(QStringLiteral("digit pixel at %1,%2 of the badge").arg(x - 10).arg(y - 10)));
            ++inkInColumn[x];
            inkTop = qMin(inkTop, y);
            inkBottom = qMax(inkBottom, y);
        }
    }
    QVERIFY2(inkBottom - inkTop + 1 >= 6, qPrintable(QString::number(inkBottom - inkTop + 1)));
    // Runs of inked columns: one per digit.
    int runs = 0;
    for (int x = 0; x < image.width(); ++x)
        runs += inkInColumn[x] > 0 && (x == 0 || inkInColumn[x - 1] == 0);
    QCOMPARE(runs, digits);
}

TESSARY_TEST_CLASS(TestApplayNumTip)
#include "TestApplayNumTip.moc"
