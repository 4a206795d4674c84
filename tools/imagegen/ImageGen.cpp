// Draws every picture the program shows under ":/images/" and writes the resource list.
//
//   imagegen <output folder> <icon theme folder>
//
// Icons are rendered from the scalable sources of a free icon theme (the folder that holds
// actions/, devices/, status/ ...); block textures, backgrounds, buttons and the few pictures
// the theme has nothing for are drawn here with QPainter. Sizes follow what the windows lay out.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

enum class Kind {
    Texture,   // a partition block's fill: the colour with diagonal stripes, tiles without seams
    Cutline,   // the used part of a block: the colour, darker
    Handle,    // a block's resize handle
    Tile,      // a background that is tiled in both directions: flat with a faint grain that wraps
    Band,      // a vertical gradient, only for places exactly as tall as the picture or shorter
    Button,    // a hover/press face: uniform along x, so it tiles sideways without seams
    Icon,      // a theme icon, optionally with a second one in its lower right corner
    Apply,     // the Apply command: a disk with a check mark, with a dark place for the count
    Wand,      // the wizard command
    Merge,     // two blocks joined
    Split,     // one block cut in two
    Page,      // a launcher page picture: a large theme icon on a soft panel
    Side,      // the wizards' side picture
    Splash,    // the start-up, About and backdrop pictures
};

struct Picture {
    const char *name;
    int width;
    int height;
    Kind kind;
    QRgb colour;
    const char *icon;     // theme icon, relative to the theme folder, without ".svg"
    const char *overlay;  // second theme icon drawn small in the lower right corner
};

const char kDisk[] = "devices/drive-harddisk";

// One row per picture. Names are spelled exactly as the program asks for them.
const Picture kPictures[] = {
    {"FAT16.png", 16, 16, Kind::Texture, 0xff3f8fd2, "", ""},
    {"FAT32.png", 16, 16, Kind::Texture, 0xff2fa85a, "", ""},
    {"NTFS.png", 16, 16, Kind::Texture, 0xffd6a02a, "", ""},
    {"LinuxExt2.png", 16, 16, Kind::Texture, 0xff9b59b6, "", ""},
    {"Unformatted.png", 16, 16, Kind::Texture, 0xff9aa3a8, "", ""},
    {"UnAllocate.png", 16, 16, Kind::Texture, 0xffd9dde0, "", ""},
    {"FAT16_cutline.png", 16, 16, Kind::Cutline, 0xff3f8fd2, "", ""},
    {"FAT32_cutline.png", 16, 16, Kind::Cutline, 0xff2fa85a, "", ""},
    {"NTFS_cutline.png", 16, 16, Kind::Cutline, 0xffd6a02a, "", ""},
    {"LinuxExt2_cutline.png", 16, 16, Kind::Cutline, 0xff9b59b6, "", ""},
    {"Unformatted_cutline.png", 16, 16, Kind::Cutline, 0xff9aa3a8, "", ""},
    {"UnAllocate_cutline.png", 16, 16, Kind::Cutline, 0xffd9dde0, "", ""},
    {"partionUsed.png", 8, 8, Kind::Cutline, 0xff4a90d9, "", ""},
    {"partionunUsed.png", 8, 8, Kind::Texture, 0xffe8ecef, "", ""},
    {"handle_L.png", 6, 24, Kind::Handle, 0xff5d6d7e, "", ""},
    {"handle_R.png", 6, 24, Kind::Handle, 0xff5d6d7e, "", ""},
    {"icon.ico", 32, 32, Kind::Icon, 0, kDisk, ""},
    // The generic picture of boxes that report, ask or note: the disk, no alarm in it.
    {"icon_Smallbox.png", 48, 48, Kind::Icon, 0, kDisk, ""},
    {"icon_Confirm.png", 48, 48, Kind::Icon, 0, "apps/help-browser", ""},
    {"ConfirmCross.png", 48, 48, Kind::Icon, 0, "actions/process-stop", ""},
    {"MessageBoxExclamation.png", 48, 48, Kind::Icon, 0, "status/dialog-warning", ""},
    {"exclamation.png", 32, 32, Kind::Icon, 0, "status/dialog-warning", ""},
    {"information.png", 32, 32, Kind::Icon, 0, "status/dialog-information", ""},
    {"icon_Apply.png", 32, 32, Kind::Apply, 0xff27ae60, kDisk, ""},
    {"icon_Apply2.png", 32, 32, Kind::Apply, 0xff95a5a6, kDisk, ""},
    {"icon_Undo.png", 32, 32, Kind::Icon, 0, "actions/edit-undo", ""},
    {"icon_Discard.png", 32, 32, Kind::Icon, 0, "actions/edit-clear", ""},
    {"icon_Create.png", 32, 32, Kind::Icon, 0, kDisk, "actions/list-add"},
    {"icon_Delete.png", 32, 32, Kind::Icon, 0, "places/user-trash", ""},
    {"icon_Format.png", 32, 32, Kind::Icon, 0, kDisk, "actions/edit-clear"},
    {"icon_Resize.png", 32, 32, Kind::Icon, 0, "actions/view-fullscreen", ""},
    {"icon_Copy.png", 32, 32, Kind::Icon, 0, "actions/edit-copy", ""},
    {"icon_Merge.png", 32, 32, Kind::Merge, 0xff3f8fd2, "", ""},
    {"icon_Split.png", 32, 32, Kind::Split, 0xff3f8fd2, "", ""},
    {"icon_Recovery.png", 32, 32, Kind::Icon, 0, "actions/system-search", ""},
    {"icon_Wizard.png", 32, 32, Kind::Wand, 0xfff1c40f, "", ""},
    {"icon_account.png", 32, 32, Kind::Icon, 0, "actions/document-properties", ""},
    {"icon_setting.png", 32, 32, Kind::Icon, 0, "categories/preferences-system", ""},
    {"icon_disk.png", 32, 32, Kind::Icon, 0, kDisk, ""},
    {"icon_disk16.png", 16, 16, Kind::Icon, 0, kDisk, ""},
    {"assignment.png", 32, 32, Kind::Tile, 0xffe3e9ef, "", ""},
    {"About.png", 420, 84, Kind::Splash, 0xff2e86c1, kDisk, ""},
    {"OverlayNew.png", 16, 16, Kind::Icon, 0, "actions/list-add", ""},
    {"Creater_img.png", 255, 264, Kind::Page, 0xff27ae60, kDisk, "actions/list-add"},
    {"Delete_img.png", 255, 264, Kind::Page, 0xffc0392b, "places/user-trash", ""},
    {"Copy_img.png", 255, 264, Kind::Page, 0xffd35400, "actions/edit-copy", ""},
    {"Resize_img.png", 255, 264, Kind::Page, 0xff16a085, kDisk, "actions/view-fullscreen"},
    {"Pecovery_img.png", 255, 264, Kind::Page, 0xff2c3e50, kDisk, "actions/system-search"},
    // The Apply Operations window's picture: the disk being worked on.
    {"guide.png", 64, 64, Kind::Icon, 0, kDisk, "categories/preferences-system"},
    // As tall as the wizards' page area, so the picture runs down the whole side.
    {"Mapguide.png", 160, 404, Kind::Side, 0xff2e86c1, kDisk, ""},
    {"GuideRightTop.bmp", 64, 64, Kind::Icon, 0xffffffff, kDisk, ""},
    {"WinzardMainBack.png", 633, 449, Kind::Band, 0xffeaf2f8, "", ""},
    {"BotInfoBarBack.PNG", 16, 16, Kind::Tile, 0xffdfe6eb, "", ""},
    {"menubarBack.PNG", 16, 16, Kind::Tile, 0xffe9eef2, "", ""},
    // The tool bar (69 pixels) and the information bar (50) show it from its top edge.
    {"tools.png", 16, 69, Kind::Band, 0xffdfe7ee, "", ""},
    {"ExpertButton.png", 140, 36, Kind::Button, 0xff2e86c1, "", ""},
    {"ExpertButton_on.png", 140, 36, Kind::Button, 0xff5dade2, "", ""},
    {"ExpertButton_down.png", 140, 36, Kind::Button, 0xff1b4f72, "", ""},
    // The launcher's wizard buttons are about 300 x 58: one picture covers a whole button.
    {"button_on.png", 360, 64, Kind::Button, 0xffaed6f1, "", ""},
    {"button_down.png", 360, 64, Kind::Button, 0xff85c1e9, "", ""},
    {"startup.png", 375, 160, Kind::Splash, 0xff2e86c1, kDisk, ""},
    {"backdrop.png", 375, 160, Kind::Splash, 0xff5d6d7e, kDisk, ""},
};

QString g_themeDir;
bool g_missingIcon = false;

void drawIcon(QPainter &painter, const char *icon, const QRectF &box)
{
    if (!*icon)
        return;
    const QString path = g_themeDir + QLatin1Char('/') + QLatin1String(icon) + QStringLiteral(".svg");
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "imagegen: cannot read the icon %s\n", qPrintable(path));
        g_missingIcon = true;
        return;
    }
    renderer.render(&painter, box);
}

// The main icon over the whole box, the overlay over its lower right half.
void drawIconWithOverlay(QPainter &painter, const Picture &p, const QRectF &box)
{
    drawIcon(painter, p.icon, box);
    if (*p.overlay) {
        const qreal side = box.width() * 0.55;
        drawIcon(painter, p.overlay, QRectF(box.right() - side, box.bottom() - side, side, side));
    }
}

QColor towardWhite(const QColor &colour, qreal amount)
{
    const auto mix = [amount](int c) { return int(c + (255 - c) * amount); };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

void drawCheck(QPainter &painter, const QRectF &box, const QColor &colour)
{
    QPainterPath check;
    check.moveTo(box.left() + box.width() * 0.12, box.top() + box.height() * 0.55);
    check.lineTo(box.left() + box.width() * 0.40, box.top() + box.height() * 0.82);
    check.lineTo(box.left() + box.width() * 0.90, box.top() + box.height() * 0.20);
    painter.setPen(QPen(Qt::white, box.width() * 0.30, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(check);
    painter.setPen(QPen(colour, box.width() * 0.18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(check);
}

void drawBlock(QPainter &painter, const QRectF &box, const QColor &colour)
{
    painter.setPen(QPen(colour.darker(140), 1));
    painter.setBrush(colour.lighter(120));
    painter.drawRoundedRect(box, 2, 2);
}

void drawArrow(QPainter &painter, QPointF from, QPointF to, const QColor &colour)
{
    painter.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(from, to);
    const qreal dir = to.x() > from.x() ? -1 : 1;
    painter.drawLine(to, to + QPointF(dir * 4, -4));
    painter.drawLine(to, to + QPointF(dir * 4, 4));
}

void drawPicture(QImage &image, const Picture &p)
{
    const QColor colour = QColor::fromRgba(p.colour);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF whole(0, 0, p.width, p.height);
    switch (p.kind) {
    case Kind::Texture: {
        painter.fillRect(whole, colour.lighter(140));
        // The stripe period divides the picture's size, so the stripes run on across tiles.
        const int period = p.width >= 16 ? 8 : 4;
        painter.setPen(QPen(colour, 2));
        for (int x = -2 * p.height; x < 2 * p.width; x += period)
            painter.drawLine(QPointF(x, p.height + 2), QPointF(x + p.height + 4, -2));
        break;
    }
    case Kind::Cutline:
        painter.fillRect(whole, colour.darker(115));
        break;
    case Kind::Handle:
        painter.fillRect(whole, colour);
        painter.setPen(QPen(Qt::white, 1));
        for (int y = p.height / 4; y < p.height * 3 / 4; y += 3)
            painter.drawLine(QPointF(1, y), QPointF(p.width - 1, y));
        break;
    case Kind::Tile: {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(whole, colour);
        // A faint grain on a 4-pixel grid: the picture's size is a multiple of it.
        painter.setPen(colour.darker(103));
        for (int y = 0; y < p.height; y += 4)
            for (int x = (y / 4) % 2 * 2; x < p.width; x += 4)
                painter.drawPoint(x, y);
        break;
    }
    case Kind::Band: {
        QLinearGradient gradient(0, 0, 0, p.height);
        gradient.setColorAt(0, colour.lighter(106));
        gradient.setColorAt(1, colour.darker(106));
        painter.fillRect(whole, gradient);
        break;
    }
    case Kind::Button: {
        QLinearGradient gradient(0, 0, 0, p.height);
        gradient.setColorAt(0, colour.lighter(125));
        gradient.setColorAt(0.5, colour);
        gradient.setColorAt(1, colour.darker(110));
        painter.fillRect(whole, gradient);
        break;
    }
    case Kind::Icon:
        if (p.colour)
            painter.fillRect(whole, QColor::fromRgba(p.colour));
        drawIconWithOverlay(painter, p, whole);
        break;
    case Kind::Apply: {
        drawIcon(painter, p.icon, whole.adjusted(0, 4, -4, 0));
        drawCheck(painter, QRectF(p.width * 0.30, p.height * 0.30, p.width * 0.70, p.height * 0.70), colour);
        if (colour.saturation() < 40) {
            // The idle picture: the same shapes, drained of colour.
            QImage grey = image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < grey.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(grey.scanLine(y));
                for (int x = 0; x < grey.width(); ++x) {
                    const int g = qGray(line[x]) / 2 + 96;
                    line[x] = qRgba(g, g, g, qAlpha(line[x]) * 3 / 4);
                }
            }
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, grey);
        }
        break;
    }
    case Kind::Wand: {
        painter.setPen(QPen(QColor(0x2c, 0x3e, 0x50), 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(5, 27), QPointF(19, 13));
        painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(17, 15), QPointF(19, 13));
        QPainterPath star;
        const QPointF centre(23, 9);
        for (int i = 0; i < 10; ++i) {
            const qreal r = i % 2 ? 3.2 : 8.0;
            const qreal a = M_PI / 5 * i - M_PI / 2;
            const QPointF point = centre + QPointF(r * std::cos(a), r * std::sin(a));
            i ? star.lineTo(point) : star.moveTo(point);
        }
        star.closeSubpath();
        painter.setPen(QPen(colour.darker(150), 1));
        painter.setBrush(colour);
        painter.drawPath(star);
        break;
    }
    case Kind::Merge:
    case Kind::Split: {
        const QColor arrow(0x2c, 0x3e, 0x50);
        if (p.kind == Kind::Merge) {
            drawBlock(painter, QRectF(1.5, 17.5, 29, 12), colour);
            drawArrow(painter, QPointF(2, 8), QPointF(13, 8), arrow);
            drawArrow(painter, QPointF(30, 8), QPointF(19, 8), arrow);
        } else {
            drawBlock(painter, QRectF(1.5, 17.5, 13, 12), colour);
            drawBlock(painter, QRectF(17.5, 17.5, 13, 12), colour.lighter(110));
            drawArrow(painter, QPointF(13, 8), QPointF(2, 8), arrow);
            drawArrow(painter, QPointF(19, 8), QPointF(30, 8), arrow);
        }
        break;
    }
    case Kind::Page: {
        QLinearGradient gradient(0, 0, 0, p.height);
        gradient.setColorAt(0, towardWhite(colour, 0.88));
        gradient.setColorAt(1, towardWhite(colour, 0.70));
        QPainterPath panel;
        panel.addRoundedRect(whole.adjusted(8, 8, -8, -8), 18, 18);
        painter.fillPath(panel, gradient);
        painter.setPen(QPen(towardWhite(colour, 0.4), 2));
        painter.drawPath(panel);
        const qreal side = 160;
        drawIconWithOverlay(painter, p, QRectF((p.width - side) / 2, (p.height - side) / 2, side, side));
        break;
    }
    case Kind::Side: {
        QLinearGradient gradient(0, 0, 0, p.height);
        gradient.setColorAt(0, colour.lighter(120));
        gradient.setColorAt(1, colour.darker(140));
        painter.fillRect(whole, gradient);
        QRadialGradient glow(QPointF(p.width / 2.0, 110), 110);
        glow.setColorAt(0, QColor(255, 255, 255, 110));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        painter.fillRect(whole, glow);
        drawIcon(painter, p.icon, QRectF((p.width - 112) / 2.0, 54, 112, 112));
        break;
    }
    case Kind::Splash: {
        QLinearGradient gradient(0, 0, 0, p.height);
        gradient.setColorAt(0, colour.lighter(130));
        gradient.setColorAt(1, colour);
        painter.fillRect(whole, gradient);
        const qreal side = p.height * 0.6;
        drawIcon(painter, p.icon, QRectF(p.height * 0.2, p.height * 0.2, side, side));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(qMin(40, p.height / 2));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(whole.adjusted(p.height, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         QStringLiteral("Tessary"));
        break;
    }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: imagegen <output folder> <icon theme folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    g_themeDir = QString::fromLocal8Bit(argv[2]);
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
    return g_missingIcon ? 1 : 0;
}
