#include "CApplayNumTip.h"
#include "TestRegistry.h"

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

} // namespace

class TestApplayNumTip : public QObject
{
    Q_OBJECT
private slots:
    void drawsTheCountInWhite();
    void countStandsOutOnALightPicture();
};

void TestApplayNumTip::drawsTheCountInWhite()
{
    QWidget toolbar;
    toolbar.resize(15, 15);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    toolbar.setPalette(dark);
    toolbar.setAutoFillBackground(true);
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
    toolbar.resize(15, 15);
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    toolbar.setPalette(light);
    toolbar.setAutoFillBackground(true);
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

TESSARY_TEST_CLASS(TestApplayNumTip)
#include "TestApplayNumTip.moc"
