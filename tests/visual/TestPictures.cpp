#include "CWizardDeletePartition.h"
#include "CWizardModeDialog.h"
#include "TestRegistry.h"

#include <QAbstractButton>
#include <QCommandLinkButton>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWizard>
#include <QtTest>

namespace {

int difference(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) + qAbs(qAlpha(a) - qAlpha(b));
}

// Summed colour difference between two rows (or columns) of the picture.
int lineDifference(const QImage &image, int a, int b, bool rows)
{
    int sum = 0;
    const int length = rows ? image.width() : image.height();
    for (int i = 0; i < length; ++i)
        sum += rows ? difference(image.pixel(i, a), image.pixel(i, b)) : difference(image.pixel(a, i), image.pixel(b, i));
    return sum;
}

} // namespace

// The pictures as the windows use them: what is tiled must repeat without a seam, what a
// window shows whole must be as large as the place it fills.
class TestPictures : public QObject
{
    Q_OBJECT
private slots:
    void tiledPictureHasNoSeam_data();
    void tiledPictureHasNoSeam();
    void launcherHoverPictureCoversItsButtons();
    void wizardSidePictureRunsDownThePage();
};

void TestPictures::tiledPictureHasNoSeam_data()
{
    QTest::addColumn<QString>("picture");
    // Tiled over the operation panel, legend, menus, tree header, table and scroll bars.
    QTest::newRow("panel and menu background") << ":/images/BotInfoBarBack.PNG";
    QTest::newRow("menu bar") << ":/images/menubarBack.PNG";
    QTest::newRow("table and scroll bars") << ":/images/assignment.png";
    // Tiled inside the partition blocks.
    QTest::newRow("FAT32 block") << ":/images/FAT32.png";
    QTest::newRow("unallocated block") << ":/images/UnAllocate.png";
    QTest::newRow("unused part of a bar") << ":/images/partionunUsed.png";
}

void TestPictures::tiledPictureHasNoSeam()
{
    QFETCH(QString, picture);
    const QImage image = QImage(picture).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!image.isNull());
    // Where one tile meets the next, the last line meets the first: that step must be no
    // larger than the steps inside the picture (give or take smoothed edges), or it shows
    // as a band.
    for (const bool rows : {true, false}) {
        const int count = rows ? image.height() : image.width();
        int largestInside = 0;
        for (int i = 1; i < count; ++i)
            largestInside = qMax(largestInside, lineDifference(image, i - 1, i, rows));
        const int seam = lineDifference(image, count - 1, 0, rows);
        QVERIFY2(seam <= largestInside * 21 / 20, qPrintable(QStringLiteral("%1: step of %2 where tiles meet, at most %3 inside")
                                                       .arg(rows ? "rows" : "columns")
                                                       .arg(seam)
                                                       .arg(largestInside)));
    }
}

void TestPictures::launcherHoverPictureCoversItsButtons()
{
    // The style sheet tiles the hover and press pictures over a button: one picture must
    // cover a whole button, or the gradient starts again inside it.
    CWizardModeDialog launcher;
    launcher.show();
    QVERIFY(QTest::qWaitForWindowExposed(&launcher));
    const QList<QCommandLinkButton *> buttons = launcher.findChildren<QCommandLinkButton *>();
    QVERIFY(!buttons.isEmpty());
    for (const char *picture : {":/images/button_on.png", ":/images/button_down.png"}) {
        const QSize size = QPixmap(QLatin1String(picture)).size();
        for (QCommandLinkButton *button : buttons) {
            QVERIFY2(size.width() >= button->width() && size.height() >= button->height(),
                     qPrintable(QStringLiteral("%1 is %2x%3, the button \"%4\" %5x%6")
                                    .arg(QLatin1String(picture))
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(button->text())
                                    .arg(button->width())
                                    .arg(button->height())));
        }
    }
}

void TestPictures::wizardSidePictureRunsDownThePage()
{
    CWizardDeletePartition wizard(nullptr);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    const QPixmap side(QStringLiteral(":/images/Mapguide.png"));
    QLabel *watermark = nullptr;
    for (QLabel *label : wizard.findChildren<QLabel *>()) {
        if (label->isVisible() && label->pixmap(Qt::ReturnByValue).size() == side.size())
            watermark = label;
    }
    QVERIFY(watermark);
    // The picture reaches down to the row of buttons.
    const int buttonsTop = wizard.button(QWizard::CancelButton)->mapTo(&wizard, QPoint(0, 0)).y();
    const int pictureBottom = watermark->mapTo(&wizard, QPoint(0, 0)).y() + side.height();
    QVERIFY2(pictureBottom >= buttonsTop - 24,
             qPrintable(QStringLiteral("picture ends at %1, buttons start at %2").arg(pictureBottom).arg(buttonsTop)));
}

TESSARY_TEST_CLASS(TestPictures)
#include "TestPictures.moc"
