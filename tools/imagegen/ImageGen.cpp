// Draws every picture the program shows under ":/images/" and writes the resource list.
//
//   imagegen <output folder>
//
// The pictures are ours: simple shapes, gradients and stripes drawn with QPainter, so the
// build needs no artwork from anywhere else. Sizes follow what the windows lay out.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>

namespace {

enum class Kind {
    Texture,     // a partition block's fill: the colour with diagonal stripes
    Cutline,     // the used part of a block: the colour, darker
    Icon,        // a rounded tile with a short glyph
    Background,  // a vertical gradient
    Handle,      // a block's resize handle
    Button,      // a button face
    Splash,      // the start-up and backdrop pictures
};

struct Picture {
    const char *name;
    int width;
    int height;
    Kind kind;
    QRgb colour;
    const char *glyph;
};

// One row per picture. Names are spelled exactly as the program asks for them.
const Picture kPictures[] = {
    {"FAT16.png", 16, 16, Kind::Texture, 0xff3f8fd2, ""},
    {"FAT32.png", 16, 16, Kind::Texture, 0xff2fa85a, ""},
    {"NTFS.png", 16, 16, Kind::Texture, 0xffd6a02a, ""},
    {"LinuxExt2.png", 16, 16, Kind::Texture, 0xff9b59b6, ""},
    {"Unformatted.png", 16, 16, Kind::Texture, 0xff9aa3a8, ""},
    {"UnAllocate.png", 16, 16, Kind::Texture, 0xffd9dde0, ""},
    {"FAT16_cutline.png", 16, 16, Kind::Cutline, 0xff3f8fd2, ""},
    {"FAT32_cutline.png", 16, 16, Kind::Cutline, 0xff2fa85a, ""},
    {"NTFS_cutline.png", 16, 16, Kind::Cutline, 0xffd6a02a, ""},
    {"LinuxExt2_cutline.png", 16, 16, Kind::Cutline, 0xff9b59b6, ""},
    {"Unformatted_cutline.png", 16, 16, Kind::Cutline, 0xff9aa3a8, ""},
    {"UnAllocate_cutline.png", 16, 16, Kind::Cutline, 0xffd9dde0, ""},
    {"partionUsed.png", 8, 8, Kind::Cutline, 0xff4a90d9, ""},
    {"partionunUsed.png", 8, 8, Kind::Texture, 0xffe8ecef, ""},
    {"handle_L.png", 6, 24, Kind::Handle, 0xff5d6d7e, ""},
    {"handle_R.png", 6, 24, Kind::Handle, 0xff5d6d7e, ""},
    {"icon.ico", 32, 32, Kind::Icon, 0xff2e86c1, "T"},
    {"icon_Smallbox.png", 48, 48, Kind::Icon, 0xffc0392b, "!"},
    {"icon_Confirm.png", 48, 48, Kind::Icon, 0xff2e86c1, "?"},
    {"ConfirmCross.png", 48, 48, Kind::Icon, 0xffc0392b, "x"},
    {"MessageBoxExclamation.png", 48, 48, Kind::Icon, 0xffe67e22, "!"},
    {"exclamation.png", 32, 32, Kind::Icon, 0xffe67e22, "!"},
    {"information.png", 32, 32, Kind::Icon, 0xff2e86c1, "i"},
    {"icon_Apply.png", 32, 32, Kind::Icon, 0xff27ae60, "A"},
    {"icon_Apply2.png", 32, 32, Kind::Icon, 0xff95a5a6, "A"},
    {"icon_Undo.png", 32, 32, Kind::Icon, 0xff8e44ad, "U"},
    {"icon_Discard.png", 32, 32, Kind::Icon, 0xffc0392b, "D"},
    {"icon_Create.png", 32, 32, Kind::Icon, 0xff27ae60, "+"},
    {"icon_Delete.png", 32, 32, Kind::Icon, 0xffc0392b, "-"},
    {"icon_Format.png", 32, 32, Kind::Icon, 0xff2980b9, "F"},
    {"icon_Resize.png", 32, 32, Kind::Icon, 0xff16a085, "R"},
    {"icon_Copy.png", 32, 32, Kind::Icon, 0xffd35400, "C"},
    {"icon_Merge.png", 32, 32, Kind::Icon, 0xff7f8c8d, "M"},
    {"icon_Split.png", 32, 32, Kind::Icon, 0xff7f8c8d, "S"},
    {"icon_Recovery.png", 32, 32, Kind::Icon, 0xff2c3e50, "R"},
    {"icon_Wizard.png", 32, 32, Kind::Icon, 0xff8e44ad, "W"},
    {"icon_account.png", 32, 32, Kind::Icon, 0xff34495e, "@"},
    {"icon_setting.png", 32, 32, Kind::Icon, 0xff34495e, "*"},
    {"icon_disk.png", 32, 32, Kind::Icon, 0xff5d6d7e, "D"},
    {"icon_disk16.png", 16, 16, Kind::Icon, 0xff5d6d7e, ""},
    {"assignment.png", 32, 32, Kind::Background, 0xffdfe6ee, ""},
    {"About.png", 420, 84, Kind::Splash, 0xff2e86c1, "Tessary"},
    {"OverlayNew.png", 16, 16, Kind::Icon, 0xffe74c3c, ""},
    {"Creater_img.png", 255, 264, Kind::Icon, 0xff27ae60, "+"},
    {"Delete_img.png", 255, 264, Kind::Icon, 0xffc0392b, "-"},
    {"Copy_img.png", 255, 264, Kind::Icon, 0xffd35400, "C"},
    {"Resize_img.png", 255, 264, Kind::Icon, 0xff16a085, "R"},
    {"Pecovery_img.png", 255, 264, Kind::Icon, 0xff2c3e50, "R"},
    {"guide.png", 64, 64, Kind::Icon, 0xff8e44ad, "W"},
    {"Mapguide.png", 160, 300, Kind::Background, 0xff2e86c1, ""},
    {"GuideRightTop.bmp", 64, 64, Kind::Icon, 0xff2e86c1, "T"},
    {"WinzardMainBack.png", 633, 449, Kind::Background, 0xffeaf2f8, ""},
    {"BotInfoBarBack.PNG", 16, 60, Kind::Background, 0xffdfe6eb, ""},
    {"menubarBack.PNG", 16, 24, Kind::Background, 0xffe9eef2, ""},
    {"tools.png", 16, 69, Kind::Background, 0xffdfe7ee, ""},
    {"ExpertButton.png", 140, 36, Kind::Button, 0xff2e86c1, ""},
    {"ExpertButton_on.png", 140, 36, Kind::Button, 0xff5dade2, ""},
    {"ExpertButton_down.png", 140, 36, Kind::Button, 0xff1b4f72, ""},
    {"button_on.png", 120, 32, Kind::Button, 0xff5dade2, ""},
    {"button_down.png", 120, 32, Kind::Button, 0xff1b4f72, ""},
    {"startup.png", 375, 160, Kind::Splash, 0xff2e86c1, "Tessary"},
    {"backdrop.png", 375, 160, Kind::Splash, 0xff5d6d7e, "Tessary"},
};

void drawPicture(QImage &image, const Picture &p)
{
    const QColor colour = QColor::fromRgba(p.colour);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole(0, 0, p.width, p.height);
    switch (p.kind) {
    case Kind::Texture:
        painter.fillRect(whole, colour.lighter(140));
        painter.setPen(QPen(colour, 2));
        for (int x = -p.height; x < p.width; x += 6)
            painter.drawLine(QPointF(x, p.height), QPointF(x + p.height, 0));
        break;
    case Kind::Cutline:
        painter.fillRect(whole, colour.darker(115));
        break;
    case Kind::Handle:
        painter.fillRect(whole, colour);
        painter.setPen(QPen(Qt::white, 1));
        for (int y = p.height / 4; y < p.height * 3 / 4; y += 3)
            painter.drawLine(QPointF(1, y), QPointF(p.width - 1, y));
        break;
    case Kind::Background: {
        QLinearGradient gradient(0, 0, 0, p.height);
        gradient.setColorAt(0, colour.lighter(110));
        gradient.setColorAt(1, colour.darker(108));
        painter.fillRect(whole, gradient);
        break;
    }
    case Kind::Button: {
        QLinearGradient gradient(0, 0, 0, p.height);
        gradient.setColorAt(0, colour.lighter(125));
        gradient.setColorAt(1, colour);
        QPainterPath path;
        path.addRoundedRect(whole.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.fillPath(path, gradient);
        break;
    }
    case Kind::Icon:
    case Kind::Splash: {
        const qreal radius = p.kind == Kind::Icon ? qMin(p.width, p.height) / 5.0 : 0.0;
        QLinearGradient gradient(0, 0, 0, p.height);
        gradient.setColorAt(0, colour.lighter(130));
        gradient.setColorAt(1, colour);
        QPainterPath path;
        path.addRoundedRect(whole.adjusted(1, 1, -1, -1), radius, radius);
        painter.fillPath(path, gradient);
        if (*p.glyph) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setBold(true);
            font.setPixelSize(p.kind == Kind::Icon ? p.height * 3 / 5 : 40);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(whole, Qt::AlignCenter, QString::fromLatin1(p.glyph));
        }
        break;
    }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: imagegen <output folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir + QStringLiteral("/images"));

    QFile qrc(outDir + QStringLiteral("/images.qrc"));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream list(&qrc);
    list << "<RCC>\n  <qresource prefix=\"/\">\n";
    for (const Picture &p : kPictures) {
        QImage image(p.width, p.height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        drawPicture(image, p);
        const QString name = QString::fromLatin1(p.name);
        QString format = name.section(QLatin1Char('.'), -1).toLower();
        const QString path = outDir + QStringLiteral("/images/") + name;
        if (!image.save(path, format.toLatin1().constData())) {
            std::fprintf(stderr, "imagegen: cannot write %s\n", qPrintable(path));
            return 1;
        }
        list << "    <file>images/" << name << "</file>\n";
    }
    list << "  </qresource>\n</RCC>\n";
    return 0;
}
